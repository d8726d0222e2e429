#!/usr/bin/env python3
"""Writes plain placeholder pictures for resource entries that have no art yet."""
import os, struct, sys, zlib, hashlib

def png(path, w, h, rgba):
    raw = b''.join(b'\x00' + bytes(rgba) * w for _ in range(h))
    def chunk(t, d):
        c = t + d
        return struct.pack('>I', len(d)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(data)

def gif(path):
    # 1x2 grey line
    data = bytes.fromhex('47494638396101000200800000a0a0a0ffffff2c00000000010002000002024c01003b')
    with open(path, 'wb') as f:
        f.write(data)

out = sys.argv[1]
sizes = {'splash': (296, 170), 'pbg': (8, 16), 'pfgg': (8, 16), 'pfgb': (8, 16)}
for name in sys.argv[2:]:
    if name.endswith('.gif'):
        gif(os.path.join(out, os.path.basename(name)))
        continue
    w, h = sizes.get(name, (48 if name.endswith('_big') else 16,) * 2)
    d = hashlib.md5(name.replace('_hover', '').encode()).digest()
    colour = [d[0] | 64, d[1] | 64, d[2] | 64, 255]
    if name.endswith('_hover'):
        colour = [min(255, c + 40) for c in colour[:3]] + [255]
    png(os.path.join(out, name + '.png'), w, h, colour)
