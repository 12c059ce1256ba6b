// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper's session: the engine behind the keeper's view does to the
// window exactly what it does in the window's own process, tells the
// window nothing more, refuses what a student's forged window may send, and
// writes the run's record itself.

#include "keeper/keeper_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine/run.h"
#include "files/question_text_file.h"
#include "files/test_loading.h"
#include "journal/identity.h"
#include "journal/run_record.h"
#include "tests/keeper/keeper_fixture.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {
namespace {

namespace fs = std::filesystem;
using keeper::Refusal;
using keeper::WindowKind;

const fs::path kSampleKey = fs::path(QUIZ_EXAMPLES_DIR) / "geography.key";

// Reads the files as loading does and calls them protected (or not): the
// modes are the process tests' to check.
keeper::KeeperSession::TestReader ReaderCallingItProtected(bool isProtected, bool forTraining = true) {
  return [isProtected, forTraining](const fs::path& key) {
    keeper::ProtectedTest test;
    test.isProtected = isProtected;
    test.forTraining = forTraining;
    test.keyPath = key;
    test.key = files::ReadKey(key);
    test.textBytes = files::ReadTextFileBytes(key.parent_path(), key);
    return test;
  };
}

std::vector<journal::RunRecord> RecordsIn(const fs::path& folder) {
  std::vector<journal::RunRecord> records;
  if (!fs::exists(folder)) return records;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".jsonl") continue;
    std::ifstream file(entry.path());
    std::string line, error;
    while (std::getline(file, line)) {
      if (std::optional<journal::RunRecord> record = journal::FromJsonLine(line, error)) records.push_back(*record);
    }
  }
  return records;
}

class KeeperSessionTest : public ::testing::Test {
 protected:
  keeper::KeeperPlaces Places() const {
    return {folder_ / "spool", folder_ / "journal", folder_ / "no-settings.conf", "1.0.0"};
  }
  std::unique_ptr<keeper::KeeperSession> Session(bool isProtected = true, bool forTraining = true) const {
    // The journal folder is the lab's, made when the package is installed.
    std::filesystem::create_directories(folder_ / "journal");
    return std::make_unique<keeper::KeeperSession>(Places(), ReaderCallingItProtected(isProtected, forTraining));
  }
  std::vector<journal::RunRecord> Records() const { return RecordsIn(folder_ / "journal"); }
  // A keeper that starts, hears the window's hello and is left.
  void NextKeeper() const {
    const auto session = Session();
    SessionDriver(*session).Send(HelloOf(Variant::Training));
    session->WindowGone();
  }

  TempFolder folder_;
};

// A run in the window's own process, as the window does it today.
struct InProcessRun {
  QuizState state;
  RecordingView view;
  Variant variant;
  explicit InProcessRun(Variant v) : variant(v) { files::LoadTest(state, view, kSampleKey.parent_path(), kSampleKey); }
  void Start(const std::string& numbers) {
    view.texts[TextBox::Edit2] = numbers;
    static_cast<void>(StartRun(state, view, variant));  // the tests compare what either side shows
  }
  // A press of a hidden "След. вопрос" is none: the window cannot make it.
  void Press(int chosen) {
    if (!view.IsVisible(Element::Button2)) return;
    view.Select(chosen - 1);
    NextAnswer(state, view, variant);
  }
};

struct SameRun {
  const char* name;
  Variant variant;
  std::string numbers;
  std::vector<int> presses;  // 0 none, 1-4
};

class KeeperLikeInProcess : public KeeperSessionTest, public ::testing::WithParamInterface<SameRun> {};

