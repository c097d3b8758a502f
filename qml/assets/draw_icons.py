#!/usr/bin/env python3
"""Draws the main window's own icons as PNG files beside this script: the application mark of
the title bar and the three window buttons. Run it again after changing a drawing; the PNGs are
committed so that a build needs no image tools."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, size, supersample=4):
        self.size = size
        self.ss = supersample
        n = size * supersample
        self.n = n
        self.cover = [[None] * n for _ in range(n)]

    def _plot(self, x, y, colour):
        if 0 <= x < self.n and 0 <= y < self.n:
            self.cover[y][x] = colour

    def line(self, x0, y0, x1, y1, width, colour):
        """A round-capped stroke between two points in icon pixels."""
        s = self.ss
        x0, y0, x1, y1, r = x0 * s, y0 * s, x1 * s, y1 * s, width * s / 2
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        for py in range(int(min(y0, y1) - r - 1), int(max(y0, y1) + r + 2)):
            for px in range(int(min(x0, x1) - r - 1), int(max(x0, x1) + r + 2)):
                cx, cy = px + 0.5, py + 0.5
                t = max(0.0, min(1.0, ((cx - x0) * dx + (cy - y0) * dy) / length2))
                ex, ey = x0 + t * dx - cx, y0 + t * dy - cy
                if ex * ex + ey * ey <= r * r:
                    self._plot(px, py, colour)

    def rect(self, x0, y0, x1, y1, width, colour):
        for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
            self.line(a[0], a[1], b[0], b[1], width, colour)

    def fill_rect(self, x0, y0, x1, y1, colour):
        s = self.ss
        for py in range(int(y0 * s), int(y1 * s)):
            for px in range(int(x0 * s), int(x1 * s)):
                self._plot(px, py, colour)

    def png(self, path):
        s, rows = self.ss, []
        for y in range(self.size):
            row = bytearray([0])
            for x in range(self.size):
                acc = [0, 0, 0, 0]
                for sy in range(s):
                    for sx in range(s):
                        c = self.cover[y * s + sy][x * s + sx]
                        if c:
                            for i in range(3):
                                acc[i] += c[i]
                            acc[3] += 255
                hits = acc[3] // 255
                if hits:
                    row += bytes([acc[0] // hits, acc[1] // hits, acc[2] // hits, acc[3] // (s * s)])
                else:
                    row += bytes(4)
            rows.append(bytes(row))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
        data += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


WHITE = (235, 235, 235)
ACCENT = (64, 168, 255)
WARM = (255, 170, 60)


def window_buttons():
    size = 24
    c = Canvas(size)
    c.line(5, 12, 19, 12, 2, WHITE)
    c.png(os.path.join(HERE, "menu-minimise.png"))
    c = Canvas(size)
    c.rect(5, 5, 19, 19, 2, WHITE)
    c.png(os.path.join(HERE, "menu-maximise.png"))
    c = Canvas(size)
    c.rect(4, 8, 16, 20, 2, WHITE)
    c.line(8, 4, 20, 4, 2, WHITE)
    c.line(20, 4, 20, 16, 2, WHITE)
    c.png(os.path.join(HERE, "menu-restore.png"))
    c = Canvas(size)
    c.line(5, 5, 19, 19, 2, WHITE)
    c.line(19, 5, 5, 19, 2, WHITE)
    c.png(os.path.join(HERE, "menu-close.png"))


def application_mark():
    # A plot of two traces over an axis corner: what the program is for.
    for size, name in ((64, "kaplot.png"),):
        u = size / 64.0
        c = Canvas(size)
        c.fill_rect(0, 0, size, size, (28, 32, 40))
        c.line(10 * u, 8 * u, 10 * u, 54 * u, 4 * u, WHITE)
        c.line(10 * u, 54 * u, 56 * u, 54 * u, 4 * u, WHITE)
        pts = [(14, 44), (22, 30), (30, 36), (38, 18), (46, 26), (54, 12)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0 * u, y0 * u, x1 * u, y1 * u, 4 * u, ACCENT)
        pts = [(14, 48), (24, 42), (34, 46), (44, 36), (54, 40)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0 * u, y0 * u, x1 * u, y1 * u, 3 * u, WARM)
        c.png(os.path.join(HERE, name))


if __name__ == "__main__":
    window_buttons()
    application_mark()
