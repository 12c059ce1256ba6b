// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal: records as lines of JSON, appended by many computers
// and read back whole, with nothing lost when a folder cannot be written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/grades.h"
#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/journal_reader.h"
#include "journal/run_record.h"
#include "tests/files/broken_digest.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

RunRecord ExamRecord(int n = 0) {
  RunRecord record;
  record.id = NewRecordId();
  record.time = "2026-12-24T10:15:00+03:00";
  record.program = "exam";
  record.student = "Иванов Пётр " + std::to_string(n);
  record.user = "student";
  record.host = "pc01";
  record.test = "/школа/география.key";
  record.testId = TestIdOf("key", "text").value();
  record.questions = {1, 2, 3};
  record.answers = {"а", "в", "в"};
  record.right = {true, false, true};
  record.rightCount = 2;
  record.asked = 3;
  record.score = 200.0 / 3;
  record.grade = 3;
  record.seconds = 41.5;
  record.version = "1.0.0";
  record.finished = true;
  return record;
}

RunRecord TrainingRecord() {
  RunRecord record = ExamRecord();
  record.program = "training";
  record.student.reset();
  record.attempts = std::vector<std::int32_t>{1, 2, 1};
  record.score.reset();
  record.grade.reset();
  record.finished = false;
  return record;
}

TEST(RunRecordLine, ComesBackAsItWasWrittenNullsIncluded) {
  for (const RunRecord& record : {ExamRecord(), TrainingRecord()}) {
    const std::string line = ToJsonLine(record);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::string error;
    const std::optional<RunRecord> back = FromJsonLine(line, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, record);
  }
  const std::string line = ToJsonLine(TrainingRecord());
  EXPECT_NE(line.find("\"grade\":null"), std::string::npos) << line;
  EXPECT_NE(line.find("\"student\":null"), std::string::npos) << line;
}

TEST(RunRecordLine, ADamagedLineIsNoRecord) {
  const std::string whole = ToJsonLine(ExamRecord());
  // Half a line is what a write cut short leaves. The last three are valid JSON of the wrong
  // shape, the last one because its id is a number.
  for (const std::string& line : {whole.substr(0, whole.size() / 2), std::string("not json"), std::string("{}"),
                                  std::string("[1,2]"), std::string("{\"id\":5}")}) {
    std::string error;
    EXPECT_FALSE(FromJsonLine(line, error)) << line;
    EXPECT_FALSE(error.empty());
  }
}

// A large file is read into a slot for each line of kShortestRecordLine
// bytes or more: no line a record is read from may be shorter. The
// shortest a record's line can be, every value of the fewest characters
// its kind allows and no blank, still is longer.
TEST(RunRecordLine, NoRecordsLineIsShorterThanTheShortestBound) {
  const std::string shortest =
      R"({"id":"x","time":"1970-01-01T00:00:00+00:00","program":"exam","student":"","user":"","host":"",)"
      R"("test":"","test_id":"","questions":[],"answers":[],"right":[],"attempts":[],"right_count":0,)"
      R"("asked":0,"score":null,"grade":null,"seconds":0,"version":"","finished":false})";
  std::string error;
  ASSERT_TRUE(FromJsonLine(shortest, error)) << error;
  EXPECT_GE(shortest.size(), kShortestRecordLine);
  // The time has no shorter form: a digit fewer is no record.
  std::string cut = shortest;
  cut.erase(cut.find("00+00:00"), 1);
  EXPECT_FALSE(FromJsonLine(cut, error)) << cut;
}

