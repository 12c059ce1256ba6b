#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads an .xlsx back as a spreadsheet would: each sheet by name in order,
# each cell's value (shared and inline strings resolved, numbers as numbers)
# and its number format, and each sheet's print settings, printed as JSON:
# {"sheets": {NAME: [{COLUMN: value, COLUMN_format: code}, ...]},
#  "print": {NAME: {"orientation", "paper", "fit_to_page", "fit_width", "fit_height", "title_rows", "dimension"}}}
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS = {"m": M, "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
BUILT_IN_FORMATS = {0: "General", 1: "0", 2: "0.00", 14: "mm-dd-yy", 49: "@"}


def text_of(item):
    return "".join(t.text or "" for t in item.iter("{%s}t" % M))


def number_formats(book):
    styles = ET.fromstring(book.read("xl/styles.xml"))
    codes = dict(BUILT_IN_FORMATS)
    for fmt in styles.iter("{%s}numFmt" % M):
        codes[int(fmt.get("numFmtId"))] = fmt.get("formatCode")
    cell_formats = styles.find("m:cellXfs", NS)
    return [codes.get(int(xf.get("numFmtId", "0")), "?") for xf in cell_formats.findall("m:xf", NS)]


def main(path):
    book = zipfile.ZipFile(path)
    strings = []
    if "xl/sharedStrings.xml" in book.namelist():
        strings = [text_of(item) for item in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS)]
    formats = number_formats(book)
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    rels = ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))
    targets = {rel.get("Id"): rel.get("Target") for rel in rels}
    names = [sheet.get("name") for sheet in workbook.find("m:sheets", NS)]
    titles = {}
    defined = workbook.find("m:definedNames", NS)
    for name in defined if defined is not None else []:
        if name.get("name") == "_xlnm.Print_Titles":
            titles[names[int(name.get("localSheetId"))]] = name.text
    sheets, printing = {}, {}
    for sheet in workbook.find("m:sheets", NS):
        name = sheet.get("name")
        root = ET.fromstring(book.read("xl/" + targets[sheet.get("{%s}id" % NS["r"])]))
        rows = []
        for row in root.iter("{%s}row" % M):
            cells = {}
            for cell in row.findall("m:c", NS):
                column = re.match(r"[A-Z]+", cell.get("r")).group(0)
                kind = cell.get("t")
                if kind == "inlineStr":
                    value = text_of(cell.find("m:is", NS))
                else:
                    v = cell.find("m:v", NS)
                    if v is None:
                        continue
                    value = strings[int(v.text)] if kind == "s" else (v.text == "1" if kind == "b" else float(v.text))
                cells[column] = value
                cells[column + "_format"] = formats[int(cell.get("s", "0"))]
            rows.append(cells)
        sheets[name] = rows
        setup = root.find("m:pageSetup", NS)
        fit = root.find("m:sheetPr/m:pageSetUpPr", NS)
        dimension = root.find("m:dimension", NS)
        printing[name] = {
            "orientation": setup.get("orientation") if setup is not None else None,
            "paper": setup.get("paperSize") if setup is not None else None,
            "fit_width": setup.get("fitToWidth", "1") if setup is not None else None,
            "fit_height": setup.get("fitToHeight", "1") if setup is not None else None,
            "fit_to_page": fit is not None and fit.get("fitToPage") == "1",
            "title_rows": titles.get(name),
            "dimension": dimension.get("ref") if dimension is not None else None,
        }
    print(json.dumps({"sheets": sheets, "print": printing}, ensure_ascii=False))


main(sys.argv[1])
