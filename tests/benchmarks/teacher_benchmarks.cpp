// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's window on the offscreen platform: a key typed into a
// 10,000-question source while checks run, from the key to its repaint,
// beside the same key into a bare text editor holding the same text; and
// 100,000 runs opened on the results page, beside the report's own reading
// of the same journal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QtTest>
#include <filesystem>
#include <fstream>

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

// Writing the source, opening the window and loading the file stay outside the loop, so an
// iteration is one key, its repaint and the events then waiting.
void BM_TeacherKeyToPaintWhileChecking(benchmark::State& state) {
  const fs::path source = Scratch("typing") / "big.gift";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the window opens it.
  std::ofstream(source, std::ios::binary) << Source(10'000);
  NoDialogs dialogs;
  teacher::TeacherWindow window(dialogs, [](const QString&, const QStringList&) { return true; });
  window.SetCheckPause(0);  // a check starts at every key, so that checks always run
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  window.OpenFile(QString::fromStdString(source.string()));
  window.sourceText->setFocus();
  window.sourceText->moveCursor(QTextCursor::End);
  for (auto _ : state) {
    TypeKey(window.sourceText);
    // repaint() paints before it returns, where update() would only queue the painting, so the
    // paint falls inside the measured iteration.
    window.sourceText->viewport()->repaint();
    QCoreApplication::processEvents();  // the pause's timer starts the next check
  }
  // Outside the loop, so that its time is not counted, and before the counter is read.
  window.FinishChecks();
  state.counters["checks"] = window.ChecksApplied();
}
// The count is fixed at 300, here and for the bare editor, so that both texts grow by the same
// number of letters.
BENCHMARK(BM_TeacherKeyToPaintWhileChecking)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The baseline: the same 10,000 questions, key, repaint and event processing, with no teacher's
// window around the editor.
void BM_BareEditorKeyToPaint(benchmark::State& state) {
  QPlainTextEdit editor;
  editor.resize(660, 700);
  editor.setLineWrapMode(QPlainTextEdit::NoWrap);
  editor.show();
  (void)QTest::qWaitForWindowExposed(&editor);
  editor.setPlainText(QString::fromStdString(Source(10'000)));
  editor.moveCursor(QTextCursor::End);
  for (auto _ : state) {
    TypeKey(&editor);
    editor.viewport()->repaint();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_BareEditorKeyToPaint)->Unit(benchmark::kMicrosecond)->Iterations(300);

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
