// SPDX-License-Identifier: GPL-3.0-or-later
// quiztool publish on Windows: there is no keeper there yet, so no test is
// published as protected; the tests' folder is guarded by its access list.
#include <ostream>
#include <string>

#include "files/printable_text.h"
#include "quiztool/commands.h"

namespace quiz::tool {

int Publish(const std::filesystem::path& key, const std::filesystem::path&, bool, std::ostream&, std::ostream& err) {
  err << files::PrintableText(key.string())
      << ": на Windows хранителя тестов нет: тест не опубликован; положите его в папку тестов, которую ученики "
         "только читают\n";
  return 1;
}

// Without a keeper, whoever may read the folder may read the test.
std::string WhoMayRead(const std::filesystem::path&) {
  return "ученики могут прочитать ключ теста, если им можно читать его папку (на Windows хранителя тестов нет)";
}

}  // namespace quiz::tool
