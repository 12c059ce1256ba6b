// quiztool: makes a test from GIFT, checks a test, exports it as GIFT.

#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "whole_file_writer.h"

int main(int argc, char** argv) {
  quiz::files::IgnoreFileSizeLimitSignal();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return quiz::authoring::RunQuiztool(arguments, std::cout, std::cerr);
}
