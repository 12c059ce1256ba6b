#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the report of the sample class's journal in headless Chromium, as
# a teacher's browser shows it: the page must draw, and its text, charts'
# labels included, must be what a screen reader would read.
# Usage: check_html_report.sh QUIZTOOL EXAMPLES_DIR OUT_DIR (exit 77: skipped, no Chromium)
set -euo pipefail
quiztool=$1 examples=$2
. "$(dirname "$0")/../../tools/process-group.sh"
command -v chromium > /dev/null || { echo "SKIPPED: chromium is not installed (tools/install-packages.sh test)"; exit 77; }
mkdir -p "$3"
out=$(cd "$3" && pwd)  # absolute, for the file:// address
"$quiztool" results --tests "$examples" --html "$out/report.html" "$examples/journal" > "$out/report.txt"
browser=(chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-dev-shm-usage --hide-scrollbars
         --user-data-dir="$out/profile" --window-size=900,1300)
# One Chromium gives both the page as drawn and its text, in the time a
# loaded machine takes, and is ended with all it started.
bounded 300 "${browser[@]}" --dump-dom --screenshot="$out/report.png" "file://$out/report.html" \
  > "$out/dom.html" 2> "$out/chromium.log" ||
  { echo "Chromium failed (exit $?; 124, or 137 when it had to be killed: not within five minutes): $(tail -3 "$out/chromium.log")" >&2; exit 1; }
for text in 'lang="ru"' '<h1>Результаты тестов</h1>' '<title id="grades">Число оценок</title>' \
            '<title id="questions-1">Доля верных ответов на экзамене</title>' '>Оценка 5</text>' '>Вопрос 1</text>' \
            '<h2>Вопросы теста geography.key</h2>' '<h3>Тренировка: доля верных с первой попытки' \
            '>Какая река самая длинная в Европе?</text>' '<td>тренировка</td>' \
            '<caption>Попытки по времени</caption>' 'Попыток: '; do
  grep -qF "$text" "$out/dom.html" || { echo "the rendered page lacks: $text" >&2; exit 1; }
done
if grep -qiE '<script|src="http|href="http|@import|url\(' "$out/report.html"; then
  echo "the page reaches outside itself" >&2
  exit 1
fi
size=$(stat -c %s "$out/report.png")
[ "$size" -gt 10000 ] || { echo "the rendered picture is $size bytes: nothing drawn" >&2; exit 1; }
echo "report rendered: $(grep -c '<rect' "$out/dom.html") bars, $size-byte picture"
