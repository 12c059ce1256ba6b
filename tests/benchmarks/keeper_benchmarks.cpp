// SPDX-License-Identifier: GPL-3.0-or-later
// What the keeper adds to a press of "След. вопрос": the same wrong answer
// in training (the question is judged and shown again, press after press)
// answered by the engine in this process and through a keeper, the two
// interleaved in one run, on the sample test and on a test of a 64 MiB
// text. Prints the median and the 99th percentile of each and what the
// keeper adds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/test_loading.h"
#include "keeper/keeper_client.h"
#include "tests/support/recording_view.h"

namespace {

namespace fs = std::filesystem;
using namespace quiz;  // the code page's literals
using Clock = std::chrono::steady_clock;
constexpr int kPresses = 2000;

// A test of about 64 MiB of text whose questions stand at its end, every
// answer «б»: the worst place for the search, and a large test to hold.
fs::path WriteLargeTest(const fs::path& folder) {
  fs::create_directories(folder / "obj");
  const std::string filler("Текст вопроса без маркера, с буквами В, о, п, р, с и знаком №.\r\n"_cp1251);
  std::string text;
  const std::size_t questions = 1000;
  const std::size_t size = (std::size_t{64} << 20) - questions * 64;
  text.reserve(size + questions * 64);
  while (text.size() + filler.size() < size) text += filler;
  for (std::size_t n = 1; n <= questions; ++n) text += quiz::Marker(static_cast<int>(n)) + "\r\n\xE0) 1\r\n\xE1) 2\r\n";
  std::string key;
  for (std::size_t n = 0; n < questions; ++n) key += std::string("\x01\xE1", 2) + std::string(254, '\0');
  std::ofstream(folder / "large.key", std::ios::binary) << key;
  std::ofstream(folder / "obj" / "large.key.otv", std::ios::binary) << text;
  return folder / "large.key";
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

void Measure(const char* name, const fs::path& key, const fs::path& keeperProgram) {
  quiz::QuizState state;
  quiz::testing::RecordingView local;
  quiz::files::LoadTest(state, local, key.parent_path(), key);
  local.texts[quiz::TextBox::Edit2] = "1";
  quiz::StartRun(state, local, quiz::Variant::Training);

  quiz::testing::RecordingView remote;
  quiz::StringTable log{2, quiz::kEntryCapacity + 1};
  const auto client = quiz::keeper::KeeperClient::Start(keeperProgram, quiz::Variant::Training);
  client->Load(fs::absolute(key), remote, log);
  client->StartRun("1", remote, log);

  std::vector<double> inProcess, throughKeeper;
  for (int press = 0; press < kPresses; ++press) {
    local.log.clear();
    remote.log.clear();
    const Clock::time_point start = Clock::now();
    local.Select(0);  // «а»: wrong, so the question stays
    quiz::NextAnswer(state, local, quiz::Variant::Training);
    const Clock::time_point between = Clock::now();
    client->NextAnswer(1, remote, log);
    const Clock::time_point end = Clock::now();
    inProcess.push_back(std::chrono::duration<double, std::micro>(between - start).count());
    throughKeeper.push_back(std::chrono::duration<double, std::micro>(end - between).count());
  }
  if (remote.Caption(quiz::Label::Label2) != local.Caption(quiz::Label::Label2)) {
    std::printf("%s: the keeper's verdict differs from the engine's\n", name);
  }
  const double medianLocal = Percentile(inProcess, 0.5), medianKept = Percentile(throughKeeper, 0.5);
  const double tailLocal = Percentile(inProcess, 0.99), tailKept = Percentile(throughKeeper, 0.99);
  std::printf(
      "%-22s in process: median %8.1f us, p99 %8.1f us | keeper: median %8.1f us, p99 %8.1f us | "
      "added: median %8.1f us, p99 %8.1f us\n",
      name, medianLocal, tailLocal, medianKept, tailKept, medianKept - medianLocal, tailKept - tailLocal);
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "keeper-benchmark";
  Measure("sample test (12)", fs::path(QUIZ_EXAMPLES_DIR) / "geography.key", QUIZ_BENCH_KEEPER);
  Measure("64 MiB text (1000)", WriteLargeTest(folder), QUIZ_BENCH_KEEPER);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
