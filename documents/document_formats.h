// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body text of each kind of document, read from its archive. Both throw
// DocumentRefused for what cannot be read at all.

#include <string>

#include "documents/document_archive.h"
#include "documents/document_text.h"

namespace quiz::documents {

// Word's .docx and .docm, transitional and strict alike.
[[nodiscard]] DocumentText ReadDocx(DocumentArchive& archive);
// OpenDocument text, .odt.
[[nodiscard]] DocumentText ReadOdt(DocumentArchive& archive);

}  // namespace quiz::documents
