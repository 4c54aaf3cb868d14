#!/usr/bin/env python3
"""delay_proxy.py PORT_FILE TARGET_PORT DELAY_FILE: a slow link on loopback, without root.

Listens on a free port of 127.0.0.1 (written to PORT_FILE), forwards every connection to
127.0.0.1:TARGET_PORT, and holds each piece of data, in each direction, for the milliseconds
that DELAY_FILE holds (read again on SIGHUP), keeping its order. A round trip across it costs
twice the delay; so does a connection's TCP handshake, which the proxy answers at once: the
client's first piece waits a round trip more.
"""
import asyncio
import os
import signal
import sys

PORT_FILE, TARGET_PORT, DELAY_FILE = sys.argv[1], int(sys.argv[2]), sys.argv[3]
delay = 0.0


def read_delay():
    global delay
    with open(DELAY_FILE) as f:
        delay = float(f.read().strip()) / 1000.0


async def pipe(reader, writer, handshake):
    loop = asyncio.get_running_loop()
    last = loop.time() + 2 * delay if handshake else 0.0  # when the previous piece goes out
    try:
        while data := await reader.read(65536):
            last = max(loop.time() + delay, last)
            loop.call_at(last, writer.write, data)
    except ConnectionError:
        pass
    loop.call_at(max(loop.time() + delay, last), writer.close)


async def handle(client_reader, client_writer):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", TARGET_PORT)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(
        pipe(client_reader, server_writer, True), pipe(server_reader, client_writer, False)
    )


async def main():
    read_delay()
    asyncio.get_running_loop().add_signal_handler(signal.SIGHUP, read_delay)
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    with open(PORT_FILE + ".tmp", "w") as f:
        f.write(f"{server.sockets[0].getsockname()[1]}\n")
    os.replace(PORT_FILE + ".tmp", PORT_FILE)
    async with server:
        await server.serve_forever()


asyncio.run(main())
