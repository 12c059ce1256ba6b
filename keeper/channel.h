// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One end of the socket pair between the window and the keeper: whole frames
// out, whole frames in, each bounded before its body is read. Blocking:
// each side waits only for the other's answer to what it asked.

#include <string>
#include <string_view>

#include "keeper/protocol.h"

namespace quiz::keeper {

enum class Received {
  Frame,      // a whole frame is in body
  Closed,     // the other end went away between frames
  Truncated,  // it went away in the middle of one
  TooLong,    // its length exceeds the bound; nothing of it was read
  Failed,     // a read failed
};

class Channel {
 public:
  // Takes the descriptor; it is closed with the channel.
  explicit Channel(int descriptor) : descriptor_(descriptor) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel();

  // Writes all of the bytes; false when the other end is gone or a write failed.
  [[nodiscard]] bool Send(std::string_view bytes) const;
  // Reads one frame of at most `maxBody` bytes into body().
  [[nodiscard]] Received Receive(std::size_t maxBody);
  const std::string& body() const { return body_; }
  int Descriptor() const { return descriptor_; }

 private:
  // Reads exactly size bytes into `into`: the count read (less at the end).
  std::size_t ReadExactly(char* into, std::size_t size, bool& failed) const;

  int descriptor_;
  std::string body_;
};

}  // namespace quiz::keeper
