// SPDX-License-Identifier: GPL-3.0-or-later
// The window's share of an answer and of showing a piece, on the offscreen
// platform: a click on "След. вопрос" through QTest with the repaint after
// it, at 100 KiB and at 64 MiB of question text, and the conversion of a
// 64 MiB piece beside the text area's own setPlainText of the same text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "desktop/text_codec.h"
#include "engine/question_text.h"
#include "engine/windows1251.h"
#include "tests/support/window_driver.h"

namespace {

using namespace quiz;

constexpr std::int64_t kSmallText = 100 << 10;
constexpr std::int64_t kLargestText = std::int64_t{64} << 20;

std::string QuestionsAtTheEnd(std::int64_t bytes) {
  const std::string filler("Текст, в котором встречаются буквы В, о, п, р, с, цифры 1 2 3 и знак №.\r\n"_cp1251);
  std::string questions;
  for (int n = 1; n <= 1001; ++n) questions += Marker(n) + std::string("\r\nВопрос?\r\nа) 1\r\nб) 2\r\n\r\n"_cp1251);
  questions += Marker(0) + "\r\n";
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes));
  while (text.size() + filler.size() + questions.size() <= static_cast<std::size_t>(bytes)) text += filler;
  return text + questions;
}

// A test of 1,000 questions, all answered "а", with the text of that size.
QString TestOf(std::int64_t bytes) {
  static std::map<std::int64_t, QString> keys;
  QString& key = keys[bytes];
  if (key.isEmpty()) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quiz-window-bench-" + std::to_string(::getpid()) + "-" + std::to_string(bytes));
    std::filesystem::create_directories(folder / "obj");
    std::ofstream keyFile(folder / "t.key", std::ios::binary);
    std::string record(256, '\0');
    record[0] = 1;
    record[1] = "а"_cp1251[0];
    for (int j = 0; j < 1000; ++j) keyFile << record;
    std::ofstream(folder / "obj" / "t.key.otv", std::ios::binary) << QuestionsAtTheEnd(bytes);
    key = QString::fromStdString((folder / "t.key").string());
  }
  return key;
}

void BM_WindowExamAnswer(benchmark::State& state) {
  testing::Window window(QStringLiteral("exam"));
  window.form.OpenTestFile(TestOf(state.range(0)));
  const auto start = [&window] { window.Start(QStringLiteral("1-1000")); };
  start();
  for (auto _ : state) {
    window.Answer(QChar(u'а'));
    window.form.repaint();
    if (!window.form.Button2->isVisible()) {
      state.PauseTiming();
      start();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WindowExamAnswer)->Arg(kSmallText)->Arg(kLargestText)->Unit(benchmark::kMicrosecond);

const std::string& LargestPiece() {
  static const std::string piece = QuestionsAtTheEnd(kLargestText);
  return piece;
}

// The question area shows a 64 MiB piece, as the window does it...
void BM_ShowPiece64MiB(benchmark::State& state) {
  testing::Window window(QStringLiteral("training"));
  for (auto _ : state) {
    window.form.SetText(TextBox::Memo1, LargestPiece());
    window.form.SetText(TextBox::Memo1, "");
  }
}
BENCHMARK(BM_ShowPiece64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// ...and the text area alone takes the same text, converted beforehand.
void BM_SetPlainText64MiB(benchmark::State& state) {
  testing::Window window(QStringLiteral("training"));
  const QString text = desktop::MemoTextFromBytes(LargestPiece()).text;
  for (auto _ : state) {
    window.form.Memo1->setPlainText(text);
    window.form.Memo1->setPlainText(QString());
  }
}
BENCHMARK(BM_SetPlainText64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// A piece of 60 MB whatever its line structure: one line of words, and
// 1.45 million short lines.
std::string SixtyMegabytes(std::string_view unit) {
  std::string piece;
  piece.reserve(60'000'000 + unit.size());
  while (piece.size() < 60'000'000) piece += unit;
  return piece;
}

// Shows the piece and paints the window; clearing it again is off the clock.
void MeasureShowing(benchmark::State& state, const std::string& piece) {
  testing::Window window(QStringLiteral("training"));
  for (auto _ : state) {
    window.form.SetText(TextBox::Memo1, piece);
    window.form.repaint();
    state.PauseTiming();
    window.form.SetText(TextBox::Memo1, "");
    state.ResumeTiming();
  }
}

void BM_ShowOneLine60MB(benchmark::State& state) { MeasureShowing(state, SixtyMegabytes("\xF1\xEB\xEE\xE2\xEE ")); }
BENCHMARK(BM_ShowOneLine60MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShowShortLines60MB(benchmark::State& state) {
  MeasureShowing(state, SixtyMegabytes("\xF1\xEB\xEE\xE2\xEE 12345678901234567890123456789012\r\n"));
}
BENCHMARK(BM_ShowShortLines60MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
