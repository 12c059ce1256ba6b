#pragma once

// Writing test files whole or not at all. Each file is written to a new
// temporary in its target's folder, synced, and only when every temporary
// is complete are they renamed over their targets; then the folders are
// synced. On any failure the temporaries go and every target stays byte for
// byte as it was, so a full disk, a size limit or a crash never leaves a
// test half written.

#include <filesystem>
#include <span>
#include <string_view>

namespace quiz::files {

struct FileToWrite {
  std::filesystem::path target;
  std::string_view bytes;
  // When set, a file that cannot be created is reported as "Cannot create
  // file <createErrorName>"; otherwise with the platform's text for the error.
  std::filesystem::path createErrorName;
};

// Writes the files in the order given; the first failure ends the save with
// its error. A target that is a symbolic link is written through to the file
// it names; an existing file keeps its permission bits. A target that exists
// but is no regular file is refused as one that cannot be created.
void WriteFilesWhole(std::span<const FileToWrite> files);

// A size limit (ulimit -f) makes a write fail with EFBIG instead of killing
// the program, so a save past it ends as "Disk full" with nothing lost.
void IgnoreFileSizeLimitSignal();

}  // namespace quiz::files
