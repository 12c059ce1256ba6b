// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/run_order.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "report/report_chunks.h"

namespace quiz::report {
namespace {

using journal::RunRecord;

// A stretch of one cycle of the order, within one thread's share: its
// places take the record of the next place along, and its last place the
// record that first stood at the head of the stretch `next` (the next
// stretch of the cycle, or the cycle's first).
struct Stretch {
  std::size_t begin = 0, end = 0;  // into the places along the cycles
  std::size_t next = 0;
  std::size_t share = 0;
};

struct Cycles {
  std::vector<std::uint32_t> places;  // cycle after cycle, each from its least place
  std::vector<Stretch> stretches;
  std::vector<std::size_t> firstOfShare;  // the stretches of share k: from firstOfShare[k] to firstOfShare[k + 1]
};

// The cycles of `from` walked on this thread, which only reads indices,
// and cut where a share's moves are done: a hundred thousand runs of
// months that go round are a few long cycles.
Cycles CyclesOf(const std::vector<std::size_t>& from, std::size_t shares) {
  Cycles cycles;
  cycles.places.reserve(from.size());
  const std::size_t perShare = from.size() / shares + 1;
  std::vector<bool> walked(from.size());
  cycles.firstOfShare.push_back(0);
  for (std::size_t start = 0; start < from.size(); ++start) {
    if (walked[start] || from[start] == start) continue;
    const std::size_t firstOfCycle = cycles.stretches.size();
    std::size_t at = start;
    do {
      if (cycles.places.size() == perShare * cycles.firstOfShare.size()) {
        cycles.firstOfShare.push_back(cycles.stretches.size());
      }
      const std::size_t share = cycles.firstOfShare.size() - 1;
      if (cycles.stretches.size() == firstOfCycle || cycles.stretches.back().share != share) {
        cycles.stretches.push_back({cycles.places.size(), cycles.places.size(), cycles.stretches.size() + 1, share});
      }
      walked[at] = true;
      cycles.places.push_back(static_cast<std::uint32_t>(at));
      ++cycles.stretches.back().end;
      at = from[at];
    } while (at != start);
    cycles.stretches.back().next = firstOfCycle;
  }
  cycles.firstOfShare.resize(shares + 1, cycles.stretches.size());
  return cycles;
}

// A record a stretch moves a few moves on, asked of memory while this one
// moves: the order leaps about the records, and each leap
// missed the cache.
void FetchAhead(const RunRecord& record) {
  const auto* bytes = reinterpret_cast<const char*>(&record);
  for (std::size_t at = 0; at < sizeof(RunRecord); at += 64) __builtin_prefetch(bytes + at);
}

}  // namespace

void MoveIntoOrder(std::vector<RunRecord>& records, const std::vector<std::size_t>& from) {
  const std::size_t shares =
      std::clamp<std::size_t>(records.size() / kRowsAChunk, 1, std::max(1U, std::thread::hardware_concurrency()));
  const Cycles cycles = CyclesOf(from, shares);
  // Each stretch's head first held aside, a share's on its thread, so that
  // the stretches move side by side: the record each one's last place
  // takes from the next is kept there.
  std::vector<std::vector<RunRecord>> heads(shares);
  OnEveryChunk(shares, [&](std::size_t k) {
    heads[k].reserve(cycles.firstOfShare[k + 1] - cycles.firstOfShare[k]);
    for (std::size_t s = cycles.firstOfShare[k]; s < cycles.firstOfShare[k + 1]; ++s) {
      heads[k].push_back(std::move(records[cycles.places[cycles.stretches[s].begin]]));
    }
  });
  OnEveryChunk(shares, [&](std::size_t k) {
    for (std::size_t s = cycles.firstOfShare[k]; s < cycles.firstOfShare[k + 1]; ++s) {
      const Stretch& stretch = cycles.stretches[s];
      for (std::size_t i = stretch.begin; i + 1 < stretch.end; ++i) {
        if (i + 3 < stretch.end) FetchAhead(records[cycles.places[i + 3]]);
        records[cycles.places[i]] = std::move(records[cycles.places[i + 1]]);
      }
      const Stretch& next = cycles.stretches[stretch.next];
      records[cycles.places[stretch.end - 1]] =
          std::move(heads[next.share][stretch.next - cycles.firstOfShare[next.share]]);
    }
  });
}

}  // namespace quiz::report
