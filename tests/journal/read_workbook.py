#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads an .xlsx back as a spreadsheet would: each sheet by name, each cell's
# value (shared strings resolved, numbers as numbers), printed as JSON.
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}

def main(path):
    book = zipfile.ZipFile(path)
    strings = []
    if "xl/sharedStrings.xml" in book.namelist():
        for item in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
            strings.append("".join(t.text or "" for t in item.iter("{%s}t" % NS["m"])))
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    rels = ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))
    targets = {rel.get("Id"): rel.get("Target") for rel in rels}
    sheets = {}
    for sheet in workbook.find("m:sheets", NS):
        target = "xl/" + targets[sheet.get("{%s}id" % NS["r"])]
        rows = []
        for row in ET.fromstring(book.read(target)).iter("{%s}row" % NS["m"]):
            cells = {}
            for cell in row.findall("m:c", NS):
                column = re.match(r"[A-Z]+", cell.get("r")).group(0)
                value = cell.find("m:v", NS)
                if value is None:
                    continue
                kind = cell.get("t")
                cells[column] = strings[int(value.text)] if kind == "s" else (value.text == "1" if kind == "b" else float(value.text))
                cells[column + "_style"] = cell.get("s")
            rows.append(cells)
        sheets[sheet.get("name")] = rows
    print(json.dumps(sheets, ensure_ascii=False))

main(sys.argv[1])
