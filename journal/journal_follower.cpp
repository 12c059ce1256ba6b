// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_follower.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <system_error>

#include "journal/journal_part.h"
#include "journal/journal_walk.h"
#include "journal/run_record.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;

// What tells an exact copy from another record under the same id, without
// writing the record out again: every field a run sets, mixed.
std::size_t Fingerprint(const RunRecord& record) {
  std::size_t mixed = 0;
  const auto mix = [&mixed](std::size_t value) {
    mixed ^= value + 0x9e3779b97f4a7c15ULL + (mixed << 6) + (mixed >> 2);
  };
  const std::hash<std::string_view> text;
  for (const std::string* field :
       {&record.time, &record.program, &record.user, &record.host, &record.test, &record.testId, &record.version}) {
    mix(text(*field));
  }
  mix(text(record.student.value_or("\x01")));
  for (const std::int32_t number : record.questions) mix(static_cast<std::size_t>(number));
  for (const std::string& answer : record.answers) mix(text(answer));
  for (const bool right : record.right) mix(right ? 1 : 2);
  if (record.attempts) {
    for (const std::int32_t tries : *record.attempts) mix(static_cast<std::size_t>(tries) + 7);
  }
  mix(static_cast<std::size_t>(record.rightCount));
  mix(static_cast<std::size_t>(record.asked));
  mix(std::hash<double>{}(record.score.value_or(-1)));
  mix(static_cast<std::size_t>(record.grade.value_or(-1)));
  mix(std::hash<double>{}(record.seconds));
  mix(record.finished ? 3 : 4);
  return mixed;
}

}  // namespace

// The walk the report's reader takes, so that the page and `quiztool
// results` name the same files and folders they cannot read.
JournalsRead JournalFollower::Look() {
  JournalsRead found;
  std::deque<WalkedFolder> folders;
  const fs::path paths[] = {folder_};
  WalkJournals(paths, found, folders, [this, &found](FoundJournal journal) { Follow(std::move(journal), found); });
  // Each problem once: the page keeps what it was told, and a look every
  // few seconds would name the same unreadable file again and again.
  std::erase_if(found.unreadable, [this](const Unreadable& unreadable) {
    return !named_.insert(unreadable.path.native() + '\n' + unreadable.reason).second;
  });
  return found;
}

void JournalFollower::Follow(FoundJournal journal, JournalsRead& found) {
  const fs::path path = journal.Path();
  Followed& followed = files_[path];
  const std::uint64_t size = journal.size;
  if (journal.identity != followed.identity || size < followed.cursor.offset) followed = {journal.identity, {}, false};
  if (size == followed.cursor.offset || (followed.namedTooLarge && size > kLargestJournalFile)) return;
  JournalPart part = ReadJournalPart(journal.file, size, path.filename().string(), false, followed.cursor);
  static_cast<void>(journal.file.Close());  // only read
  bytesRead_ += part.bytesRead;
  for (DamagedLine& damaged : part.lines.damaged) damaged.file = path;
  Take(std::move(part.lines), path, found);
  // A file too large is named once: the page keeps what it was told.
  followed.namedTooLarge = size > kLargestJournalFile;
  if (part.unreadable) found.unreadable.push_back({path, std::move(*part.unreadable)});
}

// Every record once, as ReadJournals takes them: an exact copy is passed
// over, a different record under a known id is a conflict.
void JournalFollower::Take(JournalLines lines, const fs::path& file, JournalsRead& found) {
  std::ranges::move(lines.damaged, std::back_inserter(found.damaged));
  for (std::size_t i = 0; i < lines.records.size(); ++i) {
    RunRecord& record = lines.records[i];
    const std::size_t content = Fingerprint(record);
    const auto [known, added] = seen_.try_emplace(record.id, content);
    if (added) {
      found.records.push_back(std::move(record));
    } else if (known->second != content) {
      found.damaged.push_back({file, lines.lines[i], "запись с тем же id, что уже прочитана, но другая: взята та"});
    }
  }
}

}  // namespace quiz::journal
