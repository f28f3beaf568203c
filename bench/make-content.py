#!/usr/bin/env python3
"""Writes the mixed contents the benchmarks pack into archives, the same every run: large
incompressible files (photos), text that deflates and many small files, about 340 MiB
in 4,060 files. Usage: make-content.py FOLDER [large]  (large: one 300 MiB file instead)"""
import base64
import os
import random
import sys

root = sys.argv[1]
rng = random.Random(179)


def put(name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


if sys.argv[2:] == ["large"]:
    with open(os.path.join(root, "FOTOS.DAT"), "wb") as f:
        for _ in range(300):
            f.write(rng.randbytes(1024 * 1024))
    sys.exit(0)
for i in range(60):
    put(f"FOTO/{i // 10}/model{i}.jpg", rng.randbytes(4 * 1024 * 1024))
for i in range(2000):
    put(f"TEKST/{i // 100}/artikel{i}.txt", base64.encodebytes(rng.randbytes(36 * 1024)))
for i in range(2000):
    put(f"KLEIN/{i // 200}/item{i}.dat", rng.randbytes(rng.randrange(0, 8192)))
