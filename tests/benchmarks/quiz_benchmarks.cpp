// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the engine and the test files are on large inputs. Each benchmark
// runs at two sizes, to show that the time grows linearly.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"

namespace {

using namespace quiz;

// About `bytes` of Russian question text, with the markers of the first
// questions near its end: the worst place for the search.
std::string QuestionTextOf(std::size_t bytes) {
  const std::string filler(
      "Текст вопроса, в котором встречаются буквы В, о, п, р, с и знак №, но нет маркера.\r\n"_cp1251);
  std::string text;
  text.reserve(bytes + 4096);
  while (text.size() < bytes) text += filler;
  // Marker 1001 belongs to no question that is searched for. It makes sure that question 1000,
  // too, has a marker after it.
  for (int n = 1; n <= 1001; ++n) text += Marker(n) + std::string(" а) б) в) г)\r\n"_cp1251);
  return text;
}

// Both texts are built on the first call, whichever size is asked for, and then kept for the whole
// process. Callers fetch theirs before the timed loop, so the building is never measured. An
// argument other than 1 gets the 10 MiB text.
const std::string& TextOfMegabytes(std::int64_t megabytes) {
  static std::string one = QuestionTextOf(1 << 20);
  static std::string ten = QuestionTextOf(10 << 20);
  return megabytes == 1 ? one : ten;
}

void BM_Find(benchmark::State& state) {
  const std::string& text = TextOfMegabytes(state.range(0));
  // Marker 1000 is the last but one in the text, so a search from the start passes all the filler
  // and 999 other markers before it matches.
  const std::string marker = Marker(1000);
  for (auto _ : state) benchmark::DoNotOptimize(Find(marker, text));
  // With the bytes counted, the report gives a throughput. Linear time shows as about the same
  // rate at 1 and at 10 MiB.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Find)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_CutQuestion(benchmark::State& state) {
  QuizState quiz;
  quiz.QuestionText = TextOfMegabytes(state.range(0));
  // The order and the heading both name question 999, with 1000 next in the order. Both stand
  // behind all the filler.
  quiz.QuestionOrder.Set(1, 999);
  quiz.QuestionOrder.Set(2, 1000);
  testing::RecordingView view;
  SetHeading(view, 999);
  for (auto _ : state) CutQuestion(quiz, view);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(quiz.QuestionText.size()));
}
BENCHMARK(BM_CutQuestion)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// A key of `count` questions, all "а", loaded as a key file would leave it.
void LoadKeyOf(QuizState& quiz, std::size_t count) { testing::LoadLetters(quiz, std::string(count, '0')); }

// Starts a run from the typed numbers over a key of 10,000 questions.
void MeasureStartRun(benchmark::State& state, const std::string& typed) {
  QuizState quiz;
  LoadKeyOf(quiz, 10'000);
  testing::RecordingView view;
  for (auto _ : state) {
    view.SetText(TextBox::Edit2, typed);
    benchmark::DoNotOptimize(StartRun(quiz, view, Variant::Exam));
    view.log.clear();
  }
  // The item is whatever the benchmark's argument counts: typed characters for the list, questions
  // for the range. The two item rates cannot be compared with each other.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StartRunList(benchmark::State& state) {
  // "2,3,4,...", cut to the length measured.
  std::string typed;
  // The remainder keeps the numbers within 1 to 9999, all of them in the key of 10,000. At the
  // sizes used it never wraps: 15,000 characters reach 3222 and 30,000 reach 6222.
  for (int n = 1; typed.size() < static_cast<std::size_t>(state.range(0)); ++n) {
    typed += std::to_string(n % 9999 + 1) + ",";
  }
  // The loop may overshoot by part of a number. For 15,000 it stops at 15,001 characters, and the
  // cut drops just the comma after 3222.
  typed.resize(static_cast<std::size_t>(state.range(0)));
  MeasureStartRun(state, typed);
}
BENCHMARK(BM_StartRunList)->Arg(15'000)->Arg(30'000)->Unit(benchmark::kMillisecond);

// The typed text stays a few characters long, such as "1-5000", while the run it asks for grows.
// This measures the expansion of a range, where the list measures the reading of many numbers. The
// larger size takes in the whole key.
void BM_StartRunRange(benchmark::State& state) { MeasureStartRun(state, "1-" + std::to_string(state.range(0))); }
BENCHMARK(BM_StartRunRange)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The process id in the name keeps two benchmark processes running at once from overwriting each
// other's files. The path is fixed on the first call, and creating folders that already exist does
// nothing.
std::filesystem::path ScratchFolder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quiz-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "obj");
  return folder;
}

