# One entry of 2 MiB whose headers declare 10 bytes.
import struct, sys, zipfile
path, method = sys.argv[1], {"deflate": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2,
                             "store": zipfile.ZIP_STORED}[sys.argv[2]]
with zipfile.ZipFile(path, "w", method) as z:
    z.writestr("big.txt", b"x" * (2 << 20))
data = bytearray(open(path, "rb").read())
struct.pack_into("<I", data, 22, 10)
central = data.find(b"PK\x01\x02")
struct.pack_into("<I", data, central + 24, 10)
open(path, "wb").write(data)
