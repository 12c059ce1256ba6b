// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/save_failure.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/windows1251.h"
#include "files/file_errors.h"

namespace quiz::files {

// Turns a failed step into the WriteFailed callers catch, choosing its text in order: the busy
// message, the file's createErrorName, then a text looked up from the error code.
void ThrowWriteFailed(const SaveStepFailure& failure, std::span<const FileToWrite> files) {
  using Reason = WriteFailed::Reason;
  const FileToWrite& file = files[failure.file];
  const std::string_view busy = "Тест сейчас записывает другая программа"_cp1251;
  if (failure.reason == Reason::Busy) throw WriteFailed(std::string(busy), {}, failure.reason, 0, file.target);
  if (failure.creating && !file.createErrorName.empty()) {
    throw WriteFailed("Cannot create file ", file.createErrorName, failure.reason, failure.error, file.target,
                      failure.input);
  }
  // A refusal such as SameAsInput comes with error 0; its text is then that of EACCES, while the
  // exception still carries 0.
  const int error = failure.error != 0 ? failure.error : EACCES;
  throw WriteFailed(IoErrorText(IoCodeOf(std::error_code(error, std::generic_category()))), {}, failure.reason,
                    failure.error, file.target, failure.input);
}

}  // namespace quiz::files
