#!/usr/bin/env bash
# Writes an answer-key file from the right letters of a test, one letter a
# question: tools/make-key.sh бвага... my-test.key
# Each answer becomes one 256-byte record: a length byte, the letter in
# Windows-1251, and zero bytes.
set -euo pipefail
export LC_ALL=C.UTF-8  # one Cyrillic letter is one character to read
[ $# -eq 2 ] || { echo "usage: $0 LETTERS KEYFILE (letters а, б, в, г)" >&2; exit 2; }
letters=$1
out=$2
: > "$out"
while IFS= read -r -n1 letter; do
  [ -n "$letter" ] || continue
  case "$letter" in а|б|в|г) ;; *) echo "not an answer letter: $letter" >&2; rm -f "$out"; exit 1 ;; esac
  { printf '\001'; printf '%s' "$letter" | iconv -f UTF-8 -t CP1251; head -c 254 /dev/zero; } >> "$out"
done <<< "$letters"
echo "$out: $(( $(stat -c %s "$out") / 256 )) questions"
