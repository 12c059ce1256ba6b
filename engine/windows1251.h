// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The code page of every byte string in the quiz. Test files, the engine and
// the tests hold Windows-1251 bytes; this table lets the window show them as
// Unicode, and the _cp1251 literal lets the sources spell Russian texts
// readably while the program still gets their Windows-1251 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/utf8.h"

namespace quiz::windows1251 {

// Unicode code points of the bytes 0x80..0xFF. 0x98 has no character in the
// code page; it maps to the C1 control of the same value so that it survives
// a round trip.
inline constexpr std::array<char32_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
};

inline constexpr char kUnmappable = '?';

constexpr char32_t ToUnicode(unsigned char byte) { return byte < 0x80 ? char32_t{byte} : kUpperHalf[byte - 0x80]; }

// The byte of a code point, or '?' for a character the code page lacks.
constexpr char FromUnicode(char32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == code) return static_cast<char>(0x80 + i);
  }
  return kUnmappable;
}

// A UTF-8 string literal carried into a template argument.
template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

// The character of a literal at bytes[i], moving i past it. It runs at
// compile time, where a malformed literal stops the build.
template <std::size_t N>
constexpr char32_t DecodeLiteral(const char (&bytes)[N], std::size_t& i) {
  const std::optional<char32_t> code = utf8::Decode(std::string_view(bytes, N - 1), i);
  if (!code) throw "malformed UTF-8 in a literal";
  return *code;
}

template <Utf8Literal Source>
constexpr std::size_t EncodedLength() {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < sizeof(Source.bytes); ++count) DecodeLiteral(Source.bytes, i);
  return count;
}

template <Utf8Literal Source>
struct Encoded {
  static constexpr std::array<char, EncodedLength<Source>()> bytes = [] {
    std::array<char, EncodedLength<Source>()> out{};
    std::size_t i = 0;
    for (char& byte : out) {
      const char32_t code = DecodeLiteral(Source.bytes, i);
      byte = FromUnicode(code);
      // A character the code page lacks would silently become '?': refuse it.
      if (byte == kUnmappable && code != U'?') throw "character outside Windows-1251";
    }
    return out;
  }();
};

}  // namespace quiz::windows1251

namespace quiz {

// "Правильно"_cp1251 is the Windows-1251 spelling of the literal.
template <windows1251::Utf8Literal Source>
constexpr std::string_view operator""_cp1251() {
  const auto& bytes = windows1251::Encoded<Source>::bytes;
  return {bytes.data(), bytes.size()};
}

}  // namespace quiz
