#!/usr/bin/env python3
# static-server.py ROOT PORT_FILE: python's own static file server on a loopback port
# the system picks; the port is written to PORT_FILE once the server listens.
import functools
import http.server
import os
import sys

root, port_file = sys.argv[1], sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
