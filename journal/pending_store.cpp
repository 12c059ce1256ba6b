// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/pending_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "files/digest.h"
#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "journal/identity.h"
#include "journal/store_system.h"
#include "journal/writer_file.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;

// The folder as typed, made absolute and without "." or ".." or a trailing
// "/", so that one folder named two ways has one store. Nothing is looked
// up: the folder may be a share that hangs. Nothing when the digest failed.
std::optional<std::string> DestinationKey(const fs::path& destination) {
  fs::path absolute = AbsolutePath(destination).lexically_normal();
  if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
    absolute = absolute.parent_path();
  }
  const std::optional<std::string> digest = files::Sha256Hex({Utf8Of(absolute)});
  if (!digest) return std::nullopt;
  return digest->substr(0, 32);
}

// The store's folder, or none when it cannot be named (no folder of this
// computer's own, or no digest).
fs::path RootOf(const fs::path& localFolder, const fs::path& destination) {
  if (!localFolder.is_absolute()) return {};
  const std::optional<std::string> key = DestinationKey(destination);
  return key ? localFolder / "pending" / *key : fs::path();
}

// A record as Keep() writes it: one line, ended, that names its id.
bool IsWholeRecord(std::string_view bytes) {
  if (bytes.empty() || bytes.back() != '\n' || bytes.find('\n') != bytes.size() - 1) return false;
  return IdOf(bytes.substr(0, bytes.size() - 1)).has_value();
}

}  // namespace

fs::path NamePart(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

bool IsAbsolutePath(const fs::path& path) {
  const fs::path::string_type& text = path.native();
  const auto separator = [](fs::path::value_type c) { return c == '/' || c == fs::path::preferred_separator; };
  return path.is_absolute() || (text.size() > 2 && separator(text[0]) && separator(text[1]));
}

fs::path AbsolutePath(const fs::path& path) {
  if (IsAbsolutePath(path)) return path;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute;
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

PendingStore::PendingStore(const fs::path& localFolder, const fs::path& destination)
    : root_(RootOf(localFolder, destination)), localFolder_(localFolder), destination_(destination) {}

std::optional<std::string> PendingStore::Make() const {
  if (root_.empty() && !localFolder_.is_absolute()) {
    return std::string("не задана домашняя папка (") + kLocalFolderVariables +
           "): записи негде сохранить на этом компьютере";
  }
  if (root_.empty()) return "не вычислить имя папки для записей этого компьютера (SHA-256)";
  for (const fs::path& folder : {root_ / "tmp", New(), Delivering()}) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return files::RussianErrorText(error.value());
  }
  if (std::optional<std::string> problem = StoreProblem(root_)) {
    return *problem + ": записи этого компьютера там не хранятся";
  }
  return std::nullopt;
}

PendingStore::Kept PendingStore::Keep(std::string_view line) const {
  if (std::optional<std::string> failed = Make()) return {{}, *failed};
  // Held while the record is in tmp/, so that no sweep takes it for a leftover.
  const Lock keeping = TakeLock(KeepLock(), true, Wait::kYes, LockMode::kShared);
  if (!keeping.Held()) return {{}, files::RussianErrorText(keeping.error != 0 ? keeping.error : EBUSY)};
  // Named by the time it was kept, so that records are delivered in order.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%020lld.",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  const std::string name = stamp + NewRecordId();
  if (const int error = PlaceWhole(root_ / "tmp" / NamePart(name), New() / NamePart(name), line)) {
    return {{}, files::RussianErrorText(error)};
  }
  // The folder the store is for, once, for a person who opens it.
  std::error_code error;
  if (!fs::exists(root_ / "folder", error)) {
    // Only for a person who looks: the record is kept without it.
    static_cast<void>(
        PlaceWhole(root_ / "tmp" / NamePart(name + ".folder"), root_ / "folder", Utf8Of(destination_) + "\n"));
  }
  return {name, {}};
}

std::vector<std::string> PendingStore::Names(const fs::path& folder) const {
  std::vector<std::string> names;
  if (root_.empty()) return names;  // a store that has no folder holds nothing
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(Utf8Of(entry->path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<fs::path> PendingStore::Locate(const std::string& name) const {
  if (root_.empty()) return std::nullopt;
  std::error_code error;
  if (fs::exists(New() / NamePart(name), error)) return New() / NamePart(name);
  if (fs::exists(Damaged() / NamePart(name), error)) return Damaged() / NamePart(name);
  for (const std::string& writer : Names(Delivering())) {
    const fs::path at = Delivering() / NamePart(writer) / NamePart(name);
    if (fs::exists(at, error)) return at;
  }
  return std::nullopt;
}

std::size_t PendingStore::CountWaiting() const {
  std::size_t count = Names(New()).size();
  std::error_code error;
  for (const std::string& writer : Names(Delivering())) {
    if (fs::is_directory(Delivering() / NamePart(writer), error))
      count += Names(Delivering() / NamePart(writer)).size();
  }
  return count;
}

PendingStore::Swept PendingStore::SweepTmp() const {
  Swept swept;
  if (root_.empty()) return swept;
  const Lock keeping = TakeLock(KeepLock(), false, Wait::kNo);
  if (!keeping.Held()) return swept;
  const fs::path tmp = root_ / "tmp";
  for (const std::string& name : Names(tmp)) {
    std::string bytes;
    const bool read = files::ReadWholeRegularFile(tmp / NamePart(name), bytes) == 0;
    if (read && !name.ends_with(".folder") && IsWholeRecord(bytes) &&
        MoveEntry(tmp / NamePart(name), New() / NamePart(name))) {
      ++swept.kept;
    } else if (RemoveEntry(tmp / NamePart(name)) && !name.ends_with(".folder")) {
      ++swept.torn;
    }
  }
  if (swept.kept > 0) SyncFolder(New());
  if (swept.torn > 0) {
    std::string before;
    std::size_t total = swept.torn;
    if (files::ReadWholeRegularFile(root_ / "torn", before) == 0) total += std::strtoull(before.c_str(), nullptr, 10);
    static_cast<void>(PlaceWhole(tmp / "torn.new", root_ / "torn", std::to_string(total) + "\n"));
  }
  return swept;
}

}  // namespace quiz::journal
