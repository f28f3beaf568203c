# Entries deep below folders whose names differ only in case from one entry to the next.
import random, sys, zipfile
rng = random.Random(7)
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(40):
        route = "/".join("".join(rng.choice((c, c.upper())) for c in "map") for _ in range(120))
        z.writestr(route + "/f%d.txt" % i, b"%d" % i)
