#!/usr/bin/env python3
"""Draws zubPlayer's toolbar pictures and window icon as RGBA PNG files (run once; the PNGs are
kept in the repository). Shapes are sampled 8x8 per pixel for smooth edges."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 8  # samples per pixel and axis


def write_png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(c for p in pixels[y * size:(y + 1) * size] for c in p)
                   for y in range(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def render(size, layers):
    """layers: list of (inside(x, y) -> bool in 0..1 units, (r, g, b)); later layers on top."""
    pixels = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / size
                    y = (py + (sy + 0.5) / SS) / size
                    colour = None
                    for inside, rgb in layers:
                        if inside(x, y):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = SS * SS
            a = acc[3] / n
            if acc[3]:
                pixels.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                               round(a * 255)))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1, a0=0.0, a1=360.0):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r0 <= d <= r1:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return a0 <= a <= a1 if a0 <= a1 else (a >= a0 or a <= a1)
    return inside


def grow(shape, d):
    """The shape widened by d (an outline when drawn beneath it)."""
    offsets = [(d * math.cos(k * math.pi / 4), d * math.sin(k * math.pi / 4)) for k in range(8)]
    return lambda x, y: shape(x, y) or any(shape(x + ox, y + oy) for ox, oy in offsets)


def outlined(shape, fill, edge, width=0.07):
    return [(grow(shape, width), edge), (shape, fill)]


GREEN, DARK_GREEN = (52, 168, 83), (20, 90, 40)
BLUE, DARK_BLUE = (66, 133, 244), (25, 60, 140)
RED, DARK_RED = (219, 68, 55), (120, 25, 20)
AMBER, DARK_AMBER = (244, 180, 0), (130, 90, 0)
GREY = (70, 70, 80)

pictures = {
    "play": outlined(polygon([(0.22, 0.12), (0.88, 0.5), (0.22, 0.88)]), GREEN, DARK_GREEN),
    "pause": outlined(rect(0.2, 0.14, 0.4, 0.86), BLUE, DARK_BLUE) +
             outlined(rect(0.6, 0.14, 0.8, 0.86), BLUE, DARK_BLUE),
    "stop": outlined(rect(0.18, 0.18, 0.82, 0.82), RED, DARK_RED),
    "next": outlined(polygon([(0.1, 0.14), (0.62, 0.5), (0.1, 0.86)]), GREEN, DARK_GREEN) +
            outlined(rect(0.7, 0.14, 0.88, 0.86), GREEN, DARK_GREEN),
    # A list whose last line is being added.
    "autofill": [(rect(0.08, 0.14, 0.62, 0.26), GREY), (rect(0.08, 0.38, 0.62, 0.5), GREY),
                 (rect(0.08, 0.62, 0.42, 0.74), GREY)] +
                outlined(lambda x, y: rect(0.52, 0.7, 0.92, 0.82)(x, y) or rect(0.66, 0.56, 0.78, 0.96)(x, y),
                         AMBER, DARK_AMBER, 0.05),
    # Two crossing arrows.
    "shuffle": outlined(lambda x, y: polygon([(0.06, 0.26), (0.3, 0.26), (0.62, 0.66), (0.72, 0.66),
                                              (0.72, 0.78), (0.56, 0.78), (0.24, 0.38), (0.06, 0.38)])(x, y)
                        or polygon([(0.72, 0.54), (0.95, 0.72), (0.72, 0.9)])(x, y), AMBER, DARK_AMBER, 0.05) +
               outlined(lambda x, y: polygon([(0.06, 0.66), (0.24, 0.66), (0.56, 0.26), (0.72, 0.26),
                                              (0.72, 0.38), (0.62, 0.38), (0.3, 0.78), (0.06, 0.78)])(x, y)
                        or polygon([(0.72, 0.14), (0.95, 0.32), (0.72, 0.5)])(x, y), BLUE, DARK_BLUE, 0.05),
}

# The window icon: a round speaker-like disc with a note in front.
note = (lambda x, y: circle(0.42, 0.7, 0.12)(x, y) or rect(0.5, 0.22, 0.57, 0.7)(x, y) or
        polygon([(0.5, 0.2), (0.78, 0.3), (0.78, 0.42), (0.57, 0.34)])(x, y))
icon = [(circle(0.5, 0.5, 0.48), DARK_BLUE), (circle(0.5, 0.5, 0.42), BLUE),
        (ring(0.5, 0.5, 0.3, 0.34), (120, 170, 250))] + outlined(note, (255, 255, 255), DARK_BLUE, 0.04)

for name, layers in pictures.items():
    write_png(os.path.join(HERE, name + ".png"), 16, render(16, layers))
for size in (16, 32, 48):
    write_png(os.path.join(HERE, "appicon%d.png" % size), size, render(size, icon))
