#!/usr/bin/python3
"""fake_server.py PORT_FILE LOG_DIR [CERT KEY]: a server that merely answers on 127.0.0.1 as a
PostgreSQL server would, to see what a client gives away to it. It writes its port to PORT_FILE,
then for each connection: to an SSLRequest it answers 'N' (TLS declined), or with CERT and KEY
'S' and a TLS handshake with that certificate; to the startup message it answers
AuthenticationCleartextPassword, and whatever comes after (decrypted) is recorded, then an
ErrorResponse ends the connection. Connection n's bytes go to LOG_DIR/n, appended as they
arrive, so that the file is complete once the client has gone."""
import os
import socket
import ssl
import struct
import sys
import threading

SSL_REQUEST = 80877103
GSS_REQUEST = 80877104


def read_exactly(conn, n, record):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        record(chunk)
        data += chunk
    return data


def serve(conn, path, context):
    with open(path, "ab", buffering=0) as log:
        record = log.write
        try:
            while True:
                # A message without a type byte: its length, then a code.
                length, code = struct.unpack("!II", read_exactly(conn, 8, record))
                if code in (SSL_REQUEST, GSS_REQUEST):
                    if code == SSL_REQUEST and context is not None:
                        conn.sendall(b"S")
                        conn = context.wrap_socket(conn, server_side=True)
                    else:
                        conn.sendall(b"N")
                    continue
                read_exactly(conn, length - 8, record)  # the startup parameters
                break
            # AuthenticationCleartextPassword: the password in clear, please.
            conn.sendall(b"R" + struct.pack("!II", 8, 3))
            # The answer, if any: 'p', its length, the password.
            kind = read_exactly(conn, 1, record)
            (length,) = struct.unpack("!I", read_exactly(conn, 4, record))
            read_exactly(conn, length - 4, record)
            message = b"SFATAL\0C28P01\0Mfake server\0\0"
            conn.sendall(b"E" + struct.pack("!I", len(message) + 4) + message)
        except (EOFError, OSError, ssl.SSLError):
            pass
        finally:
            conn.close()


def main():
    port_file, log_dir = sys.argv[1], sys.argv[2]
    context = None
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(port_file + ".new", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".new", port_file)
    n = 0
    while True:
        conn, _ = listener.accept()
        n += 1
        threading.Thread(target=serve, args=(conn, os.path.join(log_dir, str(n)), context),
                         daemon=True).start()


main()
