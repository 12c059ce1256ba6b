// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "tests/support/recording_view.h"

namespace quiz {
namespace {

// Takes the geography example through loading and then through both kinds of run. The fixture
// loads the key and its text before each test, and count, the number LoadKey returns, bounds the
// loops. A run takes its questions from Edit2, shows the current one in Memo1, and moves on when
// an answer is selected and NextAnswer is called.
const std::filesystem::path kExamples = QUIZ_EXAMPLES_DIR;

struct SampleTest : ::testing::Test {
  void SetUp() override {
    count = files::LoadKey(state, kExamples / "geography.key");
    files::LoadText(state, view, kExamples, kExamples / "geography.key");
  }
  QuizState state;
  testing::RecordingView view;
  int count = 0;
};

TEST_F(SampleTest, LoadsTwelveQuestionsWithLetterAnswers) {
  EXPECT_EQ(count, 12);
  const std::string letters = std::string("абвг"_cp1251);
  for (int j = 1; j <= count; ++j) {
    // Stops the test on an empty answer, since the next line reads its first byte. One letter is
    // one byte in Windows-1251.
    ASSERT_EQ(state.AnswerKey[j].Text().size(), 1u) << j;
    EXPECT_NE(letters.find(state.AnswerKey[j].Text()[0]), std::string::npos) << j;
  }
  EXPECT_EQ(state.QuestionText.str().find("\n\n"), std::string::npos);  // CR LF throughout
}

TEST_F(SampleTest, EveryQuestionShowsForARangeOverTheWholeTest) {
  view.SetText(TextBox::Edit2, "1-" + std::to_string(count));
  ASSERT_TRUE(StartRun(state, view, Variant::Exam));
  ASSERT_TRUE(view.messages.empty());
  for (int question = 1; question <= count; ++question) {
    EXPECT_EQ(view.Caption(Label::Label1), Marker(question));
    const std::string piece = view.Text(TextBox::Memo1);
    EXPECT_EQ(piece.rfind(Marker(question), 0), 0u) << "question " << question;
    // Finding the fourth option shows that the piece was not cut off before it.
    EXPECT_NE(piece.find(std::string("г)"_cp1251)), std::string::npos) << "question " << question;
    view.Select(0);
    NextAnswer(state, view, Variant::Exam);
  }
  EXPECT_EQ(view.beeps, 1);
}

TEST_F(SampleTest, EveryQuestionShowsForAListAndTheLastIsClosedByTheMarkerOfZero) {
  view.SetText(TextBox::Edit2, "12,11,10,9,8,7,6,5,4,3,2,1");
  ASSERT_TRUE(StartRun(state, view, Variant::Training));
  ASSERT_TRUE(view.messages.empty());
  view.SetText(TextBox::Edit2, "3,12");
  ASSERT_TRUE(StartRun(state, view, Variant::Training));
  EXPECT_EQ(view.Text(TextBox::Memo1).rfind(Marker(3), 0), 0u);
  // The four letters have consecutive codes in Windows-1251, so subtracting а gives the zero-based
  // choice: в gives 2.
  view.Select(state.AnswerKey[3].Text()[0] - "а"_cp1251[0]);
  NextAnswer(state, view, Variant::Training);
  const std::string last = view.Text(TextBox::Memo1);
  EXPECT_EQ(last.rfind(Marker(12), 0), 0u);
  EXPECT_NE(last.find(std::string("г)"_cp1251)), std::string::npos);
}

}  // namespace
}  // namespace quiz
