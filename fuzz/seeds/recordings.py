#!/usr/bin/python3
"""recordings.py CONTROL_SOCKET OUT_DIR: seeds of the cloudrec fuzz target from real
recordings of orva-sim's object store (orva-sim --objstore --control CONTROL_SOCKET).

Has the store make recordings of real H.264 and A-law records (plain and enciphered, cut
into objects with straddling records, a writer that restarts objects, hostile records),
takes their objects as the store keeps them, cuts the trailer off as the reader does, and
writes each recording in the target's input form ("u8 setup", then chunks "u8 flags,
u16 length, bytes"; flag 1 starts the next object) cut into chunks of a few sizes, and once
read from an offset (the first object from a record inside it, no marker).
Seeds go to OUT_DIR/cloudrec/seed-<md5>."""
import base64
import hashlib
import json
import os
import socket
import struct
import sys

TRAILER = 2048  # the last bytes of an object, outside the records
MARKER_LEN = 16

RECORDINGS = [
    {"objects": 3, "frames": 12, "gop": 4, "audio_every": 2, "enc": "mixed"},
    {"objects": 3, "frames": 10, "gop": 5, "audio_every": 1, "enc": "all", "enc_prefix": 32,
     "marker_on_straddle": True},
    {"objects": 3, "frames": 8, "gop": 3, "audio_every": 3, "enc": "none",
     "hostile": ["bad_length", "huge_length", "bad_cipher", "bad_pad", "unknown_type", "bad_flag"]},
    {"objects": 1, "frames": 4, "gop": 2, "audio_every": 1, "enc": "mixed", "enc_prefix": 7},
]


class Control:
    def __init__(self, path):
        self.s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.s.connect(path)
        self.f = self.s.makefile("rwb")

    def call(self, cmd, args):
        self.f.write(json.dumps({"cmd": cmd, "args": args}).encode() + b"\n")
        self.f.flush()
        answer = json.loads(self.f.readline())
        if not answer.get("ok"):
            raise SystemExit("recordings.py: %s: %s" % (cmd, answer.get("error")))
        return answer


def seed(setup, objects, size):
    out = bytearray([setup])
    for i, body in enumerate(objects):
        for at in range(0, max(len(body), 1), size):
            piece = body[at:at + size]
            out += struct.pack(">BH", 1 if (i > 0 and at == 0) else 0, len(piece)) + piece
    return bytes(out)


def main():
    ctl = Control(sys.argv[1])
    out = os.path.join(sys.argv[2], "cloudrec")
    os.makedirs(out, exist_ok=True)
    seeds = []
    for n, spec in enumerate(RECORDINGS):
        args = {"bucket": "seeds", "key_id": "seed-key", "secret": "seed-secret", "site": 3,
                "prefix": "rec%d_" % n, "width": 64, "height": 48, "kbps": 64, "with_data": True}
        args.update(spec)
        answer = ctl.call("objstore.add_recording", args)
        objects = [base64.b64decode(d)[:-TRAILER] for d in answer["data"]]
        for size in (7, 1460, 16384, 65535):
            seeds.append(seed(0, objects, size))
        seeds.append(seed(2, objects, 4096))  # the small record cap
        # Read from an offset: the first object starts at its second record.
        firsts = [r["offset"] for r in answer["records"] if r["object"] == 0 and r["offset"] > MARKER_LEN]
        if firsts:
            seeds.append(seed(1, [objects[0][int(firsts[0]):]] + objects[1:], 1460))
        # Stopped at the third record.
        seeds.append(seed(3 << 2, objects, 1460))
    for s in seeds:
        with open(os.path.join(out, "seed-" + hashlib.md5(s).hexdigest()), "wb") as f:
            f.write(s)
    print("recordings.py: %d seeds" % len(seeds), file=sys.stderr)


main()
