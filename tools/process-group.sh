#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the outside programs the tests and tools need (LibreOffice,
# Chromium, smbd, sshd, the FUSE clients, Xvfb, a bus session) so that they
# end for sure: each in a process group of its own (setsid), ended by the
# group's id, TERM first and KILL after a grace, since some ignore TERM
# (LibreOffice's oosplash does) and some leave children behind.
#
# Run:    tools/process-group.sh SECONDS COMMAND [ARG...]
#   runs COMMAND bounded to SECONDS; exits as COMMAND did, 124 when its time
#   ran out (137 when it also had to be killed), and no member of its group
#   outlives it.
# Source: . tools/process-group.sh, then
#   bounded SECONDS COMMAND...  the same, as a function
#   start_group VAR COMMAND...  starts COMMAND in the background in a group of
#                               its own; VAR gets the group's id (its pid)
#   end_group GROUP [SIGNAL]    SIGNAL (TERM) to the group, KILL after the grace
#   end_groups                  ends every group started here (for a trap)
# PROCESS_GROUP_GRACE (seconds, default 10) is the time between TERM and KILL.

process_groups=()

bounded() {
  local limit=$1 group status=0
  shift
  # timeout signals the whole group it leads; -k follows with KILL.
  start_group group timeout -k "${PROCESS_GROUP_GRACE:-10}" "$limit" "$@"
  wait "$group" || status=$?
  end_group "$group" KILL
  return "$status"
}

start_group() {
  local -n started=$1
  shift
  # In a script the background child leads no group, so setsid execs the
  # command in place and $! is the new group's id.
  setsid "$@" &
  started=$!
  process_groups+=("$started")
}

# True while a member of the group is alive (a zombie is not).
group_alive() {
  ps -e -o pgid=,stat= | awk -v group="$1" '$1 == group && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}

# Its stderr goes nowhere: the shell's own note that a job it started was
# killed is no news here.
end_group() {
  local group=$1 signal=${2:-TERM} tenths
  {
    kill "-$signal" -- "-$group" || true
    for ((tenths = 0; tenths < ${PROCESS_GROUP_GRACE:-10} * 10; tenths++)); do
      group_alive "$group" || break
      sleep 0.1
    done
    kill -KILL -- "-$group" || true
    wait "$group" || true
  } 2>/dev/null
  # Forgotten at once: its id may soon be another program's.
  local kept=() known
  for known in "${process_groups[@]}"; do [ "$known" = "$group" ] || kept+=("$known"); done
  process_groups=("${kept[@]}")
}

end_groups() {
  local group
  for group in "${process_groups[@]}"; do end_group "$group"; done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  [ $# -ge 2 ] || { echo "usage: $0 SECONDS COMMAND [ARG...]" >&2; exit 2; }
  trap end_groups EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  bounded "$@"
fi
