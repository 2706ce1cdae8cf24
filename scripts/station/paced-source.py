#!/usr/bin/env python3
"""Feeds one mount of the local station the way a station's encoder does: the
tracks of a playlist in a loop, each sent in real time, for the formats the
source client of the other mounts cannot pace:

  adts  AAC in ADTS frames; each track's "Artist - Title" is set as the
        mount's ICY title just before its first frame
  ogg   Ogg pages of any codec whose first page names its sample rate (FLAC
        here); each track is a logical stream of its own, its comments its
        title, which the server reads from the stream

  paced-source.py CONFIG   CONFIG: a JSON file with port, mount, password,
                           format, playlist (one track file a line), name and,
                           for adts, titles (one a track)
"""

import base64
import json
import signal
import socket
import struct
import sys
import time
import urllib.parse

# Sample rates by the ADTS header's index.
ADTS_RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000,
              7350]
CONTENT_TYPES = {"adts": "audio/aac", "ogg": "application/ogg"}


def adts_frames(data):
    """(bytes, seconds of audio up to the end of them) for each ADTS frame of
    data, in order; what does not parse ends the track."""
    at = 0
    played = 0.0
    while at + 7 <= len(data):
        index = (data[at + 2] >> 2) & 0x0F
        length = (data[at + 3] & 0x03) << 11 | data[at + 4] << 3 | data[at + 5] >> 5
        if (data[at] != 0xFF or data[at + 1] & 0xF6 != 0xF0 or index >= len(ADTS_RATES)
                or length < 7 or at + length > len(data)):
            return
        played += 1024.0 * ((data[at + 6] & 0x03) + 1) / ADTS_RATES[index]
        yield data[at:at + length], played
        at += length


def ogg_pages(data):
    """(bytes, seconds of audio up to the end of them) for each Ogg page of
    data; a page on which no packet ends keeps the time of the one before."""
    at = 0
    rate = 0
    played = 0.0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        body = at + 27 + segments
        end = body + sum(data[at + 27:body])
        if end > len(data):
            return
        granule = struct.unpack_from("<q", data, at + 6)[0]
        if data[at + 5] & 0x02:
            rate = sample_rate(data[body:end])
        if granule >= 0 and rate > 0:
            played = granule / rate
        yield data[at:end], played
        at = end


def sample_rate(packet):
    """The sample rate a logical stream's first packet names, or 0."""
    if packet.startswith(b"\x7fFLAC") and len(packet) >= 30:
        return packet[27] << 12 | packet[28] << 4 | packet[29] >> 4
    if packet.startswith(b"\x01vorbis") and len(packet) >= 16:
        return struct.unpack_from("<I", packet, 12)[0]
    if packet.startswith(b"OpusHead"):
        return 48000
    return 0


def request(config, method, path, headers):
    connection = socket.create_connection(("127.0.0.1", config["port"]), timeout=10)
    auth = base64.b64encode(("source:" + config["password"]).encode()).decode()
    lines = ["%s %s HTTP/1.1" % (method, path), "Host: 127.0.0.1:%d" % config["port"],
             "Authorization: Basic " + auth, "User-Agent: orvanta-local-station"] + headers
    connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
    return connection


def answer(connection):
    """The status code of the answer on connection, 0 when there is none."""
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = connection.recv(4096)
        if not chunk:
            break
        reply += chunk
    parts = reply.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0


def set_title(config, title):
    query = urllib.parse.urlencode({"mount": config["mount"], "mode": "updinfo", "song": title,
                                    "charset": "UTF-8"})
    with request(config, "GET", "/admin/metadata?" + query, []) as connection:
        code = answer(connection)
    if code != 200:
        raise SystemExit("paced-source: the title was refused (%d)" % code)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1]) as f:
        config = json.load(f)
    with open(config["playlist"]) as f:
        tracks = [line.rstrip("\n") for line in f if line.strip()]
    fmt = config["format"]
    titles = config.get("titles") or [None] * len(tracks)
    source = request(config, "PUT", config["mount"], [
        "Content-Type: " + CONTENT_TYPES[fmt], "Ice-Name: " + config["name"], "Ice-Public: 0",
        "Expect: 100-continue"])
    code = answer(source)
    if code not in (100, 200):
        raise SystemExit("paced-source: the mount was refused (%d)" % code)
    source.settimeout(None)
    start = time.monotonic()
    while True:
        for path, title in zip(tracks, titles):
            with open(path, "rb") as f:
                data = f.read()
            if title is not None:
                set_title(config, title)
            played = 0.0
            for piece, played in (adts_frames if fmt == "adts" else ogg_pages)(data):
                source.sendall(piece)
                wait = start + played - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
            start += played
            if time.monotonic() - start > 1:
                start = time.monotonic()  # fell far behind: go on from now


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        sys.exit(main(sys.argv))
    except (BrokenPipeError, ConnectionError) as error:
        sys.exit("paced-source: the server went away: %s" % error)
