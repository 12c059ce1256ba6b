// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/kept_test.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <stdexcept>

namespace quiz::window {

std::optional<unsigned> InstalledKeeperGroup() {
  struct stat program {};
  if (::stat(QUIZ_KEEPER_PROGRAM, &program) != 0 || !S_ISREG(program.st_mode)) return std::nullopt;
  const struct group* group = ::getgrnam(QUIZ_KEEPER_GROUP);
  if (group == nullptr || program.st_uid != 0 || program.st_gid != group->gr_gid || (program.st_mode & S_ISGID) == 0) {
    return std::nullopt;
  }
  return group->gr_gid;
}

bool IsKeptTest(const std::filesystem::path& key, unsigned group) {
  struct stat status {};
  return ::stat(key.c_str(), &status) == 0 && status.st_gid == group && !StudentCanRead(key);
}

bool StudentCanRead(const std::filesystem::path& key) { return ::access(key.c_str(), R_OK) == 0; }

bool ProtectedOnly(const std::filesystem::path& labSettings) {
  const QSettings lab(QString::fromStdString(labSettings.string()), QSettings::IniFormat);
  return lab.value(QStringLiteral("exam/protected-only"), false).toBool();
}

std::string ReadableTestRefusal() {
  return "Этот тест могут прочитать ученики, а экзамен в этом классе принимает только защищённые тесты. "
         "Учителю: опубликуйте тест для класса командой quiztool publish ТЕСТ.key ПАПКА и откройте его из этой "
         "папки";
}

bool KeptTest::Load(const std::filesystem::path& keyPath, Variant variant, QuizView& view, StringTable& log) {
  const std::optional<unsigned> group = InstalledKeeperGroup();
  if (!group || !IsKeptTest(keyPath, *group)) {
    if (variant == Variant::Exam && StudentCanRead(keyPath) && ProtectedOnly(labSettings_)) {
      throw std::runtime_error(ReadableTestRefusal());
    }
    return false;
  }
  // A keeper holds one test: the next test gets a keeper of its own, and
  // the one before goes only once this one has loaded.
  std::unique_ptr<keeper::KeeperClient> next = keeper::KeeperClient::Start(QUIZ_KEEPER_PROGRAM, variant);
  next->Load(std::filesystem::absolute(keyPath), view, log);
  client_ = std::move(next);
  return true;
}

bool KeptTest::StartRun(std::string_view numbers, QuizView& view, StringTable& log,
                        const std::function<std::optional<std::string>()>& name) {
  const bool started = client_->StartRun(numbers, view, log);
  if (started) client_->Name(name());
  return started;
}

void KeptTest::NextAnswer(int chosen, QuizView& view, StringTable& log) { client_->NextAnswer(chosen, view, log); }

}  // namespace quiz::window
