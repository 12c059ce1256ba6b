// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper's session fed what a hostile window may send: any bytes, cut
// into frames as the keeper cuts them. Whatever comes in, the keeper
// answers only with frames the window can read, never answers after it
// has refused a frame, and its engine state stays in bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/question_text.h"
#include "keeper/keeper_session.h"
#include "tests/fuzz/invariants.h"

namespace {

// A four-question test in memory, protected: no file is read.
quiz::keeper::ProtectedTest SmallTest(const std::filesystem::path&) {
  quiz::keeper::ProtectedTest test;
  test.isProtected = true;
  test.keyPath = "/fuzz/test.key";
  const char letters[] = {'\xE0', '\xE1', '\xE2', '\xE3'};
  for (const char letter : letters) {
    std::string record(256, '\0');
    record[0] = 1;
    record[1] = letter;
    test.key.bytes += record;
  }
  test.key.count = 4;
  for (int n = 1; n <= 4; ++n) test.textBytes += quiz::Marker(n) + "\r\n\xE0) 1\r\n\xE1) 2\r\n";
  return test;
}

void CheckAnswer(std::string_view answer) {
  while (!answer.empty()) {
    const quiz::keeper::Frame frame = quiz::keeper::TakeFrame(answer, quiz::keeper::kMaxKeeperBody);
    QUIZ_FUZZ_CHECK(frame.status == quiz::keeper::FrameStatus::Whole);
    QUIZ_FUZZ_CHECK(quiz::keeper::DecodeBody(quiz::keeper::Direction::ToWindow, frame.body).has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiz::keeper;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  KeeperSession session(KeeperPlaces{}, SmallTest);
  while (!input.empty()) {
    const Frame frame = TakeFrame(input, MaxBody(Direction::ToKeeper));
    if (frame.status == FrameStatus::Partial) break;
    if (frame.status == FrameStatus::TooLong) {
      CheckAnswer(session.Refuse(Refusal::BadFrame));
      break;
    }
    const bool wasFinished = session.Finished();
    const std::string answer = session.Handle(frame.body);
    QUIZ_FUZZ_CHECK(!wasFinished || answer.empty());
    CheckAnswer(answer);
    quiz::fuzzing::CheckStateInvariants(session.State());
  }
  session.WindowGone();
  return 0;
}
