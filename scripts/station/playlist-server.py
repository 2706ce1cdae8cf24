#!/usr/bin/env python3
"""Serves the local station's playlists over HTTP on 127.0.0.1.

It also holds a second port bound but never listening, so that a playlist
can point at a port where every connection is refused and no other program
can start listening there while the station runs.

When both ports are bound it writes "HTTP_PORT DEAD_PORT" to the ready file
(through a temporary file, so a reader never sees half of it).
"""

import argparse
import functools
import http.server
import os
import signal
import socket
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".pls": "audio/x-scpls",
        ".m3u": "audio/x-mpegurl",
        ".m3u8": "application/vnd.apple.mpegurl",
        ".xspf": "application/xspf+xml",
        ".asx": "video/x-ms-asf",
        ".ts": "video/mp2t",
    }

    def log_message(self, format, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))
        sys.stderr.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--ready-file", required=True)
    args = parser.parse_args()

    dead = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    dead.bind(("127.0.0.1", 0))

    handler = functools.partial(QuietHandler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.daemon_threads = True

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    tmp = args.ready_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d %d\n" % (server.server_address[1], dead.getsockname()[1]))
    os.replace(tmp, args.ready_file)

    try:
        server.serve_forever()
    finally:
        server.server_close()
        dead.close()


if __name__ == "__main__":
    main()
