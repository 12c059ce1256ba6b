// SPDX-License-Identifier: GPL-3.0-or-later
// quiztool: makes a test from GIFT, checks a test, exports it as GIFT.

#include <ostream>
#include <string>
#include <vector>

#include "checked_output.h"
#include "commands.h"
#include "messages.h"
#include "whole_file_writer.h"

int main(int argc, char** argv) {
  quiz::files::HoldClosedStandardStreams();
  quiz::files::IgnoreFileSizeLimitSignal();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  quiz::files::CheckedOutput outBuffer(1);
  quiz::files::CheckedOutput errBuffer(2);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  int code = quiz::authoring::RunQuiztool(arguments, out, err);
  outBuffer.Finish();
  if (outBuffer.Error() != 0) {
    err << "quiztool: ошибка записи: " << quiz::authoring::SystemErrorText(outBuffer.Error()) << '\n';
    code = 1;
  }
  errBuffer.Finish();
  return code;
}
