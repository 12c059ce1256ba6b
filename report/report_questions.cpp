// SPDX-License-Identifier: GPL-3.0-or-later
// The per-question part of a report: each test on its own, with the
// beginnings of its questions where its files can still be read.

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/indexed_text.h"
#include "engine/question_text.h"
#include "engine/quiz_state.h"
#include "files/printable_text.h"
#include "files/question_text_file.h"
#include "files/regular_file.h"
#include "journal/identity.h"
#include "journal/journal_walk.h"
#include "report/report.h"
#include "report/report_chunks.h"

namespace quiz::report {
namespace {

namespace fs = std::filesystem;

// How much of a question's text the report shows.
constexpr std::size_t kBeginningLength = 60;

// A regular file's bytes when it is no larger than `most`; nothing else.
std::optional<std::string> SmallFile(const fs::path& path, std::size_t most) {
  files::OpenedForReading opened = files::OpenRegularFileForReading(path);
  if (!opened.Ok() || opened.size > most) return std::nullopt;
  std::string bytes;
  if (files::ReadUpTo(opened.file, bytes, opened.size, most + 1) != 0 || bytes.size() > most) return std::nullopt;
  return bytes;
}

// The tests' files as the report finds them, each read and hashed once
// however many records name it, by however many paths: a journal's paths
// never make the report read a file twice.
class TestFiles {
 public:
  // The question text of the test with this id at one of the keys;
  // nothing when none of them holds the files the runs took.
  std::shared_ptr<const IndexedText> TextOf(const std::string& testId, const std::vector<fs::path>& keys) {
    for (const fs::path& key : keys) {
      const std::optional<journal::FileIdentity> identity = journal::IdentityOfPath(key);
      if (!identity) continue;
      const auto [known, isNew] = read_.try_emplace(*identity);
      if (isNew) known->second = Read(key);
      if (known->second && known->second->id == testId) return known->second->text;
    }
    return nullptr;
  }

 private:
  struct Test {
    std::string id;
    std::shared_ptr<const IndexedText> text;
  };

  static std::optional<Test> Read(const fs::path& key) {
    const std::optional<std::string> keyBytes = SmallFile(key, kKeyCapacity * 256);
    if (!keyBytes) return std::nullopt;
    const std::optional<std::string> textBytes =
        SmallFile(key.parent_path() / files::TextFileToLoad(key), files::kQuestionTextCapacity);
    if (!textBytes || files::LoadedTextSize(*textBytes) > files::kQuestionTextCapacity) return std::nullopt;
    std::optional<std::string> id = journal::TestIdOf(*keyBytes, *textBytes);
    if (!id) return std::nullopt;
    return Test{std::move(*id), std::make_shared<const IndexedText>(files::LoadedText(*textBytes))};
  }

  std::map<journal::FileIdentity, std::optional<Test>> read_;
};

// The first words of a question: its text after its marker, the first line
// that holds any, cut with "…".
std::string BeginningOf(const IndexedText& text, std::int32_t number) {
  if (number < 0 || number > MarkerIndex::MostIndexed()) return {};
  const std::string marker = Marker(number);
  const long long start = text.FindWhole(marker);
  if (start == 0) return {};
  const long long next = text.NextMarkerAfter(start);
  const long long from = start + static_cast<long long>(marker.size());
  std::string_view piece = Piece(text, from, next == 0 ? static_cast<long long>(text.size()) : next - from);
  piece.remove_prefix(std::min(piece.size(), piece.find_first_not_of(" \t\r\n")));
  piece = piece.substr(0, piece.find_first_of("\r\n"));
  while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
  const std::string utf8 = files::Utf8OfWindows1251(piece.substr(0, kBeginningLength + 1));
  return files::PrintableText(utf8, kBeginningLength);
}

struct Tally {
  QuestionStats stats;
  std::map<std::string, int> wrong;  // letter: times chosen
};

std::vector<QuestionStats> StatsOf(std::map<std::int32_t, Tally>& tallies, const IndexedText* text) {
  std::vector<QuestionStats> out;
  for (auto& [number, tally] : tallies) {
    const auto most = std::ranges::max_element(tally.wrong, {}, [](const auto& entry) { return entry.second; });
    if (most != tally.wrong.end()) tally.stats.commonWrong = most->first;
    tally.stats.number = number;
    if (text) tally.stats.text = BeginningOf(*text, number);
    out.push_back(std::move(tally.stats));
  }
  return out;
}

// A test's runs as counted so far.
struct CountedTest {
  std::string title;
  std::set<std::string> paths;
  std::map<std::int32_t, Tally> exam, training;
};

using CountedTests = std::map<std::string, CountedTest>;  // by the test's id

CountedTests CountedOf(std::span<const RunRecord> records) {
  CountedTests tests;
  for (const RunRecord& record : records) {
    CountedTest& test = tests[record.testId];
    if (test.title.empty()) test.title = TestTitleOf(record.test);
    test.paths.insert(record.test);
    const bool exam = record.program == "exam";
    const std::size_t answered = std::min({record.answers.size(), record.right.size(), record.questions.size()});
    for (std::size_t i = 0; i < answered; ++i) {
      Tally& tally = (exam ? test.exam : test.training)[record.questions[i]];
      ++tally.stats.asked;
      // Training keeps only the right answer of each question: no wrong letter to count.
      if (record.right[i]) {
        ++tally.stats.right;
      } else if (exam) {
        ++tally.wrong[std::string(record.answers[i])];
      }
    }
  }
  return tests;
}

void AddTallies(std::map<std::int32_t, Tally>& into, std::map<std::int32_t, Tally>& more) {
  for (auto& [number, tally] : more) {
    Tally& sum = into[number];
    sum.stats.asked += tally.stats.asked;
    sum.stats.right += tally.stats.right;
    for (const auto& [letter, times] : tally.wrong) sum.wrong[letter] += times;
  }
}

// The later runs' counts added to the earlier's: a test's title stays the
// one of its first run, as one pass over all the runs would have it.
void AddCounts(CountedTests& into, CountedTests& later) {
  for (auto& [testId, test] : later) {
    const auto [known, isNew] = into.try_emplace(testId, std::move(test));
    if (isNew) continue;
    known->second.paths.merge(test.paths);
    AddTallies(known->second.exam, test.exam);
    AddTallies(known->second.training, test.training);
  }
}

}  // namespace

std::vector<TestQuestions> QuestionsByTest(std::span<const RunRecord> records, std::span<const fs::path> testFolders) {
  // Counted a chunk of runs a core, then added up in the runs' order.
  const std::vector<std::span<const RunRecord>> chunks = ChunksOf(records);
  std::vector<CountedTests> counted(chunks.size());
  OnEveryChunk(chunks.size(), [&](std::size_t k) { counted[k] = CountedOf(chunks[k]); });
  CountedTests tests;
  for (CountedTests& chunk : counted) AddCounts(tests, chunk);
  std::vector<TestQuestions> out;
  TestFiles testFiles;
  for (auto& [testId, test] : tests) {
    std::vector<fs::path> keys(test.paths.begin(), test.paths.end());
    for (const std::string& path : test.paths) {
      for (const fs::path& folder : testFolders) keys.push_back(folder / TestTitleOf(path));
    }
    const std::shared_ptr<const IndexedText> text = testFiles.TextOf(testId, keys);
    out.push_back({testId, test.title, StatsOf(test.exam, text.get()), StatsOf(test.training, text.get())});
  }
  std::ranges::stable_sort(out, {}, &TestQuestions::title);
  return out;
}

}  // namespace quiz::report
