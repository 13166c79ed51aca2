# The shared strings of an Excel workbook as python3-xlrd reads them, and the records that hold
# them as Excel finds them: the largest record's data, and for each entry of the string index
# (EXTSST) whether it points into the string table at the start of the string it stands for.
# Usage: read_xls_strings.py FILE
#   -> JSON {"strings": [...], "largest": bytes, "perBucket": n, "index": [[string number, found], ...]}
import json, struct, sys, xlrd
from xlrd import compdoc

data = open(sys.argv[1], 'rb').read()
strings = xlrd.open_workbook(file_contents=data, on_demand=True)._sharedstrings
stream = compdoc.CompDoc(data, logfile=sys.stderr).get_named_stream('Workbook')

records = []   # (position, type, length of its data)
position = 0
while position + 4 <= len(stream):
    kind, length = struct.unpack_from('<HH', stream, position)
    records.append((position, kind, length))
    position += 4 + length
starts = {p: (kind, length) for p, kind, length in records}

per_bucket, index = 0, []
for position, kind, length in records:
    if kind != 0x00ff:
        continue
    per_bucket, = struct.unpack_from('<H', stream, position + 4)
    for k in range((length - 2) // 8):
        at, offset, _ = struct.unpack_from('<IHH', stream, position + 6 + 8 * k)
        number = k * per_bucket
        expected = strings[number].encode('utf-16-le')
        record = starts.get(at - offset)
        found = record is not None and record[0] in (0x00fc, 0x003c) and 4 <= offset < 4 + record[1]
        if found:
            units, flags = struct.unpack_from('<HB', stream, at)
            width = 2 if flags & 1 else 1
            room = (at - offset + 4 + record[1] - (at + 3)) // width
            shown = min(units, room)
            first = stream[at + 3:at + 3 + shown * width]
            first = first.decode('utf-16-le') if width == 2 else first.decode('latin-1')
            found = units * 2 == len(expected) and first.encode('utf-16-le') == expected[:shown * 2]
        index.append([number, found])

print(json.dumps({"strings": strings, "largest": max(length for _, _, length in records),
                  "perBucket": per_bucket, "index": index}))
