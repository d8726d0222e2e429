#!/usr/bin/env python3
"""Redoes resources/images from the table in resources/README.md: copies the icon theme's
pictures, fades the "off" ones and draws ours with kavro-art, and writes the separator line."""
import math, os, re, shutil, struct, subprocess, sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
theme = '/usr/share/icons/Tango'
images = os.path.join(root, 'resources', 'images')
art = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'build', 'resources', 'kavro-art')

def separator_gif(path):
    # 1 x 2 pixels: a grey line over a white one, so the line looks etched.
    palette = bytes((0xa0, 0xa0, 0xa0, 0xff, 0xff, 0xff))
    header = b'GIF89a' + struct.pack('<HHBBB', 1, 2, 0x80, 0, 0) + palette
    image = b'\x2c' + struct.pack('<HHHHB', 0, 0, 1, 2, 0)
    # LZW with 2-bit codes: clear (4), pixel 0, pixel 1, end (5), packed as 3-bit codes.
    data = b'\x02\x02\x44\x0a\x00'
    with open(path, 'wb') as f:
        f.write(header + image + data + b'\x3b')

def spinner_gif(path, size=16, frames=8):
    # A ring of eight dots, one of them dark, going round: one frame per position, 100 ms each.
    # Colours 0 to 2: background, light dot, dark dot; the table has 128 entries so that
    # every code is one byte (7-bit LZW, a clear code before each 126 pixels).
    palette = bytes((0xff, 0xff, 0xff, 0xc8, 0xc8, 0xc8, 0x4e, 0x4e, 0x4e)) + bytes(3 * 125)
    header = b'GIF89a' + struct.pack('<HHBBB', size, size, 0x86, 0, 0) + palette
    loop = b'\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'
    centre = (size - 1) / 2
    dots = [(centre + 5.5 * math.cos(2 * math.pi * k / frames),
             centre + 5.5 * math.sin(2 * math.pi * k / frames)) for k in range(frames)]
    body = b''
    for frame in range(frames):
        pixels = []
        for y in range(size):
            for x in range(size):
                near = [k for k, (dx, dy) in enumerate(dots) if (x - dx) ** 2 + (y - dy) ** 2 <= 2.3]
                pixels.append(0 if not near else 2 if near[0] == frame else 1)
        codes = b''
        for start in range(0, len(pixels), 126):
            codes += b'\x80' + bytes(pixels[start:start + 126])
        codes += b'\x81'
        blocks = b''.join(bytes((len(codes[i:i + 255]),)) + codes[i:i + 255]
                          for i in range(0, len(codes), 255))
        control = b'\x21\xf9\x04\x04' + struct.pack('<H', 10) + b'\x00\x00'
        image = b'\x2c' + struct.pack('<HHHHB', 0, 0, size, size, 0)
        body += control + image + b'\x07' + blocks + b'\x00'
    with open(path, 'wb') as f:
        f.write(header + loop + body + b'\x3b')

row = re.compile(r'^\| (\S+) \| (.+) \|$')
for line in open(os.path.join(root, 'resources', 'README.md')):
    m = row.match(line.strip())
    if not m or m.group(1) in ('Resource', '---'):
        continue
    name, source = m.groups()
    # The crash window's pictures have a tree of their own; their files carry its name.
    file = name.replace('CrashReporter/', 'crashreporter_')
    target = os.path.join(images, os.path.basename(file) + ('' if '.' in file else '.png'))
    picked = re.search(r'Tango `([^`]+)`', source)
    if not picked:
        continue
    theme_file = os.path.join(theme, picked.group(1))
    rendered = re.search(r'rendered at (\d+) px', source)
    if rendered:
        size = rendered.group(1)
        subprocess.run(['rsvg-convert', '-w', size, '-h', size, '-o', target, theme_file],
                       check=True)
    elif 'kavro-art grey' in source:
        subprocess.run([art, 'grey', theme_file, target], check=True)
    else:
        shutil.copyfile(theme_file, target)

subprocess.run([art, 'draw', images], check=True)
separator_gif(os.path.join(images, 'hline.gif'))
spinner_gif(os.path.join(images, 'crashreporter_uploading.gif'))
