// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A word processor's document read: Word's .docx and .docm and
// OpenDocument's .odt, told by their bytes, give their body's text
// (documents/document_text.h). Headers, footers, notes, comments and text
// boxes are no part of the body.
//
// The formats a teacher may have instead, an old binary .doc, an .rtf or a
// document under a password, are refused in one line that says what to save
// it as.

#include <cstdint>
#include <string>
#include <string_view>

#include "documents/document_text.h"

namespace quiz::documents {

enum class DocumentKind { None, Archive, Refused };

// Whether bytes are a document's (a ZIP archive), one that is refused
// (.doc, .rtf, a Word file under a password), or no document: text.
DocumentKind KindOfBytes(std::string_view bytes);

// The document's text; a refusal is the one problem in `problems`.
// Reading inflates at most `inflateLimit` bytes over all its parts.
[[nodiscard]] DocumentText ReadDocument(std::string_view bytes, std::uint64_t inflateLimit);

}  // namespace quiz::documents
