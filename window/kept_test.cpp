// SPDX-License-Identifier: GPL-3.0-or-later
// What a kept test is and how it is run, the same on every system; the
// system's side of it in kept_test_posix.cpp and kept_test_windows.cpp.
#include "window/kept_test.h"

#include <QSettings>
#include <stdexcept>

#include "desktop/text_codec.h"

namespace quiz::window {

bool ProtectedOnly(const std::filesystem::path& labSettings) {
  const QSettings lab(desktop::TextFromPath(labSettings), QSettings::IniFormat);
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
