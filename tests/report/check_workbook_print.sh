#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the report's workbook as a teacher would, through LibreOffice
# headless to PDF: 150 runs must come out on landscape A4 pages one page
# wide, every page of the runs with the heading row and the rightmost column,
# the time as м:сс and finished as "да", each date and share apart from the
# text beside it, the questions' headings whole.
# Usage: check_workbook_print.sh QUIZTOOL OUT_DIR (exit 77: skipped, no LibreOffice)
set -euo pipefail
quiztool=$1
. "$(dirname "$0")/../../tools/process-group.sh"
for tool in soffice pdftotext pdfinfo python3; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed (tools/install-packages.sh test)"; exit 77; }
done
rm -rf "$2" && mkdir -p "$2/class"
out=$(cd "$2" && pwd)
python3 - "$out/class/pc01-u.jsonl" <<'PY'
import json, random, sys, uuid
random.seed(2)
with open(sys.argv[1], "w") as journal:
    for i in range(150):
        right = [random.random() < 0.7 for _ in range(12)]
        score = sum(right) * 100 / 12
        grade = 5 if score > 85 else 4 if score >= 70 else 3 if score > 51 else 2
        journal.write(json.dumps(dict(
            id=str(uuid.uuid4()), time="2026-12-%02dT10:%02d:00+03:00" % (1 + i % 28, i % 60), program="exam",
            student="Ученица Номер %d" % i, user="u", host="pc01", test="/srv/школа/тесты/geography.key",
            test_id="ab" * 32, questions=list(range(1, 13)), answers=[random.choice("абвг") for _ in range(12)],
            right=right, attempts=None, right_count=sum(right), asked=12, score=score, grade=grade,
            seconds=random.random() * 600, version="1.0.0", finished=True), ensure_ascii=False) + "\n")
PY
"$quiztool" results --xlsx "$out/book.xlsx" "$out/class" > /dev/null
# One LibreOffice, given the time a loaded machine takes, ended with all it started.
bounded 300 soffice --headless "-env:UserInstallation=file://$out/profile" --convert-to pdf --outdir "$out" \
  "$out/book.xlsx" > "$out/soffice.log" 2>&1 ||
  { echo "LibreOffice did not print the workbook (exit $?; 124, or 137 when it had to be killed: not within five minutes): $(tail -3 "$out/soffice.log")" >&2; exit 1; }
[ -s "$out/book.pdf" ] || { echo "LibreOffice made no PDF of the workbook" >&2; exit 1; }
pages=$(pdfinfo "$out/book.pdf" | awk '/^Pages:/ {print $2}')
read -r width height < <(pdfinfo "$out/book.pdf" | awk '/^Page size:/ {print $3, $5}')
awk -v w="$width" -v h="$height" 'BEGIN { exit !(w > h && w > 840 && w < 843) }' ||
  { echo "pages are $width x $height pt, not landscape A4" >&2; exit 1; }
runs_pages=0
for ((page = 1; page <= pages; page++)); do
  text=$(pdftotext -layout -f "$page" -l "$page" "$out/book.pdf" -)
  grep -q 'Ученица Номер' <<< "$text" || continue
  runs_pages=$((runs_pages + 1))
  heading=$(grep -m1 'Дата' <<< "$text" || true)
  for column in Дата Ученик Программа Тест Балл Время Закончен 'Путь к тесту'; do
    grep -qF "$column" <<< "$heading" || { echo "page $page: the heading row lacks «$column»: $heading" >&2; exit 1; }
  done
  grep -qE ' [0-9]+:[0-9]{2} {2,}да ' <<< "$text" || { echo "page $page: no time as м:сс apart from «да»" >&2; exit 1; }
  # Each date in a column wide enough that it never runs into the name beside it.
  glued=$(grep 'Ученица Номер' <<< "$text" | grep -vE '^ *[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2} {2,}Ученица' || true)
  [ -z "$glued" ] || { echo "page $page: a date runs into its name: $(head -1 <<< "$glued")" >&2; exit 1; }
done
# The questions' sheet: its headings whole, and no share runs into the letter after it.
questions=$(pdftotext -layout "$out/book.pdf" - | grep -B1 -A100000 'Текст вопроса')
for heading in 'Чаще всего' 'неверно' 'Задан раз' 'Верно, %'; do
  grep -qF "$heading" <<< "$questions" || { echo "the questions' heading lacks «$heading»" >&2; exit 1; }
done
grep -qE ' [0-9]+[.,][0-9] {2,}[абвг]$' <<< "$questions" || { echo "no share apart from its letter: $questions" >&2; exit 1; }
! grep -qE '[0-9][.,][0-9][абвг]' <<< "$questions" || { echo "a share runs into its letter" >&2; exit 1; }
[ "$runs_pages" -ge 2 ] || { echo "the 150 runs took $runs_pages page(s): the heading's repeat is not seen" >&2; exit 1; }
echo "workbook printed: $pages landscape A4 pages, the runs on $runs_pages, each one page wide with its heading row"
