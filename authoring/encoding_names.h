// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The encodings a teacher's source may come in, in one table: the names
// --encoding takes, the names messages and the help give, the C library's
// and the charset detector's names of the single-byte code pages. Every
// list of encodings a reader tries, a message names or the help prints is
// made from it, in its order.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quiz::authoring {

enum class SourceEncoding { Utf8, Windows1251, Utf16, Koi8r, Ibm866, Iso8859_5, MacCyrillic };

struct KnownEncoding {
  SourceEncoding encoding;
  std::string_view option;                   // as --encoding takes it and a hint names it: "ibm866"
  std::array<std::string_view, 2> aliases;   // other names --encoding takes: "cp866"
  std::string_view shown;                    // as a message names it: "IBM866"
  std::string_view knownAs;                  // how a teacher may know it, after the name where it is told: "DOS"
  bool singleByte;                           // a code page of 256 characters, one a byte
  std::string_view iconv;                    // the C library's name of a code page; empty for the engine's own
  std::array<std::string_view, 2> detected;  // the charset detector's names of it, in capitals
};

inline constexpr std::array kKnownEncodings = {
    KnownEncoding{SourceEncoding::Utf8, "utf-8", {"utf8"}, "UTF-8", {}, false, {}, {}},
    KnownEncoding{
        SourceEncoding::Windows1251, "windows-1251", {"cp1251"}, "Windows-1251", {}, true, {}, {"WINDOWS-1251"}},
    KnownEncoding{SourceEncoding::Utf16, "utf-16", {"utf16"}, "UTF-16", {}, false, {}, {}},
    KnownEncoding{SourceEncoding::Koi8r, "koi8-r", {"koi8r"}, "KOI8-R", {}, true, "KOI8-R", {"KOI8-R"}},
    KnownEncoding{SourceEncoding::Ibm866, "ibm866", {"cp866"}, "IBM866", "DOS", true, "IBM866", {"IBM866"}},
    KnownEncoding{
        SourceEncoding::Iso8859_5, "iso-8859-5", {"iso8859-5"}, "ISO-8859-5", {}, true, "ISO-8859-5", {"ISO-8859-5"}},
    KnownEncoding{SourceEncoding::MacCyrillic,
                  "maccyrillic",
                  {"mac-cyrillic", "x-mac-cyrillic"},
                  "MacCyrillic",
                  {},
                  true,
                  "MACCYRILLIC",
                  {"MAC-CYRILLIC", "X-MAC-CYRILLIC"}},
};

inline constexpr std::size_t kSingleBytePages =
    static_cast<std::size_t>(std::ranges::count(kKnownEncodings, true, &KnownEncoding::singleByte));

const KnownEncoding& Known(SourceEncoding encoding);

// Its option name or one of its aliases, in any case; nothing for any other name.
[[nodiscard]] std::optional<SourceEncoding> EncodingNamed(std::string_view name);

// The name --encoding takes for it: "windows-1251".
std::string_view OptionNameOf(SourceEncoding encoding);

// "--encoding ibm866", as a hint names what to type.
std::string OptionOf(SourceEncoding encoding);

// As a message names it where the encoding is told: "IBM866 (DOS)".
std::string ShownNameOf(SourceEncoding encoding);

// The names --encoding takes, for the help and a usage message:
// "utf-8, windows-1251, … или maccyrillic".
std::string_view EncodingNames();

// The single-byte code pages as a message lists them: "Windows-1251, KOI8-R, …".
std::string_view CodePageNames();

// The encoding the charset detector names, in any case; nothing for one not known here.
[[nodiscard]] std::optional<SourceEncoding> EncodingOfDetectorName(std::string_view name);

}  // namespace quiz::authoring
