#!/usr/bin/env python3
"""Redoes resources/images from the table in resources/README.md: copies the icon theme's
pictures, fades the "off" ones and draws ours with kavro-art, and writes the separator line."""
import os, re, shutil, struct, subprocess, sys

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

row = re.compile(r'^\| (\S+) \| (.+) \|$')
for line in open(os.path.join(root, 'resources', 'README.md')):
    m = row.match(line.strip())
    if not m or m.group(1) in ('Resource', '---'):
        continue
    name, source = m.groups()
    target = os.path.join(images, os.path.basename(name) + ('' if '.' in name else '.png'))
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
