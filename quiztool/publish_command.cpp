// SPDX-License-Identifier: GPL-3.0-or-later
// publish: a test copied into a class's folder so that only the keeper can
// read it; and what check says of who may read a test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "authoring/source_file.h"
#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/question_text_file.h"
#include "files/regular_file.h"
#include "keeper/protected_test.h"
#include "quiztool/commands.h"

namespace quiz::tool {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFileMode = 0640;     // the teacher writes, the group reads, students nothing
constexpr mode_t kFolderMode = 02755;  // students list the tests; new files take the group

std::string Named(const fs::path& file) { return files::PrintableText(file.string()); }

int Refuse(std::ostream& err, const fs::path& file, const std::string& message) {
  err << Named(file) << ": " << message << '\n';
  return 1;
}

// Gives the folder the lab's group and the modes; the reason when it cannot
// or when the folder does not keep them (a share mounted without modes).
std::optional<std::string> MakeGroupFolder(const fs::path& folder, unsigned group) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "папка не создана: " + files::RussianErrorText(error.value());
  if (::chown(folder.c_str(), static_cast<uid_t>(-1), group) != 0) {
    return "папке нельзя дать группу " QUIZ_KEEPER_GROUP ": " + files::RussianErrorText(errno) +
           " (учитель должен быть в этой группе: sudo adduser $USER " QUIZ_KEEPER_GROUP ", затем войти снова)";
  }
  if (::chmod(folder.c_str(), kFolderMode) != 0) return "права папки не изменены: " + files::RussianErrorText(errno);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || status.st_gid != group || (status.st_mode & 07777) != kFolderMode) {
    return "папка не хранит группу и права (сетевая папка без прав доступа?): ученики смогли бы прочитать тест";
  }
  return std::nullopt;
}

std::optional<std::string> ProtectFile(const fs::path& file, unsigned group) {
  struct stat status {};
  if (::chown(file.c_str(), static_cast<uid_t>(-1), group) != 0 || ::chmod(file.c_str(), kFileMode) != 0 ||
      ::stat(file.c_str(), &status) != 0) {
    return Named(file) + ": " + files::RussianErrorText(errno);
  }
  if (status.st_gid != group || (status.st_mode & 07777) != kFileMode) {
    return Named(file) + ": файл не хранит группу и права: ученики смогли бы прочитать тест";
  }
  return std::nullopt;
}

}  // namespace

int Publish(const fs::path& key, const fs::path& folder, std::ostream& out, std::ostream& err) {
  const std::optional<unsigned> group = keeper::LabGroup();
  if (!group) {
    return Refuse(err, folder, "нет группы " QUIZ_KEEPER_GROUP ": её создаёт пакет training-exam, установите его");
  }
  std::ostringstream checked;  // its problems go to err; the verdict is publish's own
  if (Check(key, checked, err) != 0) return Refuse(err, key, "тест не опубликован: сначала исправьте ошибки");
  const fs::path text = files::TextFileToRead(files::FolderOf(key), key);
  std::string keyBytes, textBytes;
  if (const int error = files::ReadWholeRegularFile(key, keyBytes); error != 0) {
    return Refuse(err, key, files::RussianErrorText(error));
  }
  if (const int error = files::ReadWholeRegularFile(text, textBytes); error != 0) {
    return Refuse(err, text, files::RussianErrorText(error));
  }
  for (const fs::path& place : {folder, folder / "obj"}) {
    if (const auto reason = MakeGroupFolder(place, *group)) return Refuse(err, place, *reason);
  }
  const fs::path publishedKey = folder / key.filename();
  const fs::path publishedText = folder / files::TextFileToLoad(key.filename());
  // Written with no reading by others from their first byte on: the
  // folder's group bit gives them the group, the mask the modes.
  const mode_t mask = ::umask(027);
  const files::FileToWrite targets[] = {{publishedKey, keyBytes, {}, false}, {publishedText, textBytes, {}, false}};
  const fs::path inputs[] = {key, text};
  const std::optional<authoring::Diagnostic> failure = authoring::WriteWhole(targets, inputs);
  ::umask(mask);
  if (failure) {
    Print({&*failure, 1}, err);
    return 1;
  }
  for (const fs::path& file : {publishedKey, publishedText}) {
    if (const auto reason = ProtectFile(file, *group)) return Refuse(err, folder, *reason);
  }
  out << Named(publishedKey) << ": опубликован для группы " QUIZ_KEEPER_GROUP ", ученики его не прочитают\n";
  return 0;
}

std::string WhoMayRead(const fs::path& key) {
  const std::optional<unsigned> group = keeper::LabGroup();
  const fs::path text = files::TextFileToRead(files::FolderOf(key), key);
  bool couldRead = !group;
  for (const fs::path& file : {key, text}) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !group ||
        keeper::StudentsCouldRead(status.st_gid, status.st_mode, *group)) {
      couldRead = true;
    }
  }
  return couldRead ? "ученики могут прочитать ключ теста (закрыть его от них: quiztool publish КЛЮЧ ПАПКА)"
                   : "ключ и текст читает только группа " QUIZ_KEEPER_GROUP ": ученики их не прочитают";
}

}  // namespace quiz::tool
