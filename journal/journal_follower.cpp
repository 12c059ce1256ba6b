// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_follower.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>

#include "journal/journal_part.h"
#include "journal/journal_walk.h"
#include "journal/kept_standing.h"
#include "journal/run_record.h"
#include "journal/work_queue.h"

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
  for (const std::string_view answer : record.answers) mix(text(answer));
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
  // A file as it was at the last look is not opened again: a refresh with
  // nothing new costs the folders' listings and a look at each file.
  const UnchangedSince unchanged = [this](const fs::path& path, const FileIdentity& identity, std::uint64_t size) {
    const auto known = files_.find(path);
    const bool same =
        known != files_.end() && known->second.identity == identity &&
        (size == known->second.cursor.offset || (known->second.namedTooLarge && size > kLargestJournalFile));
    if (same) ++known->second.stillLooks;
    return same;
  };
  const PassOver passOver = StillNotInTurn();
  // The files to read are read side by side (over a share each read waits
  // on the server), then taken in the order they were found.
  std::deque<Reading> readings;
  {
    WorkQueue readers(kReaders);
    WalkJournals(
        paths, found, folders,
        [this, &found, &readings, &readers](FoundJournal journal) {
          if (Reading* reading = Follow(std::move(journal), found.unreadable.size(), readings)) {
            readers.Add([reading] { Read(*reading); });
          }
        },
        unchanged, passOver);
    readers.Finish();
  }
  std::vector<FileProblem> problems;
  for (Reading& reading : readings) {
    TakeRead(reading, found);
    if (reading.part.unreadable) {
      problems.push_back({reading.namedBefore, {reading.path, std::move(*reading.part.unreadable)}});
    }
  }
  PlaceFileProblems(std::move(problems), found.unreadable);
  LongUnwrittenStandStill();
  // Each problem once: the page keeps what it was told, and a look every
  // few seconds would name the same unreadable file again and again.
  std::erase_if(found.unreadable, [this](const Unreadable& unreadable) {
    return !named_.insert({unreadable.path, unreadable.reason}).second;
  });
  return found;
}

// The still files of the folder's last listing fall into rounds of at most
// stillAtOnce_, one round looked at each look; every other file is looked at.
PassOver JournalFollower::StillNotInTurn() {
  const std::uint64_t look = ++looks_;
  const auto still = static_cast<std::uint64_t>(std::ranges::count_if(files_, [look](const auto& file) {
    return file.second.stillLooks >= kLooksToBeStill && file.second.lastListed + 1 == look;
  }));
  const std::uint64_t rounds = std::max<std::uint64_t>(1, (still + stillAtOnce_ - 1) / stillAtOnce_);
  return [this, look, rounds](const fs::path& path) -> std::optional<FileIdentity> {
    const auto known = files_.find(path);
    if (known != files_.end()) {
      Followed& followed = known->second;
      const bool wasListed = followed.lastListed + 1 == look;
      followed.lastListed = look;
      if (wasListed && followed.stillLooks >= kLooksToBeStill && followed.turn % rounds != look % rounds) {
        return followed.identity;
      }
    }
    ++filesLookedAt_;
    return std::nullopt;
  };
}

// Judged by the server's clock alone (the newest change in the folder),
// which need not be this computer's.
void JournalFollower::LongUnwrittenStandStill() {
  std::int64_t newest = 0;
  for (const auto& [path, followed] : files_) {
    if (followed.lastListed == looks_) newest = std::max(newest, followed.written);
  }
  for (auto& [path, followed] : files_) {
    if (followed.lastListed == looks_ && followed.stillLooks == 0 && followed.written > 0 &&
        followed.written < newest - kLongUnwritten) {
      followed.stillLooks = kLooksToBeStill;
    }
  }
}

JournalFollower::Reading* JournalFollower::Follow(FoundJournal journal, std::size_t namedBefore,
                                                  std::deque<Reading>& readings) {
  fs::path path = journal.Path();
  const auto [place, added] = files_.try_emplace(path);
  Followed& followed = place->second;
  if (added) followed.turn = turns_++;
  followed.stillLooks = 0;
  followed.lastListed = looks_;
  followed.written = journal.written;
  const std::uint64_t size = journal.size;
  if (journal.identity != followed.identity || size < followed.cursor.offset) {
    followed.identity = journal.identity;
    followed.cursor = {};
    followed.namedTooLarge = false;
  }
  if (size == followed.cursor.offset || (followed.namedTooLarge && size > kLargestJournalFile)) return nullptr;
  // A deque keeps every reading where it is as it grows, for its reader.
  return &readings.emplace_back(Reading{std::move(journal), std::move(path), &followed, namedBefore, {}});
}

void JournalFollower::Read(Reading& reading) {
  if (std::optional<std::string> reason = OpenFound(reading.journal)) {
    reading.part.unreadable = std::move(reason);
    return;
  }
  // Replaced or cut shorter since the folder's look: read from its start at the next look.
  if (reading.journal.identity != reading.followed->identity ||
      reading.journal.size < reading.followed->cursor.offset) {
    return;
  }
  reading.part = ReadJournalPart(reading.journal.file, reading.journal.size, reading.path.filename().string(), false,
                                 reading.followed->cursor);
  JudgeKept(reading.journal.file, reading.path, reading.part.lines);
  static_cast<void>(reading.journal.file.Close());  // only read
}

void JournalFollower::TakeRead(Reading& reading, JournalsRead& found) {
  bytesRead_ += reading.part.bytesRead;
  for (DamagedLine& damaged : reading.part.lines.damaged) damaged.file = reading.path;
  Take(std::move(reading.part.lines), reading.path, found);
  // A file too large is named once: the page keeps what it was told.
  reading.followed->namedTooLarge = reading.journal.size > kLargestJournalFile;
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
