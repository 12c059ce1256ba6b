// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the sample class's journal from real runs of the engine on the
// sample test: each student answers as a seeded random student would, the
// observer takes the record as the window's does, and the journal writer
// appends it to the student's computer's file.
// Usage: sample_journal EXAMPLES_DIR OUT_DIR

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/test_loading.h"
#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/run_observer.h"
#include "tests/support/recording_view.h"

namespace {

using namespace quiz;
namespace fs = std::filesystem;

struct Student {
  const char* name;
  double skill;  // the chance of knowing an answer
};

const Student kClass[] = {{"Иванов Пётр", 0.95},    {"Петрова Анна", 0.85},  {"Сидоров Илья", 0.7},
                          {"Кузнецова Мария", 0.6}, {"Смирнов Олег", 0.5},   {"Попова Дарья", 0.9},
                          {"Васильев Антон", 0.4},  {"Новикова Елена", 0.75}};

journal::RunRecord Run(QuizState& state, Variant variant, const char* typed, double skill, std::mt19937& random,
                       bool abandon) {
  static constexpr std::string_view kLetters[] = {"а"_cp1251, "б"_cp1251, "в"_cp1251, "г"_cp1251};
  testing::RecordingView view;
  journal::RunObserver observer;
  auto now = journal::RunObserver::Clock::time_point{};
  view.SetText(TextBox::Edit2, typed);
  static_cast<void>(StartRun(state, view, variant));  // the sample class types only numbers of the test
  observer.Started(state, variant, now);
  while (view.IsVisible(Element::Button2)) {
    const std::int32_t question = state.QuestionOrder[state.Position + 1LL];
    const std::string right(state.AnswerKey[question].Text());
    const bool knows = std::uniform_real_distribution<>(0, 1)(random) < skill;
    std::string_view letter = kLetters[random() % 4];
    if (knows) letter = right;
    // The wrong answers of a class lean to one tempting option.
    if (!knows && question % 3 == 0) letter = kLetters[(right[0] - kLetters[0][0] + 1) % 4];
    for (int i = 0; i < 4; ++i) {
      if (kLetters[i] == letter) view.Select(i);
    }
    const AnswerOutcome outcome = NextAnswer(state, view, variant);
    now += std::chrono::seconds(20 + random() % 40);
    observer.Answered(outcome, now);
    if (abandon && state.Position == 3) break;  // the bell rang
  }
  return *observer.TakeRecord(now);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s EXAMPLES_DIR OUT_DIR\n", argv[0]);
    return 2;
  }
  const fs::path examples = argv[1], out = argv[2];
  const fs::path key = examples / "geography.key";
  const auto state = std::make_unique<QuizState>();
  testing::RecordingView loadView;
  files::LoadTest(*state, loadView, examples, key);
  const std::string testId = journal::TestIdOfFiles(key, examples / "obj/geography.key.otv").value_or("");
  std::mt19937 random(20261224);
  int computer = 1;
  for (const Student& student : kClass) {
    char host[32];
    std::snprintf(host, sizeof host, "kab12-pc%02d", computer++);
    struct Sitting {
      Variant variant;
      const char* typed;
      const char* when;  // the day and the hour
      bool abandon;
    };
    const Sitting sittings[] = {{Variant::Training, "1-6", "2026-12-21T09:", false},
                                {Variant::Exam, "1-12", "2026-12-22T10:", student.skill < 0.5},
                                {Variant::Exam, "1-12", "2026-12-22T11:", false}};
    for (const Sitting& sitting : sittings) {
      journal::RunRecord record = Run(*state, sitting.variant, sitting.typed, student.skill, random, sitting.abandon);
      record.id = journal::NewRecordId();
      record.time = sitting.when + std::to_string(10 + computer) + ":00+03:00";
      record.student = student.name;
      record.user = "ученик";
      record.host = host;
      record.test = "/srv/школа/тесты/geography.key";
      record.testId = testId;
      record.version = "1.0.0";
      // Records wait in a store of their own, not inside the sample class.
      const journal::JournalPlace place{
          out, std::filesystem::temp_directory_path() / ("sample-journal-" + std::to_string(::getpid())), host,
          "ученик", true};
      if (!journal::AppendRecord(place, record).toJournal) return 1;
    }
  }
  return 0;
}
