// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Standard output whose every write is checked: a full disk, a closed
// stream, a size limit or /dev/full is an error the program reports and
// exits on, never a cut output taken for a whole one.

#include <array>
#include <streambuf>

namespace quiz::files {

// A stream buffer over a file descriptor that remembers the first failed
// write and writes nothing after it.
class CheckedOutput : public std::streambuf {
 public:
  explicit CheckedOutput(int descriptor) : descriptor_(descriptor) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;
  ~CheckedOutput() override { static_cast<void>(Flush()); }  // a failure is kept in error_

  // Writes what is buffered, then closes the descriptor, so that an error
  // only a close reports (a network share, a full disk) is seen too.
  void Finish();
  // The errno of the first failed write or close, 0 for none.
  [[nodiscard]] int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override { return Flush() ? 0 : -1; }

 private:
  [[nodiscard]] bool Flush();

  int descriptor_;
  int error_ = 0;
  std::array<char, 1 << 16> buffer_;
};

// A closed standard stream (0, 1 or 2) gets /dev/null opened read-only in
// its place, so that no file the program opens later takes its number and
// a write to it fails instead of landing in that file.
void HoldClosedStandardStreams();

}  // namespace quiz::files
