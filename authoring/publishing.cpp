// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/publishing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <utility>

#include "authoring/source_file.h"
#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/question_text_file.h"
#include "files/regular_file.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFileMode = 0640;     // the teacher writes, the group reads, students nothing
constexpr mode_t kFolderMode = 02755;  // students list the tests; new files take the group

Diagnostic ErrorIn(const fs::path& file, std::string message) { return {Severity::Error, file.string(), 0, message}; }

bool Keeps(const fs::path& place, unsigned group, mode_t mode) {
  struct stat status {};
  return ::stat(place.c_str(), &status) == 0 && status.st_gid == group && (status.st_mode & 07777) == mode;
}

std::optional<Diagnostic> MakeGroupFolder(const fs::path& folder, unsigned group, const std::string& groupName) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return ErrorIn(folder, "папка не создана: " + files::RussianErrorText(error.value()));
  if (::chown(folder.c_str(), static_cast<uid_t>(-1), group) != 0) {
    return ErrorIn(folder, "папке нельзя дать группу " + groupName + ": " + files::RussianErrorText(errno) +
                               " (учитель должен быть в этой группе: sudo adduser $USER " + groupName +
                               ", затем войти снова)");
  }
  if (::chmod(folder.c_str(), kFolderMode) != 0) {
    return ErrorIn(folder, "права папки не изменены: " + files::RussianErrorText(errno));
  }
  if (!Keeps(folder, group, kFolderMode)) {
    return ErrorIn(folder,
                   "папка не хранит группу и права (сетевая папка без прав доступа?): ученики смогли бы "
                   "прочитать тест");
  }
  return std::nullopt;
}

std::optional<Diagnostic> ProtectFile(const fs::path& file, unsigned group, mode_t mode) {
  if (::chown(file.c_str(), static_cast<uid_t>(-1), group) != 0 || ::chmod(file.c_str(), mode) != 0) {
    return ErrorIn(file, files::RussianErrorText(errno));
  }
  if (!Keeps(file, group, mode)) {
    return ErrorIn(file, "файл не хранит группу и права: ученики смогли бы прочитать тест");
  }
  return std::nullopt;
}

// The published file that would be its own input, named with the input.
std::optional<Diagnostic> PublishedOntoItself(std::initializer_list<std::pair<fs::path, fs::path>> inputsAndTargets) {
  for (const auto& [input, target] : inputsAndTargets) {
    std::error_code error;
    if (fs::equivalent(input, target, error)) {
      return ErrorIn(target, "это тот же файл, что и «" + files::PrintableText(input.string()) +
                                 "»: опубликуйте тест в другую папку");
    }
  }
  return std::nullopt;
}

}  // namespace

Published PublishTest(const fs::path& key, const fs::path& folder, unsigned group, const std::string& groupName,
                      unsigned keyMode) {
  const fs::path text = files::TextFileToRead(files::FolderOf(key), key);
  std::string keyBytes, textBytes;
  if (const int error = files::ReadWholeRegularFile(key, keyBytes); error != 0) {
    return {{}, ErrorIn(key, files::RussianErrorText(error))};
  }
  if (const int error = files::ReadWholeRegularFile(text, textBytes); error != 0) {
    return {{}, ErrorIn(text, files::RussianErrorText(error))};
  }
  const fs::path publishedKey = folder / key.filename();
  const fs::path publishedText = folder / files::TextFileToLoad(key.filename());
  // Refused before the folders are given the group: a test published onto
  // itself would leave its own folder changed for a save the writer refuses.
  if (auto onItself = PublishedOntoItself({{key, publishedKey}, {text, publishedText}})) return {{}, onItself};
  for (const fs::path& place : {folder, folder / "obj"}) {
    if (auto failure = MakeGroupFolder(place, group, groupName)) return {{}, std::move(failure)};
  }
  // Written with no reading by others from their first byte on: the
  // folder's group bit gives them the group, the writer's bound the modes
  // (not the process's mask, which the window's other threads share).
  const auto publishedKeyMode = static_cast<mode_t>(keyMode & 0770);
  const files::FileToWrite targets[] = {{publishedKey, keyBytes, {}, false, publishedKeyMode},
                                        {publishedText, textBytes, {}, false, kFileMode}};
  const fs::path inputs[] = {key, text};
  if (auto failure = WriteWhole(targets, inputs)) return {{}, std::move(failure)};
  if (auto refused = ProtectFile(publishedKey, group, publishedKeyMode)) return {{}, std::move(refused)};
  if (auto refused = ProtectFile(publishedText, group, kFileMode)) return {{}, std::move(refused)};
  return {publishedKey, std::nullopt};
}

}  // namespace quiz::authoring
