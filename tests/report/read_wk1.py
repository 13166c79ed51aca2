# A Lotus 1-2-3 WK1 worksheet read record by record as the format lays them out: a 16-bit
# opcode, a 16-bit length and the data, little-endian; BOF (0x00, version 0x0406) first, EOF
# (0x01) last, RANGE (0x06) the used area, LABEL (0x0f): format byte, column, row, then the
# alignment prefix and the text ending in a NUL.
# Usage: read_wk1.py FILE -> JSON: {"records": [opcode, ...], "version", "range", "labels": [[row, column, prefix, text]]}
import json, struct, sys

data = open(sys.argv[1], "rb").read()
out = {"records": [], "labels": [], "version": None, "range": None}
at = 0
while at < len(data):
    opcode, length = struct.unpack_from("<HH", data, at)
    body = data[at + 4:at + 4 + length]
    assert len(body) == length, "record cut short"
    out["records"].append(opcode)
    if opcode == 0x00:
        out["version"] = struct.unpack("<H", body)[0]
    elif opcode == 0x06:
        out["range"] = list(struct.unpack("<HHHH", body))
    elif opcode == 0x0f:
        fmt, column, row = struct.unpack_from("<BHH", body)
        assert body[-1] == 0, "label without its NUL"
        text = body[5:-1].decode("ascii")
        out["labels"].append([row, column, text[0], text[1:]])
    at += 4 + length
print(json.dumps(out))
