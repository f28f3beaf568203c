# Fifty directory entries that all point at the data of the first.
import struct, sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a000.txt", b"\0" * (1 << 20))
data = open(path, "rb").read()
central = data.find(b"PK\x01\x02")
end = data.find(b"PK\x05\x06")
record = data[central:end]
entries = b"".join(record.replace(b"a000.txt", b"a%03d.txt" % i) for i in range(50))
tail = bytearray(data[end:])
struct.pack_into("<HHII", tail, 8, 50, 50, len(entries), central)
open(path, "wb").write(data[:central] + entries + bytes(tail))
