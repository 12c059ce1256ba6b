// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One run of a test as the results journal keeps it: who took which test
// where and when, what was asked and answered, and the result. A record is
// one line of JSON in a journal file; this is its one definition, for the
// programs that write it and the teacher's tool that reads it.
//
// How the journal carries an error: it never throws, since a journal that
// cannot be written must never stop a run. What can fail returns its
// outcome: a struct with the reason (Appended, DamagedLine, the unreadable
// paths of JournalsRead), or an optional value with the reason in a string
// out-parameter (FromJsonLine). A reason is Russian for the
// teacher; an errno's words come from files::RussianErrorText.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz::journal {

// A run's time as a record holds it is at most a day: a window left open
// over a weekend is recorded as a day, not refused by every later report.
inline constexpr double kLongestRunSeconds = 86'400;

// The letters a run was answered with, a byte each rather than a string
// each: a class's journals hold a million runs of a dozen answers. Any
// text but "а", "б", "в" and "г" (UTF-8) is held as one that is none,
// shown "?", which no run leaves and ProblemOf names.
class AnswerLetters {
 public:
  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(const char* code) : code_(code) {}
    std::string_view operator*() const { return TextOf(*code_); }
    iterator& operator++() { return ++code_, *this; }
    iterator operator++(int) { return iterator(code_++); }
    friend bool operator==(iterator, iterator) = default;

   private:
    const char* code_ = nullptr;
  };
  using const_iterator = iterator;

  // One answer, to be read or replaced in place.
  class Letter {
   public:
    Letter(char& code) : code_(code) {}
    Letter& operator=(std::string_view text) { return code_ = CodeOf(text), *this; }
    operator std::string_view() const { return TextOf(code_); }

   private:
    char& code_;
  };

  AnswerLetters() = default;
  AnswerLetters(std::initializer_list<std::string_view> letters) {
    for (const std::string_view letter : letters) push_back(letter);
  }
  // The answers as texts, each taken as its letter.
  template <typename Texts>
  explicit AnswerLetters(const Texts& texts) {
    for (const auto& text : texts) push_back(text);
  }

  std::size_t size() const { return codes_.size(); }
  bool empty() const { return codes_.empty(); }
  std::string_view operator[](std::size_t i) const { return TextOf(codes_[i]); }
  Letter operator[](std::size_t i) { return Letter(codes_[i]); }
  iterator begin() const { return iterator(codes_.data()); }
  iterator end() const { return iterator(codes_.data() + codes_.size()); }
  void push_back(std::string_view text) { codes_ += CodeOf(text); }
  void emplace_back(std::string_view text) { push_back(text); }
  void assign(std::size_t count, std::string_view text) { codes_.assign(count, CodeOf(text)); }
  void clear() { codes_.clear(); }
  void reserve(std::size_t count) { codes_.reserve(count); }
  // Whether every answer is one of the four letters.
  bool AllLetters() const { return codes_.find(kNone) == std::string::npos; }

  friend bool operator==(const AnswerLetters&, const AnswerLetters&) = default;

 private:
  static constexpr char kNone = 4;
  static char CodeOf(std::string_view text) {
    const bool letter = text.size() == 2 && text[0] == '\xD0' && text[1] >= '\xB0' && text[1] <= '\xB3';
    return letter ? static_cast<char>(text[1] - '\xB0') : kNone;
  }
  static std::string_view TextOf(char code) {
    static constexpr std::string_view kTexts[] = {"а", "б", "в", "г", "?"};
    return kTexts[std::min<std::size_t>(static_cast<unsigned char>(code), kNone)];
  }

  std::string codes_;  // 0..3 for а..г, kNone for any other text
};

struct RunRecord {
  std::string id;                      // a random UUID: the same record read twice counts once
  std::string time;                    // when the run ended or was abandoned, local ISO 8601 with offset
  std::string program;                 // "exam" or "training"
  std::optional<std::string> student;  // the name typed, if the program asked for one
  std::string user;                    // the login name
  std::string host;
  std::string test;                     // the key file's absolute path
  std::string testId;                   // SHA-256 of the key's bytes followed by the text's, hex
  std::vector<std::int32_t> questions;  // the numbers the run was to ask, in order
  AnswerLetters answers;                // letters "а".."г" (UTF-8), per entry answered so far
  std::vector<bool> right;              // per entry answered: right (exam), right at the first try (training)
  // training: answers given per question; a run left on a question ends
  // with the wrong tries there, one entry more than `answers`
  std::optional<std::vector<std::int32_t>> attempts;
  std::int32_t rightCount = 0;        // exam: right answers; training: right at the first try
  std::int32_t asked = 0;             // entries answered so far
  std::optional<double> score;        // exam: the engine's x, right x 100 / asked
  std::optional<std::int32_t> grade;  // exam: 5..2
  double seconds = 0;                 // from the start of the run to its end, at most kLongestRunSeconds
  std::string version;                // the program's version
  bool finished = false;              // false for a run abandoned midway
  // Written by the keeper of a protected test, not by the student's window:
  // the student could neither read its key nor write this record. Only a
  // kept record has the field, so other records stay as they were.
  bool kept = false;

  friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

// The record as one line of JSON, without the line end.
std::string ToJsonLine(const RunRecord& record);

// A line read back and checked; nothing, with the reason in `error`, for a
// line that is no record (damaged, cut short, of another shape) or one whose
// fields cannot all be true (see ProblemOf).
[[nodiscard]] std::optional<RunRecord> FromJsonLine(std::string_view line, std::string& error);

// FromJsonLine for many lines, one after another on one thread: its parser
// keeps its buffers from line to line. A reader of journal files makes one
// for each piece it reads, so that no parser outlives its piece's thread.
class RecordLines {
 public:
  RecordLines();
  ~RecordLines();
  RecordLines(const RecordLines&) = delete;
  RecordLines& operator=(const RecordLines&) = delete;

  [[nodiscard]] std::optional<RunRecord> Read(std::string_view line, std::string& error);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

// What makes a record one no run could have left, in Russian; nothing for
// a record that holds together: its time a real local time with its
// offset, 0 <= right_count <= asked <= the questions, answers and right no
// longer than asked and right_count as many as they say, letters а..г, a
// score of 0..100 that is right_count x 100 / asked, a grade of 2..5 that
// the exam's table (engine/grades.h) gives the score (or none), and 0..86,400 seconds.
[[nodiscard]] std::optional<std::string> ProblemOf(const RunRecord& record);

// The moment a record's time names, as seconds since 1970 UTC; nothing for
// a time that is not "YYYY-MM-DDTHH:MM:SS", an optional fraction, and the
// offset "+HH:MM" or "-HH:MM", with a real day from 1970 on and a real
// time of day.
std::optional<double> InstantOf(std::string_view time);

// Whether year, month and day name a day of the Gregorian calendar.
bool IsRealDay(int year, int month, int day);

}  // namespace quiz::journal
