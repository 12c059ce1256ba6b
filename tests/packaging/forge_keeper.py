#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A student's forged window: starts the installed keeper on a socket pair
and sends it what no real window sends, printing what the keeper answered
(the kind and first field of its refusal, "none" for none) and how it ended.
Usage: forge_keeper.py KEEPER CASE [KEY]
Cases: choice (a choice outside а-г), length (a length of 4 GiB), early (an
answer with no run started, then a close), training (a training run asked
of the test KEY)."""

import os
import socket
import struct
import subprocess
import sys


def frame(body):
    return struct.pack("<I", len(body)) + body


def text(data):
    return struct.pack("<I", len(data)) + data


def read_exactly(sock, size):
    data = b""
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_frame(sock):
    """one frame's body; None once the keeper has gone"""
    length = read_exactly(sock, 4)
    return None if length is None else read_exactly(sock, struct.unpack("<I", length)[0])


def read_until_done(sock):
    """the bodies up to the keeper's Done, or up to its going away"""
    frames = []
    while True:
        body = read_frame(sock)
        if body is None:
            return frames
        frames.append(body)
        if body[0] in (0x8D, 0x81):
            return frames


def main():
    keeper, case = sys.argv[1], sys.argv[2]
    window, child = socket.socketpair()
    process = subprocess.Popen(
        [keeper], pass_fds=(3,), env={},
        preexec_fn=lambda: os.dup2(child.fileno(), 3), close_fds=True)
    child.close()
    variant = 0 if case == "training" else 1
    window.sendall(frame(bytes([1, variant]) + struct.pack("<I", 1)))
    hello = read_until_done(window)
    assert hello and hello[0][0] == 0x81, hello
    if case == "choice":
        window.sendall(frame(bytes([4, 5])))
    elif case == "length":
        window.sendall(b"\xff\xff\xff\xff")
    elif case == "training":
        window.sendall(frame(bytes([2]) + text(sys.argv[3].encode())))
    else:
        window.sendall(frame(bytes([2]) + text(sys.argv[3].encode())))
        read_until_done(window)
        window.sendall(frame(bytes([5, 2])))
    refusals = [f for f in read_until_done(window) if f and f[0] == 0x8F]
    window.close()
    code = process.wait(timeout=120)
    print(f"{refusals[0][1] if refusals else 'none'} {code}")


if __name__ == "__main__":
    main()
