// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The steps of this system's pair writer (whole_file_writer.cpp) on one
// target: what whole_file_writer.h tells of a save, taken in the target's
// folder. Only the pair writer includes this.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/regular_file.h"
#include "files/whole_file_writer.h"

namespace quiz::files::save {

using Reason = WriteFailed::Reason;

// The test hook of SetSaveStepHookForTesting.
SaveStepHook& StepHook();

// A failure of one step of one file: the index of the file, and why.
struct StepFailed {
  StepFailed(std::size_t file, Reason reason, int error, bool creating = false, std::filesystem::path input = {})
      : file(file), reason(reason), error(error), creating(creating), input(std::move(input)) {}
  std::size_t file;
  Reason reason;
  int error;
  bool creating;
  std::filesystem::path input;
};

// A step named `name` of file `file`, which the test hook may fail.
void Step(std::string_view name, std::size_t file);
std::string Numbered(std::string_view step, std::size_t file);

// Where a target is: every link on the way followed by the folders it
// opened; a link that another user may have planted is refused, as the
// kernel refuses one in a sticky folder.
WalkedPath Walked(const std::filesystem::path& target, std::size_t file);

bool SameFile(const struct stat& a, const struct stat& b);
bool SameFile(const FileDescriptor& a, const FileDescriptor& b);

// The names a save uses beside one file, in the file's folder.
struct NamesBeside {
  std::string kept, none, named, copy;
};

// One target of a save: the folder it stands in, opened once, its name
// there, what stands there now, and the names beside it that a save uses.
// Every step is taken in that folder by name, never by a path looked up
// again, and what stands at the name is judged by what was opened.
class Target {
 public:
  Target(const FileToWrite& file, std::size_t index, WalkedPath walked);

  // The folder the target stands in, or the nearest one on its way that
  // exists while its own is still to be made.
  const FileDescriptor& Folder() const { return folder_; }
  std::size_t Index() const { return index_; }
  const FileToWrite& File() const { return file_; }
  bool Exists() const { return old_.has_value(); }
  const struct stat& Old() const { return *old_; }
  // Whether both name the same place: one folder, the same name in it.
  bool SamePlace(const Target& other) const;

  // Puts back what an interrupted save left kept: the old file, or no file
  // where there was none. A kept file is whole: a copy is renamed to that
  // name only once it is synced. What another user put under those names
  // only goes.
  void PutBackKept() const;
  // Takes what a save of the earlier naming kept as kept under this one.
  void AdoptEarlierNames() const;
  // Names only a killed save can have left, under this same lock.
  void RemoveStaleTemporaries() const;
  bool HasKept() const;
  void LetGoOfKept() const;

  // Looks at what stands at the target now: nothing, or a regular file the
  // process may replace.
  void Inspect(std::span<const std::filesystem::path> inputs);

  // Makes the target's folder when it is missing and may be made.
  void MakeFolder();
  void RemoveFolderIfMade() const;

  // A complete, synced copy of the new bytes in the target's folder, with
  // the old file's owner, group and permission bits.
  void WriteTemporary();

  // Keeps the old file under a second name, or marks that there was none.
  // The file kept is the one looked at, whatever its name holds by now.
  void Keep();

  // Syncs the folder, and the one it was made in.
  void SyncFolders() const;

  // Gives the temporary its name and puts it in the target's place. The
  // rename replaces whatever entry stands at the name, a link too, and
  // never writes where a link leads.
  void Rename();
  bool Renamed() const { return renamed_; }

  void Close();
  // Removes a named temporary that never took the target's place.
  void Discard();

 private:
  [[noreturn]] void Fail(Reason reason, int error, bool creating = false) const;

  // Whether the entry is a file an interrupted save kept: a regular file,
  // and in a folder others may write, the user's own or that of the
  // target's owner (a kept link to another user's file is that user's) —
  // not one another user planted there for a save to put back over the
  // target, or to make it delete the target.
  bool TakenAsKept(const std::string& name) const;

  void InspectFile();

  // The target is no longer what the save looked at: someone who does not
  // take the lock changed it meanwhile. Another user's link is named as
  // such; anything else is for a later save to look at again.
  [[noreturn]] void RefuseChangedTarget() const;

  void RefuseReadOnly() const;

  // The nearest folder on the way that exists, as the user named it: the
  // one a missing folder would be made in.
  std::filesystem::path NearestFolderPath() const;

  void RefuseFolderNotWritable() const;

  // Made meanwhile: a folder is as good, but not a link another user put
  // there in the moment between looking and making.
  void TakeFolderMadeMeanwhile();

  void CreateTemporary();

  void CreateNamedTemporary(bool creating);

  unsigned NewFileMode() const { return 0666 & file_.modeAtMost; }

  // The new bytes in the temporary, synced, with the old file's owner,
  // group and permission bits.
  void FillTemporary();

  void TakeOldOwnerAndMode(const FileDescriptor& file) const;

  // Links the unnamed temporary under its name; where the file system
  // allows no link, the bytes are written again under that name instead.
  void NameTemporary();

  // A copy of the old file kept under its name only once whole: written
  // and synced under a name of its own, then renamed. A kill midway leaves
  // no kept file, which a later save takes for none, rightly: nothing had
  // been replaced yet. The bytes copied are those of the file looked at,
  // read without following a link.
  void KeepCopy() const;

  const FileToWrite& file_;
  std::size_t index_;
  std::filesystem::path path_;        // as the messages name it
  FileDescriptor folder_;             // see Folder()
  std::string name_;                  // in folder_ once missing_ is made
  std::vector<std::string> missing_;  // the folders on the way still to be made
  int stopError_;                     // why the walk did not go into missing_.front()
  NamesBeside names_;
  std::optional<NamesBeside> earlier_;  // where the earlier naming fits
  std::optional<struct stat> old_;
  FileDescriptor oldFile_;  // what old_ was read from, not followed
  FileDescriptor madeIn_;   // where this save made the folder, and under what name
  std::string madeName_;
  FileDescriptor temporary_;
  bool unnamed_ = false, renamed_ = false;
};

}  // namespace quiz::files::save
