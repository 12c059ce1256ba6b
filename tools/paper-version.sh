#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sample test exported as a document to print, as LibreOffice prints it:
# docs/paper-version.png is its first page, docs/paper-key.png its last,
# the key. Usage: tools/paper-version.sh (after quiztool is built in build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/process-group.sh
quiztool=${QUIZTOOL:-build/ci/programs/quiztool}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$quiztool" make examples/geography.gift "$scratch/geography.key" > /dev/null
"$quiztool" export "$scratch/geography.key" "$scratch/geography.docx" > /dev/null
bounded 300 soffice -env:UserInstallation=file://"$scratch/profile" --headless --convert-to pdf \
  --outdir "$scratch" "$scratch/geography.docx" > /dev/null 2>&1
pages=$(pdfinfo "$scratch/geography.pdf" | awk '/^Pages:/ {print $2}')
pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$scratch/geography.pdf" docs/paper-version
pdftoppm -png -r 72 -f "$pages" -l "$pages" -singlefile "$scratch/geography.pdf" docs/paper-key
echo "docs/paper-version.png, docs/paper-key.png: pages 1 and $pages of $pages"
