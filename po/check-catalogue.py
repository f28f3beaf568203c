#!/usr/bin/env python3
"""check-catalogue.py CATALOGUE TEMPLATE

Fails, naming each text and where the sources use it, when the catalogue leaves a text
of the template (every key the sources pass through _() or mark with N_()) without a
translation: missing, empty or fuzzy, or lacking a flag such as c-format that the
template gives it (without the flag msgfmt --check does not compare the placeholders).

The wizard's own texts are written in Dutch, in the folders DUTCH_FOLDERS; the Dutch
catalogue needs no entry for a key that only those folders use. Every other key, in
every catalogue, needs a translation: a Dutch key used elsewhere carries itself.
Keys that only the toolkit (Qt) asks for may stay in a catalogue."""
import subprocess
import sys

SOURCE_LANGUAGE = "nl"
DUTCH_FOLDERS = ("app/", "wizard/", "install/")


class Entry:
    def __init__(self):
        self.flags = set()
        self.references = []
        self.identity = []
        self.translation = []


def entries(path):
    """Each entry of a PO file by its context and key as written (msgcat writes every
    file alike: one entry per block, each string on one line)."""
    run = subprocess.run(["msgcat", "--no-wrap", path], capture_output=True, text=True,
                         encoding="utf-8")
    if run.returncode != 0:
        sys.exit(f"{path}: msgcat cannot read it:\n{run.stderr}")
    text = run.stdout
    found, header = {}, ""
    for block in text.split("\n\n"):
        entry, target = Entry(), None
        for line in block.splitlines():
            if line.startswith("#,"):
                entry.flags |= {flag.strip() for flag in line[2:].split(",")}
            elif line.startswith("#:"):
                entry.references += line[2:].split()
            elif line.startswith(("msgctxt ", "msgid ")):
                target = entry.identity
                target.append(line)
            elif line.startswith("msgstr"):
                target = entry.translation
                target.append(line.split(" ", 1)[1])
            elif line.startswith('"') and target is not None:
                target.append(line)
        if entry.identity == ['msgid ""']:
            header = "".join(entry.translation)
        elif entry.identity:
            found[tuple(entry.identity)] = entry
    return found, header


def language_of(header):
    for field in header.replace('"', "").split("\\n"):
        if field.startswith("Language:"):
            return field.split(":", 1)[1].strip()
    return ""


def main(catalogue, template):
    translated, header = entries(catalogue)
    keys, _ = entries(template)
    language = language_of(header)
    if not language:
        print(f"{catalogue}: the header names no Language", file=sys.stderr)
        return 1
    problems = []
    for identity, key in keys.items():
        if language == SOURCE_LANGUAGE and key.references and all(
                reference.startswith(DUTCH_FOLDERS) for reference in key.references):
            continue
        entry = translated.get(identity)
        if entry is None:
            why = "has no translation"
        elif "fuzzy" in entry.flags:
            why = "has only a fuzzy translation"
        elif all(string == '""' for string in entry.translation):
            why = "is not translated"
        elif key.flags - {"fuzzy"} - entry.flags:
            why = "lacks the flag " + ", ".join(sorted(key.flags - {"fuzzy"} - entry.flags))
        else:
            continue
        problems.append(f"{catalogue}: {' '.join(identity)} {why} "
                        f"(used in {', '.join(key.references)})")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{catalogue}: {len(problems)} text(s) the user can see lack a {language} "
              "translation", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
