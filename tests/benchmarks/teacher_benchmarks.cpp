// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's window on the offscreen platform: a key typed into a
// 10,000-question source while checks run, from the key to its repaint,
// beside the same key into a bare text editor holding the same text; and
// 100,000 runs opened on the results page, beside the report's own reading
// of the same journal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "authoring/open_source.h"
#include "authoring/source_file.h"
#include "journal/identity.h"
#include "journal/journal_reader.h"
#include "journal/run_record.h"
#include "teacher/results_page.h"
#include "teacher/teacher_window.h"
#include "tests/journal/sample_exam.h"

namespace {

namespace fs = std::filesystem;
using namespace quiz;

// Answers at once, so that no modal dialog can stop a benchmark that nobody is watching: a choice
// of file or folder gives none, and a confirmation gives yes.
class NoDialogs : public teacher::TeacherDialogs {
 public:
  std::optional<QString> ChooseFile(const teacher::FileQuestion&) override { return std::nullopt; }
  std::optional<QString> ChooseFolder(const QString&, const QString&) override { return std::nullopt; }
  void ShowError(const QString&, const QString&) override {}
  void ShowMessage(const QString&, const QString&) override {}
  bool Confirm(const QString&, const QString&) override { return true; }
};

// The process id keeps two runs at the same time out of each other's files. main removes the
// parent folder by building the same name again, so the two must change together.
fs::path Scratch(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("quiz-teacher-bench-" + std::to_string(::getpid())) / name;
  fs::create_directories(folder);
  return folder;
}

std::string Source(int questions) {
  std::string text;
  for (int n = 1; n <= questions; ++n) {
    text +=
        "Вопрос номер " + std::to_string(n) + ": какая река самая длинная в Европе? {~Дунай =Волга ~Днепр ~Рейн}\n\n";
  }
  return text;
}

// Click sends the press and the release straight to the widget, without the event queue. The
// editor inserts the text given, "ы", whatever the key code says.
void TypeKey(QWidget* editor) {
  QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_A, QStringLiteral("ы"), Qt::NoModifier);
}

// A bare editor laid out as the window's, on screen.
void ShowBare(QPlainTextEdit& editor) {
  editor.resize(660, 700);
  editor.setLineWrapMode(QPlainTextEdit::NoWrap);
  editor.show();
  (void)QTest::qWaitForWindowExposed(&editor);
}

// Each key to its repaint, and the turn after it, where the window's pause
// before a check, set to nothing, starts the check.
void KeysToPaint(benchmark::State& state, QPlainTextEdit& editor) {
  for (auto _ : state) {
    TypeKey(&editor);
    editor.viewport()->repaint();
    QCoreApplication::processEvents();
  }
}

