#!/usr/bin/python3
"""Lists the cells of a workbook for the balance tests, read with openpyxl.

    xlsx_cells.py <file.xlsx>

Prints "sheet<TAB>name<TAB>active 0/1" for each worksheet in order, then
"cell<TAB>sheet<TAB>row<TAB>column<TAB>s|n<TAB>value<TAB>number format" for every cell that
holds a value (tabs and line breaks of a text written as \\t, \\n, \\r).
"""
import sys

import openpyxl


def text(v):
    return str(v).replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    active = book.active.title
    for ws in book.worksheets:
        print("sheet\t%s\t%d" % (ws.title, 1 if ws.title == active else 0))
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                kind = "s" if isinstance(c.value, str) else "n"
                value = text(c.value) if kind == "s" else repr(float(c.value))
                print("cell\t%s\t%d\t%d\t%s\t%s\t%s" % (ws.title, c.row, c.column, kind, value, c.number_format))


if __name__ == "__main__":
    main()
