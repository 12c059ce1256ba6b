// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing on Windows: there is no keeper there yet, and no group whose
// files students cannot read, so a test is never published as protected.
#include "authoring/publishing.h"

namespace quiz::authoring {

Published PublishTest(const std::filesystem::path& key, const std::filesystem::path&, unsigned, const std::string&,
                      unsigned) {
  return {{},
          Diagnostic{Severity::Error, key.string(), 0,
                     "на Windows хранителя тестов нет: тест нельзя опубликовать защищённым, его читают по "
                     "правам папки"}};
}

}  // namespace quiz::authoring
