#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes examples/journal anew: a class of eight at eight computers, each with
# a training run and an exam (two for the weakest, the first left when the
# bell rang), run by the engine on the sample test; then the report's
# pictures in docs/: the page and the workbook as printed.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/process-group.sh
tools/install-packages.sh test
cmake --preset ci >/dev/null
cmake --build --preset ci --target sample_journal quiztool
rm -rf examples/journal
mkdir -p examples/journal
build/ci/tests/sample_journal examples examples/journal
build/ci/programs/quiztool results --tests examples examples/journal
tests/report/check_html_report.sh build/ci/programs/quiztool examples build/ci/tests/report/html_report
cp build/ci/tests/report/html_report/report.png docs/report.png
# The workbook as it prints, through LibreOffice headless: its first page.
book=build/ci/tests/sample_workbook
rm -rf "$book" && mkdir -p "$book"
build/ci/programs/quiztool results --tests examples --xlsx "$book/итоги.xlsx" examples/journal > /dev/null
bounded 300 soffice --headless "-env:UserInstallation=file://$PWD/$book/profile" --convert-to pdf --outdir "$book" \
  "$book/итоги.xlsx" > /dev/null 2>&1
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$book/итоги.pdf" docs/report-workbook
