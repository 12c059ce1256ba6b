// How fast the engine and the test files are on large inputs. Each benchmark
// runs at two sizes, to show that the time grows linearly.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "answer_key_file.h"
#include "question_text.h"
#include "question_text_file.h"
#include "quiz_fixtures.h"
#include "recording_view.h"
#include "run.h"
#include "windows1251.h"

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
  for (int n = 1; n <= 1001; ++n) text += Marker(n) + std::string(" а) б) в) г)\r\n"_cp1251);
  return text;
}

const std::string& TextOfMegabytes(std::int64_t megabytes) {
  static std::string one = QuestionTextOf(1 << 20);
  static std::string ten = QuestionTextOf(10 << 20);
  return megabytes == 1 ? one : ten;
}

void BM_Find(benchmark::State& state) {
  const std::string& text = TextOfMegabytes(state.range(0));
  const std::string marker = Marker(1000);
  for (auto _ : state) benchmark::DoNotOptimize(Find(marker, text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Find)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_CutQuestion(benchmark::State& state) {
  QuizState quiz;
  quiz.QuestionText = TextOfMegabytes(state.range(0));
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
    StartRun(quiz, view, Variant::Exam);
    view.log.clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StartRunList(benchmark::State& state) {
  // "2,3,4,...", cut to the length measured.
  std::string typed;
  for (int n = 1; typed.size() < static_cast<std::size_t>(state.range(0)); ++n) {
    typed += std::to_string(n % 9999 + 1) + ",";
  }
  typed.resize(static_cast<std::size_t>(state.range(0)));
  MeasureStartRun(state, typed);
}
BENCHMARK(BM_StartRunList)->Arg(15'000)->Arg(30'000)->Unit(benchmark::kMillisecond);

void BM_StartRunRange(benchmark::State& state) { MeasureStartRun(state, "1-" + std::to_string(state.range(0))); }
BENCHMARK(BM_StartRunRange)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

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
    record[1] = "в"_cp1251[0];
    for (std::int64_t j = 0; j < state.range(0); ++j) out << record;
  }
  for (auto _ : state) {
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
    benchmark::DoNotOptimize(quiz.QuestionText.data());
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_LoadText)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ExamRun(benchmark::State& state) {
  // Every answer cuts its question out of 10 MB, markers near the end.
  const auto answers = static_cast<int>(state.range(0));
  QuizState quiz;
  LoadKeyOf(quiz, 1'000);
  quiz.QuestionText = TextOfMegabytes(10);
  testing::RecordingView view;
  for (auto _ : state) {
    view.SetText(TextBox::Edit2, "1-" + std::to_string(answers));
    StartRun(quiz, view, Variant::Exam);
    for (int i = 0; i < answers; ++i) {
      view.Select(i % 4);
      NextAnswer(quiz, view, Variant::Exam);
    }
    view.log.clear();
  }
  state.SetItemsProcessed(state.iterations() * answers);
}
BENCHMARK(BM_ExamRun)->Arg(500)->Arg(1'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
