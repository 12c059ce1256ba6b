// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/run_journal.h"

#include "desktop/text_codec.h"
#include "journal/identity.h"

namespace quiz::window {

using desktop::TextFromPath;

namespace {

journal::RunObserver::Clock::time_point Now() { return journal::RunObserver::Clock::now(); }

}  // namespace

RunJournal::RunJournal(Dialogs& dialogs, QString title, Variant variant)
    : dialogs_(dialogs), title_(std::move(title)), variant_(variant) {}

void RunJournal::Keep(const JournalSettings& settings) {
  settings_ = settings;
  // Outcomes arrive on the writing thread; the window hears of them on its own.
  writer_ = std::make_unique<journal::BackgroundJournal>(
      [this](const journal::RunRecord&, const journal::Appended& appended) {
        QMetaObject::invokeMethod(
            this, [this, appended] { Report(appended); }, Qt::QueuedConnection);
      });
}

bool RunJournal::WaitUntilWritten(std::chrono::milliseconds most) {
  return !writer_ || writer_->WaitUntilWritten(most);
}

void RunJournal::Loaded(const std::filesystem::path& keyPath, const std::filesystem::path& textPath) {
  LetGoOfRun();  // the old test's run, abandoned by the load
  std::error_code error;
  // As UTF-8: the bytes as they are on Linux, and on Windows every Unicode
  // name, where string() would keep only what the ANSI code page can say.
  const std::u8string path = std::filesystem::absolute(keyPath, error).u8string();
  testPath_.assign(reinterpret_cast<const char*>(path.data()), path.size());
  testId_ = std::async(std::launch::async,
                       [keyPath, textPath] { return journal::TestIdOfFiles(keyPath, textPath).value_or(""); });
}

void RunJournal::Started(const QuizState& state, bool started) {
  LetGoOfRun();  // abandoned by the new start
  if (!started) return;
  AskName();
  observer_.Started(state, variant_, Now());
}

void RunJournal::Answered(const AnswerOutcome& outcome) {
  observer_.Answered(outcome, Now());
  if (outcome.ended) Record();
}

void RunJournal::Closing() {
  LetGoOfRun();
  // Kept on this computer is enough: the delivery goes on in a process of
  // its own, and a share that hangs must not hold the window open; what is
  // not kept by then goes with the window.
  if (writer_) static_cast<void>(writer_->WaitUntilKept(std::chrono::seconds(5)));
}

void RunJournal::LetGoOfRun() {
  if (observer_.HasAnswers()) {
    Record();
  } else {
    observer_.TakeRecord(Now());
  }
}

std::optional<std::string> RunJournal::NameForKeptRun() {
  LetGoOfRun();  // a run of an earlier test of this window's own
  student_.reset();
  AskName();
  if (!student_) return std::nullopt;
  return student_->toStdString();
}

void RunJournal::AskName() {
  if (!settings_ || !settings_->askName) return;
  // At every run: the next student at this window is not recorded under the
  // name of the one before, and the same student keeps it with Enter.
  student_ = dialogs_.AskName(title_, lastName_);
  if (student_ && student_->isEmpty()) student_.reset();
  if (student_) lastName_ = *student_;
}

void RunJournal::Record() {
  std::optional<journal::RunRecord> record = observer_.TakeRecord(Now());
  if (!settings_ || !writer_ || !record) return;
  record->id = journal::NewRecordId();
  record->time = journal::LocalIsoTime(std::chrono::system_clock::now());
  if (student_) record->student = student_->toStdString();
  record->user = journal::LoginName();
  record->host = journal::HostName();
  record->test = testPath_;
  record->testId = testId_.valid() ? testId_.get() : std::string();
  record->version = settings_->version;
  const std::filesystem::path local = journal::LocalJournalFolder();
  journal::JournalPlace place{settings_->sharedFolder.value_or(local), local, record->host, record->user,
                              !settings_->sharedFolder};
  writer_->Append(std::move(place), std::move(*record));
}

void RunJournal::Report(const journal::Appended& appended) {
  if (appended.toJournal || !settings_) return;
  const QString folder = TextFromPath(settings_->sharedFolder.value_or(journal::LocalJournalFolder()));
  // UTF-8 on both systems (Qt takes the local 8 bits for UTF-8 on Linux anyway).
  const QString reason = QString::fromUtf8(appended.reason.c_str());
  dialogs_.ShowError(
      title_,
      appended.kept
          ? QStringLiteral("Результат не записан в журнал %1: %2; он сохранён на этом "
                           "компьютере и будет дописан позже")
                .arg(folder, reason)
          : QStringLiteral("Результат не записан ни в журнал %1, ни на этом компьютере: %2").arg(folder, reason));
}

}  // namespace quiz::window
