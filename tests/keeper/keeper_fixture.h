// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A keeper's session driven as the window drives it, frame by frame, with
// its answers carried out on a RecordingView and a log of the window's own.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "keeper/keeper_client.h"
#include "keeper/keeper_session.h"
#include "tests/support/recording_view.h"

namespace quiz::testing {

// Plays the window's side against a KeeperSession in the same process, with no socket between
// them. A message is encoded as a window would send it, the session handles its body, and the
// reply bytes are split into frames, decoded and applied to a view and a log in the order they
// came. The decoded messages and raw bytes also go back to the test as an Answer, to be searched
// by kind.
inline keeper::Message WindowMessage(keeper::WindowKind kind, std::uint8_t which = 0, std::string text = {}) {
  keeper::Message message;
  message.kind = static_cast<std::uint8_t>(kind);
  message.which = which;
  message.text = std::move(text);
  return message;
}

inline keeper::Message HelloOf(Variant variant, std::uint32_t version = keeper::kProtocolVersion) {
  keeper::Message hello = WindowMessage(keeper::WindowKind::Hello);
  hello.number = version;
  hello.flag = variant == Variant::Exam ? 1 : 0;
  return hello;
}

// What the keeper answered to one message, taken apart.
struct Answer {
  std::vector<keeper::Message> messages;
  std::string bytes;
  bool Has(keeper::KeeperKind kind) const {
    for (const keeper::Message& m : messages) {
      if (m.kind == static_cast<std::uint8_t>(kind)) return true;
    }
    return false;
  }
  std::optional<keeper::Refusal> Refusal() const {
    for (const keeper::Message& m : messages) {
      if (m.kind == static_cast<std::uint8_t>(keeper::KeeperKind::Refused))
        return static_cast<keeper::Refusal>(m.which);
    }
    return std::nullopt;
  }
  // The Done's flag; -1 when there was none.
  int Done() const {
    for (const keeper::Message& m : messages) {
      if (m.kind == static_cast<std::uint8_t>(keeper::KeeperKind::Done)) return m.flag;
    }
    return -1;
  }
};

class SessionDriver {
 public:
  explicit SessionDriver(keeper::KeeperSession& session) : session_(session) {}

  Answer Send(const keeper::Message& message) {
    const std::string frame = keeper::EncodeFrame(keeper::Direction::ToKeeper, message);
    // Handle takes a body alone, so the length prefix of the encoded frame is cut off first.
    return SendBody(std::string_view(frame).substr(keeper::kLengthBytes));
  }
  Answer SendBody(std::string_view body) {
    Answer answer;
    answer.bytes = session_.Handle(body);
    // A view into answer.bytes, which must stay unchanged until the loop has used it up.
    std::string_view rest = answer.bytes;
    while (!rest.empty()) {
      const keeper::Frame frame = keeper::TakeFrame(rest, keeper::kMaxKeeperBody);
      EXPECT_EQ(frame.status, keeper::FrameStatus::Whole);
      // EXPECT_EQ records the failure but does not leave the function; the break keeps a broken
      // reply from being decoded or looped over.
      if (frame.status != keeper::FrameStatus::Whole) break;
      const std::optional<keeper::Message> message = keeper::DecodeBody(keeper::Direction::ToWindow, frame.body);
      EXPECT_TRUE(message.has_value());
      if (!message) break;
      keeper::ApplyToView(*message, view, log);
      answer.messages.push_back(*message);
    }
    return answer;
  }
  Answer Start(std::string numbers) {
    // This reply reaches the view and log but is not returned: the caller sees only what the press
    // brought.
    Send(WindowMessage(keeper::WindowKind::Numbers, 0, std::move(numbers)));
    return Send(WindowMessage(keeper::WindowKind::Press, 3));
  }
  // chosen: 0 none, 1-4.
  Answer Press(int chosen) {
    Send(WindowMessage(keeper::WindowKind::Choose, static_cast<std::uint8_t>(chosen)));
    return Send(WindowMessage(keeper::WindowKind::Press, 2));
  }

  RecordingView view;
  StringTable log{2, kEntryCapacity + 1};

 private:
  // Not owned: the session must outlive the driver.
  keeper::KeeperSession& session_;
};

}  // namespace quiz::testing
