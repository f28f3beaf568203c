#!/usr/bin/env python3
"""check-engine-texts.py SOURCE_ROOT

The extraction engine reports in its own English words, and the host translates them
by the forms listed in platform/zip/EngineTexts.cpp. Fails, naming each, when a text in
the engine's sources (a string literal that holds a blank) is part of none of those
forms: such a message would reach the user untranslated."""
import pathlib
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def literals(code):
    """The string literals of C or C++ code, comments and #include lines left out."""
    code = COMMENT.sub("", code)
    code = re.sub(r'^\s*#\s*include[^\n]*', "", code, flags=re.M)
    return LITERAL.findall(code)


def main(root):
    root = pathlib.Path(root)
    table = (root / "platform/zip/EngineTexts.cpp").read_text(encoding="utf-8")
    forms = re.findall(r'N_\("((?:[^"\\]|\\.)*)"\)', table)
    if not forms:
        print("platform/zip/EngineTexts.cpp lists no forms", file=sys.stderr)
        return 1
    pieces = [piece for form in forms for piece in form.split("%s")]
    problems = []
    for source in sorted((root / "engine").glob("*.cpp")):
        for text in literals(source.read_text(encoding="utf-8")):
            # Only texts for people hold a blank; names, paths and symbols do not.
            if " " not in text.strip() and not re.fullmatch(r"[A-Z][a-z]+ ?", text):
                continue
            if not any(text in piece for piece in pieces):
                problems.append(f'{source.relative_to(root)}: "{text}" is part of no form '
                                "in platform/zip/EngineTexts.cpp")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
