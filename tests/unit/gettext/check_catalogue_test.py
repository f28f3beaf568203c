#!/usr/bin/env python3
"""check_catalogue_test.py CHECK_SCRIPT

Runs the catalogue check over small crafted catalogues and fails when it accepts a gap
or refuses a complete catalogue."""
import pathlib
import subprocess
import sys
import tempfile

TEMPLATE = '''msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\\n"

#: wizard/ufrmMain.cpp:10
msgid "Bent u zeker ?"
msgstr ""

#: platform/http/IdHTTP.cpp:20
#, c-format
msgid "Invalid URL: %s"
msgstr ""

#: wizard/FormDesign.cpp:5 platform/qt/FolderField.cpp:7
msgid "Map"
msgstr ""
'''

HEADER = '''msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\\n"
"Language: {language}\\n"

'''

COMPLETE = '''msgid "Bent u zeker ?"
msgstr "Êtes-vous sûr ?"

#, c-format
msgid "Invalid URL: %s"
msgstr "URL non valide : %s"

msgid "Map"
msgstr "Dossier"
'''

DUTCH = '''#, c-format
msgid "Invalid URL: %s"
msgstr "Ongeldige URL: %s"

msgid "Map"
msgstr "Map"
'''

# language, catalogue body, accepted, a text that the check's report must hold
CASES = [
    ("fr", COMPLETE, True, ""),
    ("fr", COMPLETE.replace('msgstr "Êtes-vous sûr ?"', 'msgstr ""'), False, "not translated"),
    ("fr", COMPLETE.replace('msgid "Map"\nmsgstr "Dossier"\n', ""), False,
     "wizard/FormDesign.cpp:5"),
    ("fr", COMPLETE.replace("#, c-format\n", ""), False, "c-format"),
    ("fr", COMPLETE.replace('msgid "Map"', '#, fuzzy\nmsgid "Map"'), False, "fuzzy"),
    # The Dutch catalogue needs no entry for a text only the Dutch-written wizard uses,
    # but every platform text, and a Dutch text that the platform uses as well.
    ("nl", DUTCH, True, ""),
    ("nl", DUTCH.replace('msgid "Map"\nmsgstr "Map"\n', ""), False, "platform/qt"),
    ("nl", DUTCH.replace('msgstr "Ongeldige URL: %s"', 'msgstr ""'), False, "Invalid URL"),
    ("", COMPLETE, False, "Language"),
]


def main(check):
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        template = pathlib.Path(folder, "default.pot")
        template.write_text(TEMPLATE, encoding="utf-8")
        for number, (language, body, accepted, reported) in enumerate(CASES):
            catalogue = pathlib.Path(folder, f"case{number}.po")
            header = HEADER.format(language=language)
            if not language:
                header = header.replace('"Language: \\n"\n', "")
            catalogue.write_text(header + body, encoding="utf-8")
            run = subprocess.run([sys.executable, check, str(catalogue), str(template)],
                                 capture_output=True, text=True)
            if (run.returncode == 0) != accepted or reported not in run.stderr:
                failed = True
                print(f"case {number} ({language}): exit {run.returncode}, expected "
                      f"{'success' if accepted else 'failure'} with {reported!r}:\n"
                      f"{run.stderr}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
