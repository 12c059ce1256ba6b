// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quiz::keeper {

Channel::~Channel() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// send may take only part of the bytes, so the rest is offered again. On false, some of them may
// already have gone out.
bool Channel::Send(std::string_view bytes) const {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a peer that went away is a false here, not a SIGPIPE.
    const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// A short count means the stream ended or a read failed; failed is set only for the latter and
// never cleared here, so the caller starts it as false.
std::size_t Channel::ReadExactly(char* into, std::size_t size, bool& failed) const {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t read = ::read(descriptor_, into + got, size - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) failed = true;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  return got;
}

Received Channel::Receive(std::size_t maxBody) {
  unsigned char length[kLengthBytes];
  bool failed = false;
  const std::size_t got = ReadExactly(reinterpret_cast<char*>(length), kLengthBytes, failed);
  if (failed) return Received::Failed;
  // An end before any length byte falls between frames; one after it cuts a frame short.
  if (got == 0) return Received::Closed;
  if (got < kLengthBytes) return Received::Truncated;
  const std::uint32_t size = LengthOf(length);
  // Checked before the buffer grows. The body stays unread, so the next Receive would take its
  // bytes for a length.
  if (size > maxBody) return Received::TooLong;
  body_.resize(size);
  if (ReadExactly(body_.data(), size, failed) < size) return failed ? Received::Failed : Received::Truncated;
  return Received::Frame;
}

}  // namespace quiz::keeper
