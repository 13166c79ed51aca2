# The cells of an Excel workbook's first sheet as python3-xlrd reads them.
# Usage: read_xls.py FILE   -> JSON: [[row, column, text, is text], ...] for every non-empty cell
import json, sys, xlrd

sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
cells = []
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            cells.append([r, c, cell.value, cell.ctype == xlrd.XL_CELL_TEXT])
print(json.dumps(cells))
