#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the package checks: start_accessibility_bus, a script to run
# first inside each bus session (dbus-run-session -- bash -c
# "$start_accessibility_bus"'...'), which starts the accessibility bus and
# waits, two minutes at most, until it has its name on the session bus.
# shellcheck disable=SC2034
start_accessibility_bus='
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 600); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus 2>/dev/null | grep -q "boolean true" && break
    sleep 0.2
  done'
