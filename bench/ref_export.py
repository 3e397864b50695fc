#!/usr/bin/env python3
"""Reference exports for the benchmark: the same table to a workbook with
dbfread + XlsxWriter (constant memory) or dbfread + xlwt (65,536-row sheets).

  ref_export.py xlsx|xls TABLE.DBF OUT SHEETNAME

Numbers become number cells, everything else text, a header row on every
sheet, as the program's own export does. Run with /usr/bin/python3.
"""
import datetime
import decimal
import sys

import dbfread

NUMERIC = (int, float, decimal.Decimal)


def rows_of(path):
    table = dbfread.DBF(path, encoding="cp1252", char_decode_errors="replace")
    return table.field_names, table


def cell(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return "True" if v else "False"
    if isinstance(v, NUMERIC):
        return float(v)
    if isinstance(v, (datetime.date, datetime.datetime)):
        return str(v)
    return v


def to_xlsx(path, out, sheet):
    import xlsxwriter
    names, table = rows_of(path)
    book = xlsxwriter.Workbook(out, {"constant_memory": True})
    ws = book.add_worksheet(sheet)
    ws.write_row(0, 0, names)
    r = 1
    for rec in table:
        for c, v in enumerate(rec.values()):
            v = cell(v)
            if v is None:
                continue
            if isinstance(v, float):
                ws.write_number(r, c, v)
            else:
                ws.write_string(r, c, v)
        r += 1
    book.close()


def to_xls(path, out, sheet, per_sheet=65536):
    import xlwt
    names, table = rows_of(path)
    book = xlwt.Workbook(encoding="utf-8")
    ws, r, n = None, per_sheet, 1
    for rec in table:
        if r == per_sheet:
            ws = book.add_sheet(sheet if n == 1 else "%s_%d" % (sheet, n))
            n += 1
            for c, name in enumerate(names):
                ws.write(0, c, name)
            r = 1
        row = ws.row(r)
        for c, v in enumerate(rec.values()):
            v = cell(v)
            if v is None:
                continue
            if isinstance(v, str) and len(v) > 32767:
                v = v[:32767]
            row.write(c, v)
        r += 1
        if r % 1000 == 0:
            ws.flush_row_data()
    book.save(out)


def main():
    kind, path, out, sheet = sys.argv[1:5]
    (to_xlsx if kind == "xlsx" else to_xls)(path, out, sheet)


if __name__ == "__main__":
    main()