TEST_P(KeeperLikeInProcess, TheWindowSeesWhatTheEngineShowsInProcess) {
  const SameRun& row = GetParam();
  InProcessRun local(row.variant);
  const auto session = Session();
  SessionDriver remote(*session);
  ASSERT_TRUE(remote.Send(HelloOf(row.variant)).Has(keeper::KeeperKind::Hello));
  ASSERT_EQ(remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string())).Done(), 1);
  local.Start(row.numbers);
  remote.Start(row.numbers);
  for (const int chosen : row.presses) {
    local.Press(chosen);
    remote.Press(chosen);
  }
  EXPECT_EQ(remote.view.log, local.view.log);
  EXPECT_EQ(remote.view.captions, local.view.captions);
  EXPECT_EQ(remote.view.texts, local.view.texts);
  EXPECT_EQ(remote.view.visible, local.view.visible);
  EXPECT_EQ(remote.view.hints, local.view.hints);
  EXPECT_EQ(remote.view.messages, local.view.messages);
  EXPECT_EQ(remote.view.beeps, local.view.beeps);
  EXPECT_EQ(remote.view.feedbackColour, local.view.feedbackColour);
  EXPECT_EQ(remote.view.selected, local.view.selected);
  ASSERT_EQ(remote.log.ColumnCount(), local.state.tb.ColumnCount());
  for (int column = 1; column < local.state.tb.ColumnCount(); ++column) {
    for (int row_ = 0; row_ < 2; ++row_) {
      EXPECT_EQ(remote.log.Cell(column, row_), local.state.tb.Cell(column, row_)) << column << "," << row_;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, KeeperLikeInProcess,
    ::testing::Values(SameRun{"exam_whole_test", Variant::Exam, "1-12", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
                      SameRun{"exam_with_a_press_of_no_option", Variant::Exam, "3,1", {0, 2, 0, 1}},
                      SameRun{"training_wrong_then_right", Variant::Training, "1-3", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
                      SameRun{"numbers_refused", Variant::Exam, "0", {}},
                      SameRun{"numbers_beyond_the_test", Variant::Training, "5-99", {}}),
    [](const ::testing::TestParamInfo<SameRun>& info) { return std::string(info.param.name); });

// In an exam the window learns nothing of a press but what it shows: a
// right and a wrong answer to a question that is not the last are the same
// bytes on the socket.
TEST_F(KeeperSessionTest, AnExamPressSaysNothingOfRightOrWrong) {
  std::vector<std::string> pressed;
  for (int chosen = 1; chosen <= 4; ++chosen) {
    const auto session = Session();
    SessionDriver remote(*session);
    remote.Send(HelloOf(Variant::Exam));
    remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
    remote.Start("1,2");
    pressed.push_back(remote.Press(chosen).bytes);
  }
  for (int chosen = 2; chosen <= 4; ++chosen) {
    // The log cell of the letter chosen differs, and only by that letter.
    std::string expected = pressed[0];
    const std::size_t at = expected.rfind('\xE0');
    ASSERT_NE(at, std::string::npos);
    expected[at] = static_cast<char>(0xE0 + chosen - 1);
    EXPECT_EQ(pressed[static_cast<std::size_t>(chosen - 1)], expected);
  }
}

struct Forgery {
  const char* name;
  std::vector<keeper::Message> before;  // after Hello and the load
  keeper::Message forged;
  std::optional<Refusal> refusal;
  bool ends;           // the session is over
  std::size_t earned;  // the records of what came before the forgery
};

class KeeperRefuses : public KeeperSessionTest, public ::testing::WithParamInterface<Forgery> {};

TEST_P(KeeperRefuses, AForgedMessageEarnsNoRecord) {
  const Forgery& row = GetParam();
  const auto session = Session();
  SessionDriver remote(*session);
  remote.Send(HelloOf(Variant::Exam));
  remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
  for (const keeper::Message& message : row.before) remote.Send(message);
  const Answer answer = remote.Send(row.forged);
  EXPECT_EQ(answer.Refusal(), row.refusal);
  EXPECT_EQ(session->Finished(), row.ends);
  EXPECT_EQ(session->State().Position, 0);
  session->WindowGone();
  EXPECT_EQ(Records().size(), row.earned);
}

INSTANTIATE_TEST_SUITE_P(
    Forgeries, KeeperRefuses,
    ::testing::Values(
        Forgery{"answer_before_a_start", {}, WindowMessage(WindowKind::Press, 2), Refusal::OutOfTurn, false, 0},
        Forgery{"second_hello", {}, HelloOf(Variant::Training), Refusal::OutOfTurn, true, 0},
        Forgery{
            "second_test", {}, WindowMessage(WindowKind::Load, 0, kSampleKey.string()), Refusal::SecondTest, false, 0},
        Forgery{"answer_after_the_end",
                {WindowMessage(WindowKind::Numbers, 0, "1"), WindowMessage(WindowKind::Press, 3),
                 WindowMessage(WindowKind::Choose, 2), WindowMessage(WindowKind::Press, 2)},
                WindowMessage(WindowKind::Press, 2),
                Refusal::OutOfTurn,
                false,
                1}),
    [](const ::testing::TestParamInfo<Forgery>& info) { return std::string(info.param.name); });

TEST_F(KeeperSessionTest, AChoiceOutsideTheFourEndsTheSessionUnrecorded) {
  const auto session = Session();
  SessionDriver remote(*session);
  remote.Send(HelloOf(Variant::Exam));
  remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
  remote.Start("1-3");
  const Answer answer = remote.SendBody(std::string("\x04\x05", 2));
  EXPECT_EQ(answer.Refusal(), Refusal::BadFrame);
  EXPECT_TRUE(session->Finished());
  EXPECT_TRUE(remote.SendBody(std::string("\x05\x02", 2)).messages.empty());
  session->WindowGone();
  EXPECT_TRUE(Records().empty());
}

TEST_F(KeeperSessionTest, NothingButHelloComesFirstAndOnlyOfThisVersion) {
  for (const keeper::Message& first : {WindowMessage(WindowKind::Load, 0, kSampleKey.string()),
                                       HelloOf(Variant::Exam, keeper::kProtocolVersion + 1)}) {
    const auto session = Session();
    SessionDriver remote(*session);
    const Answer answer = remote.Send(first);
    EXPECT_TRUE(answer.Refusal().has_value());
    EXPECT_TRUE(session->Finished());
  }
}

TEST_F(KeeperSessionTest, ATestStudentsCouldReadIsRefused) {
  const auto session = Session(false);
  SessionDriver remote(*session);
  remote.Send(HelloOf(Variant::Exam));
  const Answer answer = remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
  EXPECT_EQ(answer.Refusal(), Refusal::NotProtected);
  EXPECT_EQ(answer.Done(), 0);
  EXPECT_EQ(remote.Start("1").Refusal(), Refusal::OutOfTurn);
}

// The variant is the window's Hello: training on a test for the exam only
// is refused and earns nothing, while an exam asked of it is an exam.
TEST_F(KeeperSessionTest, ATestForTheExamOnlyIsRefusedToTrainingAndRunAsAnExam) {
  const auto training = Session(true, false);
  SessionDriver practice(*training);
  practice.Send(HelloOf(Variant::Training));
  const Answer refused = practice.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
  EXPECT_EQ(refused.Refusal(), Refusal::ExamOnly);
  EXPECT_EQ(refused.Done(), 0);
  EXPECT_EQ(practice.Start("1-3").Refusal(), Refusal::OutOfTurn);
  training->WindowGone();
  EXPECT_TRUE(Records().empty());
  const auto exam = Session(true, false);
  SessionDriver remote(*exam);
  remote.Send(HelloOf(Variant::Exam));
  EXPECT_EQ(remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string())).Done(), 1);
  remote.Start("1,2");
  remote.Press(1);
  remote.Press(2);
  exam->WindowGone();
  const std::vector<journal::RunRecord> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].program, "exam");
}

