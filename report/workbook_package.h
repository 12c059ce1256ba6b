// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A workbook's large sheets deflated a piece a core and put into the
// package libxlsxwriter made in place of its own parts, every other part
// copied as the library deflated it. One thread deflating a sheet of a
// hundred thousand runs took longer than reading their journal.

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quiz::report {

// A text as a ZIP archive holds it deflated.
struct DeflatedText {
  std::string bytes;  // raw deflate, no zlib header
  std::uint32_t crc = 0;
  std::uint64_t size = 0;  // the text's own bytes
};

// One piece of a longer text deflated as a stream of its own, ended on a
// byte's edge so that the next piece's stream, deflated on another thread,
// goes on from it, as pigz joins its pieces; the last piece ends the text.
class PieceDeflater {
 public:
  PieceDeflater();
  ~PieceDeflater();
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  [[nodiscard]] bool Add(std::string_view text);
  [[nodiscard]] bool End(bool last);
  DeflatedText Take() { return std::move(out_); }

 private:
  [[nodiscard]] bool Deflate(std::string_view text, int flush);

  z_stream stream_{};
  bool ready_ = false;
  std::vector<Bytef> window_;
  DeflatedText out_;
};

// The pieces one after the other as one deflated text, each let go once copied.
DeflatedText JoinedPieces(std::vector<DeflatedText>& pieces);

// The texts of these parts of a package's bytes, by name; false, with the
// reason in `failure`, when one could not be read.
[[nodiscard]] bool ReadParts(const std::string& package, const std::vector<std::string>& names,
                             std::map<std::string, std::string>& texts, std::string& failure);

// The package's parts copied one by one, in its order, into a new file
// named `made` (in UTF-8), those named in `replaced` taking these texts
// instead: written out as it is packed, so that a large workbook is never
// held twice.
[[nodiscard]] bool Repack(const std::string& library, const std::map<std::string, DeflatedText>& replaced,
                          const std::string& made, std::string& failure);

}  // namespace quiz::report
