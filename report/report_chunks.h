// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of a large report made a chunk at a time on every core, and the
// chunks' texts joined in order: the table, the CSV and the page of a
// million runs each take a fraction of the time one thread would.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace quiz::report {

// Rows a thread makes at once: enough that a thread's start is nothing
// beside them, few enough that a hundred thousand runs keep every core
// busy (in chunks of 16,384 they made seven, and seven threads worked).
inline constexpr std::size_t kRowsAChunk = 4'096;

template <typename Row>
std::vector<std::span<const Row>> ChunksOf(std::span<const Row> rows) {
  std::vector<std::span<const Row>> chunks;
  for (std::size_t start = 0; start < rows.size(); start += kRowsAChunk) {
    chunks.push_back(rows.subspan(start, std::min(kRowsAChunk, rows.size() - start)));
  }
  return chunks;
}

// work(k) for every k below count, on every core, each k on one thread.
template <typename Work>
void OnEveryChunk(std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    for (std::size_t k = next++; k < count; k = next++) work(k);
  };
  const std::size_t threads = std::min<std::size_t>(count, std::max(1U, std::thread::hardware_concurrency()));
  std::vector<std::jthread> started;
  for (std::size_t i = 1; i < threads; ++i) started.emplace_back(worker);
  worker();
}

// The parts one after the other, each let go once it is copied.
inline std::string Joined(std::vector<std::string>& parts) {
  std::size_t size = 0;
  for (const std::string& part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string& part : parts) {
    text += part;
    part = {};
  }
  return text;
}

}  // namespace quiz::report
