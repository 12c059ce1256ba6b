// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of journal/writer_file.h that are the same on every system:
// the notes kept beside a writer's lock, how a writer's file is judged,
// and how its lines are read.
#include "journal/writer_file.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "files/file_errors.h"
#include "journal/store_system.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;

// A note of this computer's store, written whole or not at all.
[[nodiscard]] bool KeepNote(const fs::path& path, const std::string& text) {
  // The temporary name is built from native strings, so appending ".new" works whether the
  // system's paths are narrow or wide.
  return PlaceWhole(fs::path(path.native() + fs::path(".new").native()), path, text, true) == 0;
}

}  // namespace

// Returns nullptr when the file may be taken as the writer's. The checks run in order: type and
// link count are judged even without a record, while owner and size need one to compare with.
const char* OddFile(const FileLook& look, const LeftAs& left, bool cutShort) {
  if (!look.regular) return "на месте файла журнала не обычный файл";
  // A second name is a hard link another may have made to a file of theirs.
  if (look.links > 1) return "у файла журнала есть другие имена (жёсткие ссылки)";
  if (!left.known) return nullptr;
  // A known size of 0 means nothing was noted as written, so even an empty file here is refused,
  // unless a cut-short delivery could have made it.
  if (left.size == 0 && !cutShort) return "на месте файла журнала, который этот писатель ещё не создавал, стоит файл";
  if (look.owner != left.owner) return "файл журнала этого писателя заменён файлом другого владельца";
  // A delivery cut short may have written more than it noted.
  if (cutShort ? look.size < left.size : look.size != left.size) return "файл журнала этого писателя изменён не им";
  return nullptr;
}

// Parses what KeepLeftAs wrote: "120 1000" gives size 120 and owner 1000. An unreadable or
// malformed note yields known == false, which OddFile takes as nothing to compare with.
LeftAs ReadLeftAs(const fs::path& path) {
  std::string text;
  if (files::ReadWholeRegularFile(path, text) != 0) return {};
  LeftAs left;
  const char* end = text.data() + text.size();
  const std::from_chars_result size = std::from_chars(text.data(), end, left.size);
  // The end is tested before the separator is read, since a note of digits alone leaves ptr one
  // past the text.
  if (size.ec != std::errc() || size.ptr == end || *size.ptr != ' ') return {};
  if (std::from_chars(size.ptr + 1, end, left.owner).ec != std::errc()) return {};
  left.known = true;
  return left;
}

bool KeepLeftAs(const fs::path& path, const LeftAs& left) {
  return KeepNote(path, std::to_string(left.size) + " " + std::to_string(left.owner) + "\n");
}

bool KeepMadeOn(const fs::path& path, const std::vector<std::string>& marks) {
  std::string text;
  for (const std::string& mark : marks) text += mark + "\n";
  return KeepNote(path, text);
}

bool MadeOn(const fs::path& path, const std::vector<std::string>& marks) {
  std::string text;
  if (files::ReadWholeRegularFile(path, text) != 0) return false;
  // Only text closed by a line end is compared, and as a whole line, so a mark that is merely the
  // beginning of another does not match.
  for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (std::find(marks.begin(), marks.end(), std::string_view(text).substr(start, end - start)) != marks.end()) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> OpenedJournal::Failure() const {
  // An opening may set both fields, as a missing file that was written before does; the more
  // telling reason wins over the errno text.
  if (odd != nullptr) return std::string(odd);
  if (error != 0) return files::RussianErrorText(error);
  return std::nullopt;
}

std::optional<std::string> IdOf(std::string_view line) {
  // With exceptions off, a broken line parses to a discarded value, which is no object and so
  // gives no id.
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

std::optional<std::string> ReadWriterFile(const files::FileDescriptor& file, FileState& state) {
  std::uint64_t size = 0, owner = 0;
  if (const int error = SizeAndOwner(file, size, owner)) return files::RussianErrorText(error);
  std::string bytes;
  if (const int error = files::ReadUpTo(file, bytes, static_cast<std::size_t>(size), std::string::npos)) {
    return files::RussianErrorText(error);
  }
  const std::size_t lastEnd = bytes.rfind('\n');
  // Everything up to the last line end is whole: with 30 bytes and the last '\n' at 19, whole is
  // 20 and 10 bytes are torn. Without any line end the entire file is torn.
  const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  for (std::size_t start = 0; start < whole;) {
    const std::size_t end = bytes.find('\n', start);
    if (std::optional<std::string> id = IdOf(std::string_view(bytes).substr(start, end - start))) {
      state.ids.insert(std::move(*id));
    }
    start = end + 1;
  }
  state.end = bytes.size();
  if (whole < bytes.size()) {
    if (CutFile(file, whole)) {
      state.end = whole;
      state.changed = true;
    } else {
      // The torn bytes stay and end remains behind them, so WriteAndSync puts a line end first and
      // they cannot merge with the next record.
      state.needsLineEnd = true;
    }
  }
  return std::nullopt;
}

std::optional<std::string> WriteAndSync(const files::FileDescriptor& file, const FileState& state, std::string lines,
                                        LeftAs& left) {
  // After a cut with no lines to add, the write below has nothing to do but the sync still runs.
  if (lines.empty() && !state.changed && !state.needsLineEnd) return std::nullopt;
  if (state.needsLineEnd) lines.insert(lines.begin(), '\n');
  if (const int error = WriteFileAt(file, lines, state.end)) return files::RussianErrorText(error);
  if (const int error = SyncFile(file)) return files::RussianErrorText(error);
  left.known = true;
  // Measured after the write, so that the next OddFile compares against the file with these lines
  // in it.
  if (const int error = SizeAndOwner(file, left.size, left.owner)) return files::RussianErrorText(error);
  return std::nullopt;
}

}  // namespace quiz::journal