TEST_F(KeeperSessionTest, AMissingTestGivesTheErrorLoadingGives) {
  const auto session = std::make_unique<keeper::KeeperSession>(Places());
  SessionDriver remote(*session);
  remote.Send(HelloOf(Variant::Exam));
  const Answer answer = remote.Send(WindowMessage(WindowKind::Load, 0, (folder_ / "none.key").string()));
  ASSERT_TRUE(answer.Has(keeper::KeeperKind::Error));
  EXPECT_EQ(answer.Done(), 0);
  EXPECT_EQ(answer.messages.front().text, "File not found");
}

TEST_F(KeeperSessionTest, AFinishedExamLeavesOneKeptRecordOfTheRealUser) {
  const auto session = Session();
  SessionDriver remote(*session);
  remote.Send(HelloOf(Variant::Exam));
  remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
  // As the window names a run: once it has started.
  remote.Start("1,2");
  remote.Send(WindowMessage(WindowKind::Name, 0, "Петров Пётр"));
  remote.Press(2);
  remote.Press(1);
  session->WindowGone();
  const std::vector<journal::RunRecord> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_TRUE(records[0].kept);
  EXPECT_TRUE(records[0].finished);
  EXPECT_EQ(records[0].program, "exam");
  EXPECT_EQ(records[0].user, journal::LoginName());
  EXPECT_EQ(records[0].student, "Петров Пётр");
  EXPECT_EQ(records[0].asked, 2);
  EXPECT_EQ(records[0].answers, (journal::AnswerLetters{"б", "а"}));
}

