// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Publishing a test for a class: a copy of its two files in a folder of the
// lab's group, readable by that group alone (the keeper's, which reads the
// test for the students), written so from their first byte. quiztool
// publish and the teacher's window both call this; the group is theirs to
// look up, the test theirs to have checked.

#include <filesystem>
#include <optional>
#include <string>

#include "authoring/diagnostic.h"

namespace quiz::authoring {

// Copies the key and its text as they are into `folder` and its obj/, made
// where missing, each folder given the group and the modes 2755 (students
// list the tests), the text the group and 0640, the key the group and
// `keyMode` (0640, or 0650 where the teacher allows training on it: see
// keeper/protected_test.h, which the callers take it from). A folder or a file that
// does not keep the group or the modes (a share mounted without them)
// refuses, naming it, as does a folder the user may not give the group to.
// `groupName` names the group in the messages. Gives the published key's path.
struct Published {
  std::filesystem::path key;
  std::optional<Diagnostic> failure;
};
Published PublishTest(const std::filesystem::path& key, const std::filesystem::path& folder, unsigned group,
                      const std::string& groupName, unsigned keyMode);

}  // namespace quiz::authoring
