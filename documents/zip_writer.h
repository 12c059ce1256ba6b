// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Parts put into a ZIP archive in memory, as word processors zip them: in
// order, deflated or stored, each with the same time so that the same parts
// make the same bytes. What libzip refuses is a refusal with its Russian
// reason.

#include <string>
#include <vector>

#include "documents/document_writer.h"

namespace quiz::documents {

struct ArchivePart {
  std::string name, bytes;
  bool stored = false;  // not compressed: ODF's mimetype, which must come first
};

[[nodiscard]] DocumentBytes ZipParts(const std::vector<ArchivePart>& parts);

}  // namespace quiz::documents
