#!/usr/bin/env python3
"""Writes the 3D view's own resources into res/view3d: the slider skins (RGBA PNG, 192-201),
the aircraft mesh (202.mesh) and its texture (203.png, 256 x 256 with an 8-bit palette).
Run once after changing the artwork; the outputs are committed."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), '..', 'res', 'view3d')


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)


def write_rgba(name, width, height, pixel):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y, width, height)) for x in range(width)) for y in range(height))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
    open(os.path.join(OUT, name), 'wb').write(png)


def write_indexed(name, width, height, palette, index):
    rows = b''.join(b'\0' + bytes(index(x, y) for x in range(width)) for y in range(height))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 3, 0, 0, 0))
    png += chunk(b'PLTE', b''.join(bytes(c) for c in palette))
    png += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
    open(os.path.join(OUT, name), 'wb').write(png)


def shade(base, y, h, hot):
    # A soft vertical bevel: lighter at the top, darker at the bottom.
    k = 1.15 - 0.3 * y / (h - 1)
    r, g, b = (min(255, int(c * k)) for c in base)
    if hot:
        r, g, b = int(r * 0.8), int(g * 0.9), min(255, int(b * 1.1) + 30)
    return r, g, b


def track(hot):
    def pixel(x, y, w, h):
        # A groove in the middle rows, transparent margins above and below.
        if y < 6 or y > 14:
            return (0, 0, 0, 0)
        if y in (6, 14):
            return (90, 90, 90, 255)
        return shade((200, 200, 200), y - 6, 9, hot) + (255,)
    return pixel


def cap(left, hot):
    def pixel(x, y, w, h):
        if y < 6 or y > 14:
            return (0, 0, 0, 0)
        edge = x == 0 if left else x == w - 1
        if edge or y in (6, 14):
            return (90, 90, 90, 255)
        return shade((200, 200, 200), y - 6, 9, hot) + (255,)
    return pixel


def handle(hot):
    def pixel(x, y, w, h):
        # A pointer: body from the top, a tip in the last rows.
        half = w // 2
        if y >= h - 4 and abs(x - half) > (h - 1 - y):
            return (0, 0, 0, 0)
        border = x in (0, w - 1) or y == 0 or (y >= h - 4 and abs(x - half) == (h - 1 - y))
        if border:
            return (40, 40, 40, 255)
        return shade((120, 150, 200) if hot else (170, 170, 170), y, h, False) + (255,)
    return pixel


def fill(hot):
    def pixel(x, y, w, h):
        if y < 7 or y > 13:
            return (0, 0, 0, 0)
        return ((40, 110, 230) if hot else (60, 120, 200)) + (200,)
    return pixel


def skins():
    write_rgba('192.png', 9, 21, handle(True))
    write_rgba('193.png', 9, 21, handle(False))
    write_rgba('194.png', 1, 21, track(False))
    write_rgba('195.png', 1, 21, track(True))
    write_rgba('196.png', 6, 21, cap(True, False))
    write_rgba('197.png', 6, 21, cap(True, True))
    write_rgba('198.png', 6, 21, cap(False, False))
    write_rgba('199.png', 6, 21, cap(False, True))
    write_rgba('200.png', 1, 21, fill(False))
    write_rgba('201.png', 1, 21, fill(True))


def texture():
    # 0 white, 1 red and 2 green (wing tips), 3 dark blue (nose), 4 orange stripe
    palette = [(245, 245, 245), (220, 30, 30), (30, 180, 60), (30, 50, 120), (250, 150, 20)]
    palette += [(0, 0, 0)] * (256 - len(palette))

    def index(x, y):
        u, v = x / 255.0, y / 255.0
        if v < 0.15:
            return 3
        # The mesh's -x wing is the starboard one (green), +x the port one (red).
        if u < 0.12:
            return 2
        if u > 0.88:
            return 1
        if 0.49 < u < 0.51:
            return 4
        return 0
    write_indexed('203.png', 256, 256, palette, index)


def mesh():
    # Nose towards -z, +y up, wing span 2 units (the view scales it 25 times).
    v = []
    f = []

    def quad(a, b, c, d):
        base = len(v)
        v.extend([a, b, c, d])
        f.append((base, base + 1, base + 2))
        f.append((base, base + 2, base + 3))

    def tri(a, b, c):
        base = len(v)
        v.extend([a, b, c])
        f.append((base, base + 1, base + 2))

    w, h = 0.09, 0.09
    front, back = -0.9, 1.0
    # fuselage: four sides
    quad((-w, h, front), (w, h, front), (w, h, back), (-w, h, back))
    quad((-w, -h, front), (w, -h, front), (w, -h, back), (-w, -h, back))
    quad((-w, -h, front), (-w, h, front), (-w, h, back), (-w, -h, back))
    quad((w, -h, front), (w, h, front), (w, h, back), (w, -h, back))
    quad((-w, -h, back), (w, -h, back), (w, h, back), (-w, h, back))
    # nose cone
    tip = (0.0, 0.0, -1.2)
    tri((-w, h, front), (w, h, front), tip)
    tri((w, h, front), (w, -h, front), tip)
    tri((w, -h, front), (-w, -h, front), tip)
    tri((-w, -h, front), (-w, h, front), tip)
    # wings, a little swept
    quad((-1.0, 0.0, -0.15), (1.0, 0.0, -0.15), (1.0, 0.0, 0.1), (-1.0, 0.0, 0.1))
    # horizontal tail
    quad((-0.4, 0.0, 0.8), (0.4, 0.0, 0.8), (0.4, 0.0, 1.0), (-0.4, 0.0, 1.0))
    # fin
    quad((0.0, 0.0, 0.7), (0.0, 0.45, 0.9), (0.0, 0.45, 1.0), (0.0, 0.0, 1.0))

    lines = ['# aircraft of the 3D view: nose towards -z, +y up', 'newmtl body', 'Kd 1 1 1 1', 'map_Kd aeroplane.bmp']
    for x, y, z in v:
        lines.append('v %.3f %.3f %.3f' % (x, y, z))
    for x, y, z in v:
        # planar mapping from above: u across the span, v from nose to tail
        lines.append('vt %.4f %.4f' % ((x + 1.0) / 2.0, (z + 1.2) / 2.2))
    lines.append('usemtl body')
    for a, b, c in f:
        lines.append('f %d/%d %d/%d %d/%d' % (a + 1, a + 1, b + 1, b + 1, c + 1, c + 1))
    open(os.path.join(OUT, '202.mesh'), 'w').write('\n'.join(lines) + '\n')


os.makedirs(OUT, exist_ok=True)
skins()
texture()
mesh()