void BM_TeacherKeyToPaintWhileChecking(benchmark::State& state) {
  const fs::path source = Scratch("typing") / "big.gift";
  std::ofstream(source, std::ios::binary) << Source(10'000);
  NoDialogs dialogs;
  teacher::TeacherWindow window(dialogs, [](const QString&, const QStringList&) { return true; });
  window.SetCheckPause(0);  // a check starts at every key, so that checks always run
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  window.OpenFile(QString::fromStdString(source.string()));
  window.sourceText->setFocus();
  window.sourceText->moveCursor(QTextCursor::End);
  KeysToPaint(state, *window.sourceText);
  window.FinishChecks();
  state.counters["checks"] = window.ChecksApplied();
}
BENCHMARK(BM_TeacherKeyToPaintWhileChecking)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_BareEditorKeyToPaint(benchmark::State& state) {
  QPlainTextEdit editor;
  ShowBare(editor);
  editor.setPlainText(QString::fromStdString(Source(10'000)));
  editor.moveCursor(QTextCursor::End);
  KeysToPaint(state, editor);
}
BENCHMARK(BM_BareEditorKeyToPaint)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The largest source the readers take: GIFT just under 256 MiB, the
// questions of Source() over and over.
const fs::path& LargestSource() {
  static const fs::path file = [] {
    const fs::path made = Scratch("largest") / "largest.gift";
    const std::string questions = Source(1'000);
    constexpr std::size_t kUnder = (std::size_t{256} << 20) - 1;
    std::ofstream out(made, std::ios::binary);
    for (std::size_t written = 0; written + questions.size() <= kUnder; written += questions.size()) out << questions;
    return made;
  }();
  return file;
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The longest the event loop went without a turn while `work` ran, in ms:
// a timer of no interval fires at every turn.
template <typename Work>
double LongestTurn(Work work) {
  QElapsedTimer sinceLast;
  qint64 longest = 0;
  QTimer turns;
  QObject::connect(&turns, &QTimer::timeout, [&] { longest = std::max(longest, sinceLast.restart()); });
  turns.start(0);
  sinceLast.start();
  work();
  longest = std::max(longest, sinceLast.elapsed());
  return static_cast<double>(longest);
}

// Ctrl+End and Ctrl+Home in a text, each to its repaint, line numbers and
// all, and Page Down from the top: the mean ms of one key.
double KeysThrough(QPlainTextEdit& editor) {
  editor.setFocus();
  constexpr int kRounds = 20;
  QElapsedTimer timer;
  timer.start();
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_End, Qt::ControlModifier}, std::pair{Qt::Key_Home, Qt::ControlModifier},
          std::pair{Qt::Key_PageDown, Qt::NoModifier}}) {
      QTest::keyClick(&editor, key, modifiers);
      editor.repaint();
    }
  }
  return static_cast<double>(timer.nsecsElapsed()) / 1e6 / (3 * kRounds);
}

// The window on screen, with a check that does nothing: the check runs
// off the window's thread and is not measured here.
struct QuietWindow {
  QuietWindow() {
    window.SetChecker([](std::string, const fs::path&, const fs::path&) { return teacher::CheckResult{}; });
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
  }
  void Open(const fs::path& source) {
    window.OpenFile(QString::fromStdString(source.string()));
    window.FinishOpening();
  }
  NoDialogs dialogs;
  teacher::TeacherWindow window{dialogs, [](const QString&, const QStringList&) { return true; }};
};

// The window opening `source`.
void ShowInTheWindow(benchmark::State& state, const fs::path& source) {
  QuietWindow quiet;
  teacher::TeacherWindow& window = quiet.window;
  double longest = 0;
  for (auto _ : state) {
    longest = LongestTurn([&] {
      quiet.Open(source);
      window.sourceText->viewport()->repaint();
    });
  }
  state.counters["longest_turn_ms"] = longest;
  state.counters["lines"] = window.sourceText->blockCount();
  state.counters["key_ms"] = KeysThrough(*window.sourceText);
}

void BM_TeacherShowsTheLargestSource(benchmark::State& state) { ShowInTheWindow(state, LargestSource()); }
BENCHMARK(BM_TeacherShowsTheLargestSource)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same questions on one line, as a file without line ends would be.
void BM_TeacherShowsTheLargestSourceOnOneLine(benchmark::State& state) {
  static const fs::path file = [] {
    std::string text = ReadWhole(LargestSource());
    std::ranges::replace(text, '\n', ' ');
    const fs::path made = Scratch("one-line") / "one-line.gift";
    std::ofstream(made, std::ios::binary) << text;
    return made;
  }();
  ShowInTheWindow(state, file);
}
BENCHMARK(BM_TeacherShowsTheLargestSourceOnOneLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareEditorShowsTheLargestSource(benchmark::State& state) {
  const std::string bytes = ReadWhole(LargestSource());
  QPlainTextEdit editor;
  ShowBare(editor);
  for (auto _ : state) {
    editor.setPlainText(QString::fromStdString(bytes));
    editor.viewport()->repaint();
  }
  state.counters["lines"] = editor.blockCount();
  state.counters["key_ms"] = KeysThrough(editor);
}
BENCHMARK(BM_BareEditorShowsTheLargestSource)->Unit(benchmark::kMillisecond)->Iterations(1);

// A source of the most characters the window lets a teacher edit.
const std::string& LargestEditableText() {
  static const std::string text = [] {
    const std::string questions = Source(1'000);
    const auto length = [](const std::string& utf8) { return QString::fromStdString(utf8).size(); };
    const qsizetype each = length(questions);
    std::string made;
    for (qsizetype shown = 0; shown + each <= teacher::TeacherWindow::kLargestEditable; shown += each)
      made += questions;
    return made;
  }();
  return text;
}

// A key into that source, and the check it starts at once, to the
// window's next turn: the document copied for the check is the cost.
void BM_TeacherKeyAtTheLargestEditable(benchmark::State& state) {
  const fs::path source = Scratch("editable") / "editable.gift";
  std::ofstream(source, std::ios::binary) << LargestEditableText();
  QuietWindow quiet;
  teacher::TeacherWindow& window = quiet.window;
  window.SetCheckPause(0);
  quiet.Open(source);
  window.sourceText->setFocus();
  KeysToPaint(state, *window.sourceText);
  window.FinishChecks();
  state.counters["read_only"] = window.sourceText->isReadOnly();
}
BENCHMARK(BM_TeacherKeyAtTheLargestEditable)->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_BareEditorKeyAtTheLargestEditable(benchmark::State& state) {
  QPlainTextEdit editor;
  ShowBare(editor);
  editor.setPlainText(QString::fromStdString(LargestEditableText()));
  KeysToPaint(state, editor);
}
BENCHMARK(BM_BareEditorKeyAtTheLargestEditable)->Unit(benchmark::kMicrosecond)->Iterations(30);

// "Сохранить тест" on that source, which makes its test from the text as it
// is: the longest the window went without a turn, beside the same make
// called alone.
void BM_TeacherSaveTestAtTheLargestEditable(benchmark::State& state) {
  const fs::path source = Scratch("saving") / "editable.gift";
  std::ofstream(source, std::ios::binary) << LargestEditableText();
  QuietWindow quiet;
  quiet.Open(source);
  teacher::TeacherWindow& window = quiet.window;
  double longest = 0;
  for (auto _ : state) longest = LongestTurn([&] { window.SaveTest(); });
  state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_TeacherSaveTestAtTheLargestEditable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MakeOfTheLargestEditable(benchmark::State& state) {
  const fs::path source = Scratch("making") / "editable.gift";
  for (auto _ : state) {
    authoring::QuestionsRead read =
        authoring::QuestionsToMake(authoring::SourceKind::TextSource, source, LargestEditableText());
    benchmark::DoNotOptimize(authoring::MakeTest(std::move(read), authoring::KeyPathBeside(source), source));
  }
}
BENCHMARK(BM_MakeOfTheLargestEditable)->Unit(benchmark::kMillisecond)->Iterations(3);

// A source of 10,000 questions without a right answer, one remark each:
// the longest turn from opening it to its remarks shown.
void BM_TeacherShowsTenThousandRemarks(benchmark::State& state) {
  const fs::path source = Scratch("remarks") / "remarks.gift";
  {
    std::ofstream out(source, std::ios::binary);
    for (int n = 1; n <= 10'000; ++n) out << "Вопрос " << n << "? {~да ~нет}\n\n";
  }
  NoDialogs dialogs;
  teacher::TeacherWindow window(dialogs, [](const QString&, const QStringList&) { return true; });
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  double longest = 0;
  for (auto _ : state) {
    const int applied = window.ChecksApplied();
    longest = LongestTurn([&] {
      window.OpenFile(QString::fromStdString(source.string()));
      // Not FinishChecks, which waits for the check on the window's thread.
      while (window.ChecksApplied() == applied) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      window.problemsView->viewport()->repaint();
    });
  }
  state.counters["longest_turn_ms"] = longest;
  state.counters["remarks"] = window.problemsView->model()->rowCount();
}
BENCHMARK(BM_TeacherShowsTenThousandRemarks)->Unit(benchmark::kMillisecond)->Iterations(1);

// Written once, at the first call, and shared by both benchmarks of the results: 20 files of 5,000
// lines make 100,000 runs. Both call it before their loops, so the writing is never timed.
const fs::path& HundredThousandRuns() {
  static const fs::path folder = [] {
    const fs::path made = Scratch("journal");
    for (int pc = 0; pc < 20; ++pc) {
      journal::RunRecord record = testing::SampleExam("pc" + std::to_string(pc));
      std::ofstream file(made / (record.host + "-u-w1.jsonl"), std::ios::binary);
      for (int n = 0; n < 5'000; ++n) {
        // One record is reused for a whole file, so each line needs an id of its own. The
        // students' names differ within a file but repeat in all 20.
        record.id = journal::NewRecordId();
        record.student = "Ученик " + std::to_string(n);
        file << journal::ToJsonLine(record) << '\n';
      }
    }
    return made;
  }();
  return folder;
}

// One page serves all three iterations, so from the second on the folder is opened over a page
// that has already shown it.
void BM_TeacherOpen100000Runs(benchmark::State& state) {
  const fs::path& folder = HundredThousandRuns();
  NoDialogs dialogs;
  teacher::ResultsPage page(dialogs);
  page.resize(1100, 760);
  page.show();
  (void)QTest::qWaitForWindowExposed(&page);
  for (auto _ : state) {
    page.OpenFolder(QString::fromStdString(folder.string()));
    // Inside the loop, so that the time covers the reading and not just the request for it.
    page.FinishReading();
    page.runsView->viewport()->repaint();
  }
  state.counters["runs"] = page.runs->rowCount();
}
BENCHMARK(BM_TeacherOpen100000Runs)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same folder read with no page or painting, so the difference from the benchmark above is the
// window's share.
void BM_ReportReads100000Runs(benchmark::State& state) {
  const fs::path paths[] = {HundredThousandRuns()};
  std::size_t runs = 0;
  for (auto _ : state) runs = journal::ReadJournals(paths).records.size();
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_ReportReads100000Runs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform when QApplication is constructed, so this must come first; the
  // benchmarks make widgets, so the application must exist before they run.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, remove_all reports a failed removal there instead of throwing, so clean-up
  // cannot fail a finished run.
  std::error_code ignored;
  fs::remove_all(fs::temp_directory_path() / ("quiz-teacher-bench-" + std::to_string(::getpid())), ignored);
  return 0;
}
