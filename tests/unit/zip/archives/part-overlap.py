# Two entries whose data partly overlap: the second's header lies inside the first's data,
# not at the same place.
import io, struct, sys, zipfile
path = sys.argv[1]
inner = io.BytesIO()
with zipfile.ZipFile(inner, "w", zipfile.ZIP_STORED) as z:
    z.writestr("b.txt", b"B" * 100)
raw = inner.getvalue()
local = raw[:raw.find(b"PK\x01\x02")]
with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
    z.writestr("a.txt", b"A" * 500 + local + b"A" * 500)
    z.writestr("b.txt", b"B" * 100)
data = bytearray(open(path, "rb").read())
second = data.find(b"PK\x01\x02", data.find(b"PK\x01\x02") + 4)
struct.pack_into("<I", data, second + 42, 30 + len("a.txt") + 500)
open(path, "wb").write(data)