TEST_F(KeeperSessionTest, AWindowGoneMidRunLeavesAnUnfinishedRecord) {
  const auto session = Session();
  SessionDriver remote(*session);
  remote.Send(HelloOf(Variant::Training));
  remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
  remote.Start("1-5");
  remote.Press(3);
  session->WindowGone();
  const std::vector<journal::RunRecord> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_FALSE(records[0].finished);
  EXPECT_TRUE(records[0].kept);
  EXPECT_EQ(records[0].program, "training");
}

// The unfinished record a keeper keeps in its store, read as it stands.
std::optional<journal::RunRecord> RunningRecordIn(const fs::path& spool) {
  if (!fs::exists(spool / "running")) return std::nullopt;
  for (const fs::directory_entry& entry : fs::directory_iterator(spool / "running")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream file(entry.path());
    std::string line, error;
    if (std::getline(file, line)) return journal::FromJsonLine(line, error);
  }
  return std::nullopt;
}

// A keeper killed with SIGKILL mid-run, as a student may kill it: a child
// process holds the run with two answers given until it is killed.
TEST_F(KeeperSessionTest, AKeeperKilledMidRunLeavesItsRunForTheNextKeeper) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Killed whatever the test finds, so that no keeper outlives it.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> killed(&child, [](const pid_t* pid) {
    if (::kill(*pid, SIGKILL) == 0) ::waitpid(*pid, nullptr, 0);
  });
  if (child == 0) {
    const auto session = Session();
    SessionDriver remote(*session);
    remote.Send(HelloOf(Variant::Exam));
    remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
    remote.Start("1-5");
    remote.Press(2);
    remote.Press(1);
    for (;;) ::pause();
  }
  // Until the store holds the run as it stands after both answers.
  std::optional<journal::RunRecord> running;
  for (int look = 0; look < 100000 && !(running && running->answers.size() == 2); ++look) {
    running = RunningRecordIn(folder_ / "spool");
  }
  ASSERT_TRUE(running && running->answers.size() == 2) << "the running keeper kept no record of its run";
  // While that keeper lives, the next one leaves its run alone.
  NextKeeper();
  EXPECT_TRUE(Records().empty());
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  NextKeeper();
  const std::vector<journal::RunRecord> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_FALSE(records[0].finished);
  EXPECT_TRUE(records[0].kept);
  EXPECT_EQ(records[0].program, "exam");
  EXPECT_EQ(records[0].answers, (journal::AnswerLetters{"б", "а"}));
  EXPECT_EQ(records[0].id, running->id);
  EXPECT_FALSE(RunningRecordIn(folder_ / "spool"));
}

// A run that ends well leaves its record once, and nothing unfinished.
TEST_F(KeeperSessionTest, ARunThatEndsLeavesNoUnfinishedCopy) {
  const auto session = Session();
  SessionDriver remote(*session);
  remote.Send(HelloOf(Variant::Exam));
  remote.Send(WindowMessage(WindowKind::Load, 0, kSampleKey.string()));
  remote.Start("1,2");
  remote.Press(2);
  remote.Press(1);
  session->WindowGone();
  NextKeeper();
  const std::vector<journal::RunRecord> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_TRUE(records[0].finished);
  EXPECT_FALSE(RunningRecordIn(folder_ / "spool"));
  EXPECT_TRUE(fs::is_empty(folder_ / "spool" / "running"));
}

TEST(KeptRecord, OnlyAKeptRecordSaysSoAndItReadsBack) {
  journal::RunRecord record;
  record.id = "x";
  record.time = "2027-01-04T10:00:00+03:00";
  record.program = "exam";
  const std::string plain = journal::ToJsonLine(record);
  EXPECT_EQ(plain.find("kept"), std::string::npos);
  record.kept = true;
  const std::string kept = journal::ToJsonLine(record);
  EXPECT_NE(kept.find("\"kept\":true"), std::string::npos);
  std::string error;
  const std::optional<journal::RunRecord> back = journal::FromJsonLine(kept, error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(back->kept);
  const std::optional<journal::RunRecord> plainBack = journal::FromJsonLine(plain, error);
  ASSERT_TRUE(plainBack) << error;
  EXPECT_FALSE(plainBack->kept);
}

}  // namespace
}  // namespace quiz::testing
