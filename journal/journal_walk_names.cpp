// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the journal walk that are the same on every system: the
// paths of the folders walked, and which names are journals.
#include "journal/journal_walk.h"

namespace quiz::journal {

namespace fs = std::filesystem;

fs::path PathOf(const WalkedFolder* folder) {
  std::vector<const WalkedFolder*> chain;
  for (; folder != nullptr; folder = folder->parent) chain.push_back(folder);
  fs::path path;
  for (auto level = chain.rbegin(); level != chain.rend(); ++level) path /= (*level)->name;
  return path;
}

bool PassedOver(const PassOver& passOver, const fs::path& path, JournalsRead& read) {
  if (!passOver) return false;
  const std::optional<FileIdentity> known = passOver(path);
  if (known) read.filesRead.insert(*known);
  return known.has_value();
}

void PlaceFileProblems(std::vector<FileProblem> files, std::vector<Unreadable>& named) {
  if (files.empty()) return;
  std::vector<Unreadable> walked = std::move(named);
  named.clear();
  std::size_t next = 0;
  for (FileProblem& file : files) {
    for (; next < file.namedBefore; ++next) named.push_back(std::move(walked[next]));
    named.push_back(std::move(file.unreadable));
  }
  for (; next < walked.size(); ++next) named.push_back(std::move(walked[next]));
}

bool IsJournalName(std::string_view name) { return name.size() > 6 && name.ends_with(".jsonl"); }

}  // namespace quiz::journal
