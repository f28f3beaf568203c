#!/usr/bin/env python3
# A TLS peer whose answers only the close delimits: on the path /notice it ends with TLS's
# closing notice, on /silent it answers nothing until the client leaves, on any other
# path it cuts the connection without the notice.
# Usage: close-peer.py <certificate.pem> <key.pem> <port>
import socket
import ssl
import sys

context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.minimum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.create_server(("127.0.0.1", int(sys.argv[3])))
while True:
    connection, _ = listener.accept()
    try:
        tls = context.wrap_socket(connection, server_side=True)
        request = b""
        while b"\r\n\r\n" not in request:
            part = tls.recv(4096)
            if not part:
                break
            request += part
        if request.startswith(b"GET /silent "):
            while tls.recv(4096):
                pass
            tls.close()
            continue
        tls.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + b"x" * 5000)
        if request.startswith(b"GET /notice "):
            tls.unwrap().close()
        else:
            # A shutdown of the socket under the TLS layer sends no closing notice.
            tls.shutdown(socket.SHUT_RDWR)
            tls.close()
    except (OSError, ssl.SSLError):
        connection.close()
