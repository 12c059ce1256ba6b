// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reader of the word processor's layout (authoring/word_layout.h), line
// by line: layout_reader.cpp reads the questions, their options and the
// lines that mark answers; layout_answers.cpp settles each question's right
// option by the one convention the source uses, a key at the end included.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/gift_reader.h"
#include "authoring/layout_lines.h"
#include "authoring/question.h"
#include "documents/document_text.h"

namespace quiz::authoring::layout {

// A question as it is read, before its right option is settled.
struct Draft {
  int number = 0;
  int line = 0;
  std::vector<std::string> text;
  std::vector<std::string> options;
  std::vector<int> optionLines;
  std::vector<bool> marked;              // by the letter
  std::vector<std::uint32_t> markBytes;  // of a mark at the text's start, 0 for none
  std::vector<std::uint8_t> emphasis;
  bool latin = false;
  std::optional<Letter> answer;
  std::string answerWritten;
  int answerLine = 0;
  std::optional<Letter> tableAnswer;
  int tableLine = 0;
  int right = -1;       // the right option, once resolved
  bool failed = false;  // refused already: no more is said of its right option
};

// The ways a source marks the right options, in the order of kConventionNames.
enum class Convention { Mark, AnswerLine, Key, Table };

class LayoutReader {
 public:
  LayoutReader(const documents::DocumentText& source, std::string name, bool fromDocument)
      : source_(source), name_(std::move(name)), fromDocument_(fromDocument) {}

  QuestionsRead Read();

 private:
  enum class State { Heading, Text, Options, Key, Skipping };
  struct KeyToken {
    bool number;
    int value;
    std::optional<Letter> letter;
    std::size_t at;
  };
  using Key = std::map<int, std::pair<Letter, int>>;  // by question: the letter and its line

  // layout_reader.cpp
  void Line(std::string_view line, int number);
  bool TableAnswer(const documents::TableRow* row, std::string_view trimmed, int number);
  void HeadingLine(const std::optional<NumberLabel>& numbered, std::string_view line, std::string_view trimmed,
                   int number);
  void StartKey(std::string_view rest, int number);
  void StartQuestion(int number, std::string_view text, int line);
  void Option(const OptionLabel& label, std::string_view line, int number);
  void Answer(const AnswerLine& answer, int number);
  void Finish();
  void Convert();
  void Refuse(int line, int question, std::string message);
  void Warn(int line, std::string message);

  int Place(int line) const { return fromDocument_ && line > 0 ? source_.ParagraphOf(line) : line; }
  std::span<const documents::EmphasisChange> ChangesOf(int line);
  const documents::TableRow* RowOf(int line);
  const documents::AutoLabel* LabelOf(int line);

  // layout_answers.cpp
  void Resolve();
  void TakeTextMarks();
  void CompareReadings(Draft& draft, const std::string& readBy, std::optional<std::uint8_t> formatting, bool textMarks);
  // The number of the question a line stands in: the last to start at or before it.
  int QuestionAt(int line) const;
  std::vector<Convention> UsedConventions() const;
  std::optional<std::uint8_t> MarkingFormatting() const;
  void ResolveDraft(Draft& draft, std::optional<Convention> convention, std::optional<std::uint8_t> formatting);
  std::optional<std::vector<int>> RightOptions(const Draft& draft, std::optional<Convention> convention,
                                               std::optional<std::uint8_t> formatting);
  void ReadKey();
  bool KeyTokens(std::vector<KeyToken>& tokens);
  bool PairKey(std::span<const KeyToken> tokens, Key& key);
  void ApplyKey(Key& key);
  int KeyLineOf(std::size_t at) const;

  const documents::DocumentText& source_;
  std::string name_;
  bool fromDocument_;
  State state_ = State::Heading;
  int headingFirst_ = 0, headingLast_ = 0;
  bool paperVariant_ = false, paperName_ = false;  // the heading is a paper version's (PaperHeading)
  Draft current_;
  std::vector<Draft> drafts_;
  std::string keyText_;
  std::vector<int> keyLineStarts_;  // where each key line starts in keyText_, for messages
  int keyLine_ = 0;
  std::array<int, 4> firstUse_{};      // the first line of each convention, 0 for unused
  std::pair<int, int> firstNumber_{};  // a question's number other than 1 before question 1, and its line
  int firstTextMark_ = 0;              // the first mark at an option's text start, 0 for none
  std::vector<Question> questions_;
  std::vector<int> numbers_;
  std::vector<Diagnostic> problems_;
  std::size_t labelAt_ = 0, emphasisAt_ = 0, rowAt_ = 0;
  std::vector<documents::EmphasisChange> lineChanges_;
};

}  // namespace quiz::authoring::layout
