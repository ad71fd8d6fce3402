#!/usr/bin/python3
"""capture.py OUTDIR: records the IPv4 TCP and UDP traffic of the network namespace it runs
in (every interface, through a packet socket) until SIGTERM or SIGINT, then writes

  OUTDIR/tcp-<n>-<src>_<sport>-<dst>_<dport>.bin   one file per TCP direction, the stream
                                                   bytes in order (retransmissions merged)
  OUTDIR/udp-<n>-<src>_<sport>-<dst>_<dport>.bin   one file per datagram

Only for the seed corpora of the fuzz targets (fuzz/seeds/make-seeds), inside a namespace
of scripts/netns-run: it needs CAP_NET_RAW there and never sends anything."""
import os
import signal
import socket
import struct
import sys

ETH_P_ALL = 0x0003
PACKET_OUTGOING = 4


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 << 20)
    s.settimeout(0.2)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    current = {}  # (src, sport, dst, dport) -> the flow now on that address pair
    flows = []    # every flow: [key, isn, {relative seq: bytes}]
    udp = []
    ready = os.path.join(out, ".ready")
    open(ready, "w").close()
    while not stop:
        try:
            frame, addr = s.recvfrom(1 << 17)
        except socket.timeout:
            continue
        except InterruptedError:
            continue
        ifname, proto, pkttype = addr[0], addr[1], addr[2]
        # Loopback shows every packet twice (leaving and arriving): keep the arrival.
        if ifname == "lo" and pkttype == PACKET_OUTGOING:
            continue
        if proto != 0x0800 or len(frame) < 14 + 20:
            continue
        ip = frame[14:]
        ihl = (ip[0] & 0x0F) * 4
        total = struct.unpack("!H", ip[2:4])[0]
        ip = ip[:total]
        p = ip[9]
        src, dst = socket.inet_ntoa(ip[12:16]), socket.inet_ntoa(ip[16:20])
        seg = ip[ihl:]
        if p == 17 and len(seg) >= 8:
            sport, dport = struct.unpack("!HH", seg[:4])
            udp.append((src, sport, dst, dport, seg[8:]))
        elif p == 6 and len(seg) >= 20:
            sport, dport, seq = struct.unpack("!HHI", seg[:8])
            off = (seg[12] >> 4) * 4
            flags = seg[13]
            key = (src, sport, dst, dport)
            f = current.get(key)
            if f is None or (flags & 0x02 and f[2]):  # first sight, or a new connection
                f = [key, None, {}]
                flows.append(f)
                current[key] = f
            if flags & 0x02:  # SYN
                f[1] = (seq + 1) & 0xFFFFFFFF
            data = seg[off:]
            if data:
                if f[1] is None:
                    f[1] = seq
                rel = (seq - f[1]) & 0xFFFFFFFF
                if rel < (1 << 31) and len(data) > len(f[2].get(rel, b"")):
                    f[2][rel] = data
    n = 0
    for order, (key, _, segs) in enumerate(flows):
        if not segs:
            continue
        stream = bytearray()
        for rel in sorted(segs):
            data = segs[rel]
            if rel > len(stream):
                break  # a gap: what follows cannot be placed
            stream += data[len(stream) - rel:]
        src, sport, dst, dport = key
        name = "tcp-%d-%s_%d-%s_%d.bin" % (order, src, sport, dst, dport)
        with open(os.path.join(out, name), "wb") as w:
            w.write(stream)
        n += 1
    for i, (src, sport, dst, dport, data) in enumerate(udp):
        with open(os.path.join(out, "udp-%d-%s_%d-%s_%d.bin" % (i, src, sport, dst, dport)), "wb") as w:
            w.write(data)
    print("capture: %d TCP streams, %d datagrams" % (n, len(udp)), file=sys.stderr)


if __name__ == "__main__":
    main()
