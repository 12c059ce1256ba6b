// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A run's unfinished record, kept by the keeper in its store from the
// moment the run starts, so that a keeper killed with SIGKILL (it runs as
// the student, who may) still leaves what was answered. The record stands
// whole in running/<id>.json, replaced as answers come (a temporary beside
// it, synced, renamed), and running/<id>.lock is held locked by the keeper
// for its whole life: the kernel lets go of the lock when the keeper dies,
// however it dies, so a lock anyone can take marks a record whose keeper is
// gone. The store is the group's alone, so no student writes either file.

#include <filesystem>
#include <functional>
#include <string>

#include "files/regular_file.h"

namespace quiz::keeper {

class RunningRecord {
 public:
  // Makes running/ in the store and takes the run's lock; false when the
  // store cannot hold it (the run then goes unkept until it ends, as before).
  [[nodiscard]] bool Begin(const std::filesystem::path& spool, const std::string& id);
  // The record as it stands now, one JSON line, replacing the one before.
  [[nodiscard]] bool Replace(const std::string& line);
  // The run's own record is written: the file goes, then the lock.
  void End();
  bool Begun() const { return lock_.IsOpen(); }

 private:
  files::FileDescriptor folder_;
  files::FileDescriptor lock_;
  std::string id_;
};

// The records of runs whose keepers died, each taken as a lock no one
// holds: handed to `deliver` (which writes it to the journal) and then
// removed. A record `deliver` refuses stays for the next keeper.
void DeliverLeftRuns(const std::filesystem::path& spool, const std::function<bool(const std::string& line)>& deliver);

}  // namespace quiz::keeper
