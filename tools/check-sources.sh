#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the house rules a compiler does not: which folder may include which,
# that only the window folders and desktop/ below them include the toolkit,
# that every include names its folder, and that the sources are formatted by
# .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder's sources may include of the project's own, besides itself.
# window/ and teacher/ stand level: what both need is desktop/'s.
declare -A allowed=(
  [engine]=""
  [files]="engine"
  [documents]="files engine"
  [authoring]="documents files engine"
  [journal]="files engine"
  [report]="journal files engine"
  [keeper]="journal files engine"
  [quiztool]="authoring report keeper journal files engine"
  [desktop]="files engine"
  [window]="desktop keeper journal files engine"
  [teacher]="desktop authoring report keeper journal files engine"
  [programs]="window teacher quiztool journal keeper"
)
toolkit_folders="desktop window teacher"
folders="engine files documents authoring journal report keeper quiztool desktop window teacher programs"

failed=0
complain() { echo "check-sources: $*" >&2; failed=1; }

for folder in $folders; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      included=${line#*\"}
      included=${included%%\"*}
      case "$included" in
        */*) ;;
        *.moc) continue ;;
        *) complain "$file: «$included» does not name its folder"; continue ;;
      esac
      room=${included%%/*}
      [ "$room" = "$folder" ] && continue
      case " ${allowed[$folder]} " in
        *" $room "*) ;;
        *) complain "$file: $folder/ may not include $included" ;;
      esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    case " $toolkit_folders " in
      *" $folder "*) ;;
      *) if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
           complain "$file: only the window folders include the toolkit"
         fi ;;
    esac
  done < <(find "$folder" \( -name '*.cpp' -o -name '*.h' \) -print0)
done

# Tests and tools may include anything, but by folder too.
while IFS= read -r -d '' file; do
  if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]*\.h"' "$file"; then
    complain "$file: an include does not name its folder"
  fi
done < <(find tests \( -name '*.cpp' -o -name '*.h' \) -print0)

# The formatter the build's compiler comes with, so that its version's
# rules are the ones the sources follow.
if ! command -v clang-format >/dev/null; then
  complain "clang-format is missing (tools/install-packages.sh test installs it)"
else
  present=()
  for folder in $folders tests; do [ -d "$folder" ] && present+=("$folder"); done
  find "${present[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror || complain "sources differ from .clang-format (run clang-format -i on them)"
fi

[ "$failed" -eq 0 ] && echo "check-sources: includes by folder as allowed, toolkit only in the window folders, formatted"
exit "$failed"
