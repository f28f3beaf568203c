#!/usr/bin/env python3
"""check-flags.py PO_FILE TEMPLATE

Fails when an entry of the catalogue lacks a flag (such as c-format) that the same
entry carries in the template: without it, msgfmt --check does not compare the
translation's placeholders with those of the key."""
import subprocess
import sys


def entries(path):
    """Maps each entry of a PO file, by its context and key as written, to its flags."""
    # msgcat writes every file alike: one entry per block, each string on one line.
    text = subprocess.run(["msgcat", "--no-wrap", path], check=True, capture_output=True,
                          text=True, encoding="utf-8").stdout
    found = {}
    for block in text.split("\n\n"):
        flags, identity, inside = set(), [], False
        for line in block.splitlines():
            if line.startswith("#,"):
                flags |= {flag.strip() for flag in line[2:].split(",")}
            elif line.startswith(("msgctxt ", "msgid ")):
                identity.append(line)
                inside = True
            elif line.startswith('"') and inside:
                identity.append(line)
            else:
                inside = False
        if identity and identity != ['msgid ""']:
            found[tuple(identity)] = flags - {"fuzzy"}
    return found


def main(catalogue, template):
    translated = entries(catalogue)
    failed = False
    for identity, flags in entries(template).items():
        lacking = flags - translated.get(identity, flags)
        if lacking:
            failed = True
            print(f"{catalogue}: {' '.join(identity)} lacks {', '.join(sorted(lacking))}",
                  file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
