// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body text of each kind of document, read from its archive. Both throw
// DocumentRefused for what cannot be read at all.

#include <string>

#include "authoring/document_archive.h"
#include "authoring/document_text.h"

namespace quiz::authoring {

// Word's .docx and .docm, transitional and strict alike.
DocumentText ReadDocx(DocumentArchive& archive, const std::string& name);
// OpenDocument text, .odt.
DocumentText ReadOdt(DocumentArchive& archive, const std::string& name);

}  // namespace quiz::authoring
