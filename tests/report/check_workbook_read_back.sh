#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads a workbook of 5,000 runs back through LibreOffice headless, as a
# teacher's spreadsheet opens it: its rows are written and deflated in
# pieces side by side, and every run must come back in its place, a name
# that looks like a formula, markup or has blanks at its ends as it was
# written, and the counts as numbers.
# Usage: check_workbook_read_back.sh QUIZTOOL OUT_DIR (exit 77: skipped, no LibreOffice)
set -euo pipefail
quiztool=$1
. "$(dirname "$0")/../../tools/process-group.sh"
for tool in soffice python3; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed (tools/install-packages.sh test)"; exit 77; }
done
rm -rf "$2" && mkdir -p "$2/class"
out=$(cd "$2" && pwd)
python3 - "$out/class/pc01-u.jsonl" "$out/expected.json" <<'PY'
import json, random, sys, uuid
random.seed(3)
odd = ["=1+%d", "<b>Ученица & Co</b> %d", " Ученица %d ", "+%d", "Ученица «%d»; \"в кавычках\", с запятой"]
expected = []
with open(sys.argv[1], "w") as journal:
    for i in range(5000):
        right = [random.random() < 0.7 for _ in range(12)]
        score = sum(right) * 100 / 12
        grade = 5 if score > 85 else 4 if score >= 70 else 3 if score > 51 else 2 if score <= 50 else None
        name = (odd[i % len(odd)] if i % 7 == 0 else "Ученица Номер %d") % i
        # Each run a minute after the last: the report's order is the journal's.
        time = "2026-%02d-%02dT%02d:%02d:00+03:00" % (9 + i // 40320, 1 + i // 1440 % 28, i // 60 % 24, i % 60)
        journal.write(json.dumps(dict(
            id=str(uuid.UUID(int=random.getrandbits(128), version=4)), time=time, program="exam",
            student=name, user="u", host="pc01", test="/srv/школа/тесты/geography.key",
            test_id="ab" * 32, questions=list(range(1, 13)), answers=[random.choice("абвг") for _ in range(12)],
            right=right, attempts=None, right_count=sum(right), asked=12, score=score, grade=grade,
            seconds=random.random() * 600, version="1.0.0", finished=True), ensure_ascii=False) + "\n")
        expected.append([name, sum(right)])
json.dump(expected, open(sys.argv[2], "w"), ensure_ascii=False)
PY
"$quiztool" results --xlsx "$out/book.xlsx" "$out/class" > /dev/null
# The first sheet as CSV in UTF-8 (filter token 3: code page 76), texts quoted, numbers as numbers.
bounded 300 soffice --headless "-env:UserInstallation=file://$out/profile" \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false' --outdir "$out" "$out/book.xlsx" \
  > "$out/soffice.log" 2>&1 ||
  { echo "LibreOffice did not read the workbook (exit $?; 124, or 137 when it had to be killed: not within five minutes): $(tail -3 "$out/soffice.log")" >&2; exit 1; }
[ -s "$out/book.csv" ] || { echo "LibreOffice made no CSV of the workbook" >&2; exit 1; }
python3 - "$out/book.csv" "$out/expected.json" <<'PY'
import csv, json, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
expected = json.load(open(sys.argv[2], encoding="utf-8"))
heading = rows[0]
name, right = heading.index("Ученик"), heading.index("Верно")
if len(rows) - 1 != len(expected):
    sys.exit("LibreOffice read %d runs of %d" % (len(rows) - 1, len(expected)))
for number, (row, (student, count)) in enumerate(zip(rows[1:], expected), start=2):
    if row[name] != student or row[right] != str(count):
        sys.exit("row %d: LibreOffice read %r, %r; the journal has %r, %d" % (number, row[name], row[right], student, count))
print("workbook read back: %d runs in their order, every name as written" % len(expected))
PY
