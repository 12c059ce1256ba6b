#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quiztool make of a .docx of 10,000 questions beside unpacking its
# word/document.xml alone (unzip -p), alternately, as medians of the runs,
# with the peak memory of each: the document as export writes it, and the
# same saved anew by LibreOffice (its runs, styles and numbering), and the
# same test as .odt.
# Usage: tools/benchmark-document.sh [runs, default 5] (after the benchmark preset is built)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/process-group.sh
runs=${1:-5}
quiztool=$PWD/build/benchmark/programs/quiztool
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$scratch/big.gift" <<'PY'
import random, sys
random.seed(2)
words = "река озеро гора столица страна море город область остров пролив залив материк океан".split()
with open(sys.argv[1], "w") as out:
    for n in range(10000):
        question = " ".join(random.choice(words) for _ in range(10)).capitalize() + "?"
        options = [" ".join(random.choice(words) for _ in range(3)) for _ in range(4)]
        right = random.randrange(4)
        out.write(question + " {" + " ".join(("=" if i == right else "~") + o for i, o in enumerate(options)) + "}\n\n")
PY
"$quiztool" make "$scratch/big.gift" "$scratch/big.key" > /dev/null
"$quiztool" export "$scratch/big.key" "$scratch/big.docx" > /dev/null
"$quiztool" export "$scratch/big.key" "$scratch/big.odt" > /dev/null
documents=(big.docx big.odt)
if command -v soffice > /dev/null; then
  mkdir -p "$scratch/office"
  bounded 600 soffice -env:UserInstallation=file://"$scratch/profile" --headless --convert-to docx \
    --outdir "$scratch/office" "$scratch/big.docx" > /dev/null 2>&1
  documents+=(office/big.docx)
fi
median() { cut -d' ' -f"$2" "$1" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
for document in "${documents[@]}"; do
  body=word/document.xml
  [[ $document == *.odt ]] && body=content.xml
  name=${document//\//-}
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %M" -a -o "$scratch/$name.make" "$quiztool" make "$scratch/$document" "$scratch/made.key" > /dev/null
    /usr/bin/time -f "%e %M" -a -o "$scratch/$name.unzip" unzip -p "$scratch/$document" "$body" > /dev/null
  done
  cmp -s "$scratch/made.key" "$scratch/big.key" && cmp -s "$scratch/obj/made.key.otv" "$scratch/obj/big.key.otv" ||
    { echo "$document: not the same pair" >&2; exit 1; }
  m=$(median "$scratch/$name.make" 1); mk=$(median "$scratch/$name.make" 2)
  u=$(median "$scratch/$name.unzip" 1); uk=$(median "$scratch/$name.unzip" 2)
  size=$(stat -c %s "$scratch/$document"); xml=$(unzip -p "$scratch/$document" "$body" | wc -c)
  awk -v d="$document" -v s="$size" -v x="$xml" -v m="$m" -v mk="$mk" -v u="$u" -v uk="$uk" 'BEGIN {
    printf "%s (%.2f MB, %s %.1f MB): make %.2f s, peak %.1f MB; unzip -p %.3f s, peak %.1f MB; ratio %.1f\n",
           d, s / 1e6, "body", x / 1e6, m, mk / 1024, u, uk / 1024, m / (u > 0 ? u : 0.01) }'
done
