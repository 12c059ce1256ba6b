// SPDX-License-Identifier: GPL-3.0-or-later
// How fast a source's encoding is told and its bytes decoded, at two sizes
// (16 and 64 MiB) side by side: the time grows with the size, not faster.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "authoring/encoding.h"
#include "authoring/source_encoding.h"

namespace {

using namespace quiz::authoring;

// About `bytes` of Russian questions in UTF-8, a question a line.
std::string QuestionsOf(std::size_t bytes) {
  const std::string question =
      "::Q:: Какое озеро самое глубокое на Земле? {=Байкал ~Виктория ~Ладожское ~Онежское}\n"
      "::R:: Кто написал роман \"Война и мир\"? {=Лев Толстой ~Фёдор Достоевский ~Антон Чехов}\n";
  std::string text;
  // The last addition overshoots by less than one pair of questions, which the extra room covers.
  text.reserve(bytes + question.size());
  while (text.size() < bytes) text += question;
  return text;
}

// Converts the UTF-8 text to the named encoding with iconv, for use as input.
std::string In(const char* encoding, const std::string& utf8) {
  const iconv_t converter = iconv_open(encoding, "UTF-8");
  // Twice the size is enough for every encoding used here. The worst case is ASCII in UTF-16,
  // where one byte becomes two; a Cyrillic letter takes two bytes in UTF-8 and no more in the
  // others.
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  iconv(converter, &in, &inLeft, &at, &outLeft);
  iconv_close(converter);
  // iconv counts outLeft down as it writes, so the difference is the length really used.
  out.resize(out.size() - outLeft);
  return out;
}

// A null encoding leaves the text in UTF-8. Without a named encoding, DecodeSource has to tell it
// from the bytes. The input is made before the loop, off the clock.
void Measure(benchmark::State& state, const char* encoding, std::optional<SourceEncoding> named) {
  const std::string utf8 = QuestionsOf(static_cast<std::size_t>(state.range(0)) << 20);
  const std::string bytes = encoding ? In(encoding, utf8) : utf8;
  for (auto _ : state) {
    DecodedSource decoded = DecodeSource(bytes, named);
    if (decoded.refused) state.SkipWithError(decoded.refused->why.c_str());
    benchmark::DoNotOptimize(decoded.utf8.data());
  }
  // The bytes counted are those of the encoded input. The same questions take little more than
  // half as many in CP1251 as in UTF-8, so compare times, not rates, between encodings.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ToldUtf8(benchmark::State& state) { Measure(state, nullptr, std::nullopt); }
void BM_ToldWindows1251(benchmark::State& state) { Measure(state, "CP1251", std::nullopt); }
void BM_ToldKoi8r(benchmark::State& state) { Measure(state, "KOI8-R", std::nullopt); }
// Naming the byte order, LE, makes iconv write no byte order mark.
void BM_ToldUtf16WithoutMark(benchmark::State& state) { Measure(state, "UTF-16LE", std::nullopt); }
// The name given is deliberately not that of the bytes, which are UTF-8.
void BM_Windows1251NamedForUtf8(benchmark::State& state) { Measure(state, nullptr, SourceEncoding::Windows1251); }

}  // namespace

BENCHMARK(BM_ToldUtf8)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToldWindows1251)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToldKoi8r)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToldUtf16WithoutMark)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Windows1251NamedForUtf8)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
