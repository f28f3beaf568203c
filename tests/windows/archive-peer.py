#!/usr/bin/env python3
# Makes and checks archives on the Linux side for Windows test programs under Wine, which
# cannot start a Linux program and wait for it: Info-ZIP zip and unzip, sha256sum and the
# archive scripts of one folder, each run in a fresh folder over the files the client sent.
# Only the options the tests use are let through, as an argument list, never to a shell;
# every size is bounded before it is read.
#
# One request per connection, every length a little-endian u32, a blob its length then
# its bytes:
#   request:  argc, argc blobs (argument "{archive}" stands for the archive's path);
#             file count, per file a name blob and a data blob (written below the folder
#             the program runs in); one byte 1 and a blob (the archive before the run) or 0
#   answer:   exit status (i32, -1 when refused or not run); one byte 1 and a blob (the
#             archive after the run) or 0; a blob of what the program printed; a blob
#             saying why a request was refused
# Usage: archive-peer.py <scripts folder>   (prints the port it listens on, then serves)
import os
import re
import socket
import socketserver
import struct
import subprocess
import sys
import tempfile

MAX_ARGS = 64
MAX_TEXT = 4096
MAX_FILES = 1024
MAX_BYTES = 64 << 20  # files and archive of one request together
MAX_OUTPUT = 1 << 20
RUN_SECONDS = 120

SCRIPTS = os.path.realpath(sys.argv[1])
# Per program: options taken alone, options that take the next argument as their value.
PROGRAMS = {
    "zip": ({"-q", "-r"}, {"-P", "-n"}),
    "unzip": ({"-qq", "-t"}, {"-P"}),
    "sha256sum": (set(), set()),
}
SCRIPT_NAME = re.compile(r"[a-z][a-z-]*\.py")
SCRIPT_WORD = re.compile(r"[a-z0-9]+")


class Refused(Exception):
    pass


def plain_name(name):
    """A relative name inside the working folder that no program takes for an option."""
    if (not name or len(name) > MAX_TEXT or "\0" in name or name[0] in "-@/"
            or ".." in name.split("/")):
        raise Refused("name refused: %r" % name)
    return name


def command(args, archive):
    if not args:
        raise Refused("no program")
    program, rest = args[0], args[1:]
    if program == "python3":
        if not rest or not SCRIPT_NAME.fullmatch(rest[0]):
            raise Refused("no such script")
        script = os.path.join(SCRIPTS, rest[0])
        if not os.path.isfile(script):
            raise Refused("no such script")
        for a in rest[1:]:
            if a != "{archive}" and not SCRIPT_WORD.fullmatch(a):
                raise Refused("script argument refused: %r" % a)
        return [sys.executable, script] + [archive if a == "{archive}" else a for a in rest[1:]]
    if program not in PROGRAMS:
        raise Refused("program refused: %r" % program)
    alone, valued = PROGRAMS[program]
    argv = [program]
    i = 0
    while i < len(rest):
        a = rest[i]
        if a in alone:
            argv.append(a)
        elif a in valued and i + 1 < len(rest):
            argv += [a, rest[i + 1]]
            i += 1
        elif a == "{archive}":
            argv.append(archive)
        else:
            argv.append(plain_name(a))
        i += 1
    return argv


class Handler(socketserver.StreamRequestHandler):
    timeout = 60

    def exact(self, size):
        data = self.rfile.read(size)
        if len(data) != size:
            raise Refused("request cut short")
        return data

    def number(self):
        return struct.unpack("<I", self.exact(4))[0]

    def blob(self, limit):
        size = self.number()
        if size > limit:
            raise Refused("request too large")
        return self.exact(size)

    def text(self):
        return self.blob(MAX_TEXT).decode("utf-8", "surrogateescape")

    def answer(self, status, archive, output, why):
        parts = [struct.pack("<i", status)]
        if archive is None:
            parts.append(b"\0")
        else:
            parts.append(b"\1" + struct.pack("<I", len(archive)) + archive)
        for blob in (output, why.encode()):
            parts.append(struct.pack("<I", len(blob)) + blob)
        self.wfile.write(b"".join(parts))

    def handle(self):
        try:
            self.serve()
        except Refused as refused:
            self.answer(-1, None, b"", str(refused))
        except (OSError, struct.error):
            pass

    def serve(self):
        argc = self.number()
        if argc > MAX_ARGS:
            raise Refused("too many arguments")
        args = [self.text() for _ in range(argc)]
        count = self.number()
        if count > MAX_FILES:
            raise Refused("too many files")
        budget = MAX_BYTES
        files = []
        for _ in range(count):
            name = plain_name(self.text())
            data = self.blob(budget)
            budget -= len(data)
            files.append((name, data))
        archive_bytes = self.blob(budget) if self.exact(1) == b"\1" else None
        with tempfile.TemporaryDirectory(prefix="archive-peer-") as work:
            folder = os.path.join(work, "files")
            archive = os.path.join(work, "archive.zip")
            argv = command(args, archive)
            os.mkdir(folder)
            for name, data in files:
                path = os.path.join(folder, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as out:
                    out.write(data)
            if archive_bytes is not None:
                with open(archive, "wb") as out:
                    out.write(archive_bytes)
            try:
                run = subprocess.run(argv, cwd=folder, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     timeout=RUN_SECONDS, check=False)
                status, output = run.returncode, run.stdout[:MAX_OUTPUT]
            except (OSError, subprocess.TimeoutExpired) as failure:
                raise Refused("did not run: %s" % failure)
            result = None
            if os.path.isfile(archive):
                with open(archive, "rb") as made:
                    result = made.read()
            self.answer(status, result, output, "")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