void BM_LoadKey(benchmark::State& state) {
  const std::filesystem::path path = ScratchFolder() / "bench.key";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string record(256, '\0');
    record[0] = 1;
    // The literal is in Windows-1251, where the letter is a single byte. Plain UTF-8 would need
    // two, and index 0 would give half a letter.
    record[1] = "в"_cp1251[0];
    for (std::int64_t j = 0; j < state.range(0); ++j) out << record;
  }
  for (auto _ : state) {
    // A new state for every load, so that none starts with the questions of the one before. Its
    // construction and destruction are timed too.
    QuizState quiz;
    benchmark::DoNotOptimize(files::LoadKey(quiz, path));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadKey)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_LoadText(benchmark::State& state) {
  const std::filesystem::path folder = ScratchFolder();
  {
    std::ofstream out(folder / "obj" / "bench.otv", std::ios::binary | std::ios::trunc);
    out << QuestionTextOf(static_cast<std::size_t>(state.range(0)) << 20);
  }
  testing::RecordingView view;
  for (auto _ : state) {
    QuizState quiz;
    files::LoadText(quiz, view, folder, "bench");
    benchmark::DoNotOptimize(quiz.QuestionText.str().data());
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_LoadText)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// The time of one iteration covers the start of the run as well as all its answers. The argument
// must not exceed the 1,000 questions of the key.
void BM_ExamRun(benchmark::State& state) {
  // Every answer cuts its question out of 10 MB, markers near the end.
  const auto answers = static_cast<int>(state.range(0));
  QuizState quiz;
  LoadKeyOf(quiz, 1'000);
  quiz.QuestionText = TextOfMegabytes(10);
  testing::RecordingView view;
  for (auto _ : state) {
    view.SetText(TextBox::Edit2, "1-" + std::to_string(answers));
    benchmark::DoNotOptimize(StartRun(quiz, view, Variant::Exam));
    for (int i = 0; i < answers; ++i) {
      // The choice goes round the four letters while every right answer is "а", so one answer in
      // four is right and both outcomes are measured.
      view.Select(i % 4);
      NextAnswer(quiz, view, Variant::Exam);
    }
    view.log.clear();
  }
  state.SetItemsProcessed(state.iterations() * answers);
}
BENCHMARK(BM_ExamRun)->Arg(500)->Arg(1'000)->Unit(benchmark::kMillisecond);

// A text of about `bytes` whose 1,000 questions stand at its end, after
// filler: the worst case for a search from the start.
const std::string& QuestionsAtTheEnd(std::int64_t bytes) {
  static std::map<std::int64_t, std::string> texts;
  std::string& text = texts[bytes];
  if (text.empty()) {
    const std::string filler("Текст, в котором встречаются буквы В, о, п, р, с, цифры 1 2 3 и знак №.\r\n"_cp1251);
    std::string questions;
    for (int n = 1; n <= 1001; ++n) questions += Marker(n) + std::string("\r\nВопрос?\r\nа) 1\r\nб) 2\r\n\r\n"_cp1251);
    questions += Marker(0) + "\r\n";
    // Filler is added only while the whole still fits, so the text ends less than one filler line
    // short of the size asked for and the reserved space is enough. The size must exceed that of
    // the questions, about 36 KB, or they alone would go past it.
    text.reserve(static_cast<std::size_t>(bytes));
    while (text.size() + filler.size() + questions.size() <= static_cast<std::size_t>(bytes)) text += filler;
    text += questions;
  }
  return text;
}

// The two sizes are about 655 times apart. A press that searched the text from its start would
// show that gap plainly in its time.
constexpr std::int64_t kSmallText = 100 << 10;
constexpr std::int64_t kLargestText = std::int64_t{64} << 20;

// One press of "След. вопрос" in a run over questions 1-1000 at the end of
// the text; a run that ends is started again off the clock.
void MeasureAnswer(benchmark::State& state, Variant variant, bool right) {
  QuizState quiz;
  LoadKeyOf(quiz, 1'000);  // every answer "а"
  quiz.QuestionText = QuestionsAtTheEnd(state.range(0));
  testing::RecordingView view;
  const auto start = [&] {
    view.SetText(TextBox::Edit2, "1-1000");
    benchmark::DoNotOptimize(StartRun(quiz, view, variant));
    view.log.clear();
  };
  start();
  for (auto _ : state) {
    // Choice 0 is "а", the right answer throughout this key, and choice 1 is wrong.
    view.Select(right ? 0 : 1);
    NextAnswer(quiz, view, variant);
    view.log.clear();
    // Button2 is taken as the sign that the run goes on. Once it is hidden there is no question
    // left to answer, so a new run must start before the next press.
    if (!view.IsVisible(Element::Button2)) {
      state.PauseTiming();
      start();
      state.ResumeTiming();
    }
  }
}

void BM_ExamAnswer(benchmark::State& state) { MeasureAnswer(state, Variant::Exam, true); }
BENCHMARK(BM_ExamAnswer)->Arg(kSmallText)->Arg(kLargestText)->Unit(benchmark::kMicrosecond);

void BM_TrainingWrongAnswer(benchmark::State& state) { MeasureAnswer(state, Variant::Training, false); }
BENCHMARK(BM_TrainingWrongAnswer)->Arg(kSmallText)->Arg(kLargestText)->Unit(benchmark::kMicrosecond);

// Find for a text that is no marker, beside glibc's memmem on the same text.
void BM_FindNonMarker(benchmark::State& state) {
  const std::string& text = QuestionsAtTheEnd(kLargestText);
  // No "а) 2" occurs in the text, where "а)" is followed by 1, so the needle is never found and
  // the search has to cover all 64 MiB. BM_Memmem uses the same needle and text, which makes the
  // two rates comparable.
  const std::string needle("а) 2\r\n\r\nВопрос№0"_cp1251);
  for (auto _ : state) benchmark::DoNotOptimize(Find(needle, text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FindNonMarker)->Unit(benchmark::kMillisecond);

void BM_Memmem(benchmark::State& state) {
  const std::string& text = QuestionsAtTheEnd(kLargestText);
  const std::string needle("а) 2\r\n\r\nВопрос№0"_cp1251);
  for (auto _ : state) benchmark::DoNotOptimize(::memmem(text.data(), text.size(), needle.data(), needle.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond);

// LoadText of a 64 MiB file with CR LF line ends, beside a plain read() of it.
std::filesystem::path LargestTextFile() {
  const std::filesystem::path folder = ScratchFolder();
  const std::filesystem::path file = folder / "obj" / "largest.otv";
  // Whichever of the two benchmarks comes first writes the file, and the other reuses it.
  if (!std::filesystem::exists(file)) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << QuestionsAtTheEnd(kLargestText);
  }
  return file;
}

void BM_LoadText64MiB(benchmark::State& state) {
  // Called for its effect alone: the file must exist before the timed loop.
  LargestTextFile();
  testing::RecordingView view;
  for (auto _ : state) {
    QuizState quiz;
    files::LoadText(quiz, view, ScratchFolder(), "largest");
    benchmark::DoNotOptimize(quiz.QuestionText.size());
  }
  state.SetBytesProcessed(state.iterations() * kLargestText);
}
BENCHMARK(BM_LoadText64MiB)->Unit(benchmark::kMillisecond);

void BM_PlainRead64MiB(benchmark::State& state) {
  const std::filesystem::path file = LargestTextFile();
  for (auto _ : state) {
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    // The allocation, the zero filling and the size query are inside the timed loop, so the
    // baseline is a read into a fresh string, not the bare system call.
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(file)), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      // One read may return fewer bytes than asked for, so the loop goes on from where the last
      // one ended and stops early at the end of the file or on an error.
      const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * kLargestText);
}
BENCHMARK(BM_PlainRead64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