// A record holds an answer as the letter's place: each of the four comes
// back as it was written, and any other text in a line, the "?" that the
// record shows for one among them, is named as no letter.
TEST(RunRecordLine, KeepsEachLetterAndNamesAnyOtherAnswer) {
  const std::string line = ToJsonLine(ExamRecord());
  const std::string written = R"("answers":["а","в","в"])";
  ASSERT_NE(line.find(written), std::string::npos) << line;
  const struct {
    const char* answers;
    const char* problem;  // nullptr for a record
  } cases[] = {
      {R"(["г","б","а"])", nullptr},
      {R"(["б","в","г"])", nullptr},
      {R"(["а","x","в"])", "ответ не из букв а, б, в, г"},
      {R"(["а","д","в"])", "ответ не из букв а, б, в, г"},
      {R"(["а","?","в"])", "ответ не из букв а, б, в, г"},
      {R"(["а","","в"])", "ответ не из букв а, б, в, г"},
      {R"(["а","аб","в"])", "ответ не из букв а, б, в, г"},
      {R"(["а",1,"в"])", "в записи нет нужного поля или оно другого вида"},
      {R"(["а",null,"в"])", "в записи нет нужного поля или оно другого вида"},
  };
  for (const auto& each : cases) {
    std::string edited = line;
    edited.replace(line.find(written), written.size(), std::string(R"("answers":)") + each.answers);
    std::string error;
    const std::optional<RunRecord> back = FromJsonLine(edited, error);
    if (each.problem) {
      EXPECT_FALSE(back) << each.answers;
      EXPECT_EQ(error, each.problem) << each.answers;
      continue;
    }
    ASSERT_TRUE(back) << each.answers << ": " << error;
    const std::string again = ToJsonLine(*back);
    EXPECT_NE(again.find(std::string(R"("answers":)") + each.answers), std::string::npos) << again;
    EXPECT_EQ(std::string(back->answers[0]) + std::string(back->answers[1]) + std::string(back->answers[2]),
              std::string(each.answers).substr(2, 2) + std::string(each.answers).substr(7, 2) +
                  std::string(each.answers).substr(12, 2));
  }
}

// Every grade an exam of up to 200 questions can give is taken, and any
// other grade for the same counts is refused: between 50 and 51 too, where
// the programs give 3 (and such a record comes back from its line).
TEST(RunRecordLine, TakesTheGradeTheProgramsGiveAndNoOther) {
  RunRecord record = ExamRecord();
  record.answers.clear();
  record.right.clear();
  for (std::int32_t asked = 1; asked <= 200; ++asked) {
    record.questions.assign(static_cast<std::size_t>(asked), 1);
    for (std::int32_t right = 0; right <= asked; ++right) {
      record.rightCount = right;
      record.asked = asked;
      record.score = ScoreOf(right, asked);
      const int given = GradeOfScore(*record.score);
      for (int grade = 2; grade <= 5; ++grade) {
        record.grade = grade;
        const std::optional<std::string> problem = ProblemOf(record);
        if (grade == given) {
          ASSERT_EQ(problem, std::nullopt) << right << " of " << asked;
        } else {
          ASSERT_EQ(problem, "оценка не та, что даёт балл") << right << " of " << asked << ", grade " << grade;
        }
      }
      if (*record.score > 50 && *record.score <= 51) {
        record.grade = given;
        std::string error;
        ASSERT_TRUE(FromJsonLine(ToJsonLine(record), error)) << right << " of " << asked << ": " << error;
      }
    }
  }
}

// With the digest failing (tests/files/broken_digest.h), a test has no id
// and a record no store to be kept in: the reason is said, nothing is made.
TEST(Identity, AFailingDigestGivesNoIdAndKeepsNoRecordUnderNoName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  fs::create_directories(folder / "shared");
  const auto inTheFreshProcess = [&] {
    testing::BreakTheDigest(folder / "openssl.cnf");
    int wrong = 0;
    if (TestIdOf("ab", "c").has_value()) wrong |= 1;
    const Appended appended = AppendRecord({folder / "shared", folder / "local", "pc01", "student", false}, {});
    if (appended.toJournal || appended.kept) wrong |= 2;
    if (appended.reason.find("SHA-256") == std::string::npos) wrong |= 4;
    if (fs::exists(folder / "local") || !fs::is_empty(folder / "shared")) wrong |= 8;
    std::_Exit(wrong);
  };
  EXPECT_EXIT(inTheFreshProcess(), ::testing::ExitedWithCode(0), "");
}

TEST(Identity, IdsTimesAndTheTestsDigest) {
  // SHA-256 of "abc", given as a key "ab" and a text "c".
  EXPECT_EQ(TestIdOf("ab", "c").value(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(NewRecordId());
  EXPECT_EQ(ids.size(), 1000u);
  EXPECT_EQ(ids.begin()->size(), 36u);
  const char* zone = std::getenv("TZ");
  const std::string saved = zone ? zone : "";
  ::setenv("TZ", "MSK-3", 1);
  ::tzset();
  EXPECT_EQ(LocalIsoTime(std::chrono::system_clock::from_time_t(0)), "1970-01-01T03:00:00+03:00");
  zone ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace quiz::journal
