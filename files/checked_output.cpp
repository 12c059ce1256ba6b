// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/checked_output.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "files/regular_file.h"

namespace quiz::files {

// Writes the pending bytes unless an earlier write failed; the buffer is emptied either way, so
// bytes that arrive after a failure are dropped.
bool CheckedOutput::Flush() {
  if (error_ == 0)
    error_ = WriteAll(descriptor_, std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
  if (!Flush()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

void CheckedOutput::Finish() {
  static_cast<void>(Flush());  // a failure is kept in error_
  if (descriptor_ < 0) return;
  // An earlier write error is kept over the close's own. EINTR is not counted, since Linux has
  // already released the descriptor by then.
  if (::close(descriptor_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
  descriptor_ = -1;
}

}  // namespace quiz::files
