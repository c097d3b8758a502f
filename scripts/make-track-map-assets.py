#!/usr/bin/env python3
"""Writes the track map's own assets into qml/assets: the low-poly car (a Wavefront OBJ of a
body, its glass and four wheels) and the pane's four button icons (white on transparent PNGs).

The car spans x -0.967..0.967 (its left side towards +x), y -0.003..1.318 and z -1.875..2.205,
with the front wheels towards +z; the track map scales it to the vehicle's dimensions.

Run from anywhere: python3 scripts/make-track-map-assets.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'qml', 'assets')


# ---- the car -------------------------------------------------------------------------------

class Mesh:
    def __init__(self):
        self.vertices = []
        self.normals = []
        self.objects = []  # (name, [(v1, v2, v3, n)])

    def add_object(self, name, triangles, centre):
        faces = []
        for a, b, c in triangles:
            n = normal(a, b, c)
            mid = [(a[k] + b[k] + c[k]) / 3 for k in range(3)]
            outward = [mid[k] - centre[k] for k in range(3)]
            if sum(n[k] * outward[k] for k in range(3)) < 0:
                b, c = c, b
                n = [-x for x in n]
            ids = []
            for p in (a, b, c):
                self.vertices.append(p)
                ids.append(len(self.vertices))
            self.normals.append(n)
            faces.append((ids[0], ids[1], ids[2], len(self.normals)))
        self.objects.append((name, faces))

    def write(self, path):
        with open(path, 'w', newline='\n') as f:
            f.write('# Low-poly car of the track map: body, glass and four wheels.\n')
            for v in self.vertices:
                f.write('v %.4f %.4f %.4f\n' % tuple(v))
            for n in self.normals:
                f.write('vn %.4f %.4f %.4f\n' % tuple(n))
            for name, faces in self.objects:
                f.write('o %s\n' % name)
                for a, b, c, n in faces:
                    f.write('f %d//%d %d//%d %d//%d\n' % (a, n, b, n, c, n))


def normal(a, b, c):
    u = [b[k] - a[k] for k in range(3)]
    v = [c[k] - a[k] for k in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return [x / length for x in n]


def loft(sections):
    """Triangles of a closed solid through cross-sections, each a list of points in the same order."""
    triangles = []
    for s, t in zip(sections, sections[1:]):
        n = len(s)
        for i in range(n):
            j = (i + 1) % n
            triangles.append((s[i], s[j], t[j]))
            triangles.append((s[i], t[j], t[i]))
    for cap in (sections[0], sections[-1]):
        for i in range(1, len(cap) - 1):
            triangles.append((cap[0], cap[i], cap[i + 1]))
    return triangles


def section(z, half_width, bottom, top, taper):
    """An octagon-like cross-section: a box with its upper corners cut by `taper`."""
    w, t = half_width, taper
    return [(-w, bottom, z), (w, bottom, z), (w, top - t, z), (w - t, top, z),
            (-(w - t), top, z), (-w, top - t, z)]


def body():
    # (z, half width, bottom, top, taper) from the rear to the nose.
    profile = [(-1.875, 0.86, 0.22, 0.62, 0.10), (-1.70, 0.92, 0.16, 0.74, 0.12),
               (-1.00, 0.95, 0.15, 0.76, 0.14), (0.00, 0.95, 0.15, 0.74, 0.14),
               (1.00, 0.95, 0.15, 0.68, 0.14), (1.80, 0.90, 0.17, 0.56, 0.12),
               (2.205, 0.80, 0.22, 0.42, 0.08)]
    return loft([section(*p) for p in profile])


def glass():
    profile = [(-1.10, 0.70, 0.72, 0.80, 0.10), (-0.70, 0.74, 0.72, 1.26, 0.16),
               (-0.20, 0.76, 0.72, 1.318, 0.18), (0.35, 0.76, 0.72, 1.30, 0.18),
               (0.95, 0.74, 0.70, 0.78, 0.10)]
    return loft([section(*p) for p in profile])


def wheel(cx, cz, radius=0.33, width=0.25, segments=16):
    cy = radius - 0.003
    outer = cx + math.copysign(width / 2, cx)
    inner = cx - math.copysign(width / 2, cx)
    rings = []
    for x in (inner, outer):
        rings.append([(x, cy + radius * math.cos(2 * math.pi * k / segments),
                       cz + radius * math.sin(2 * math.pi * k / segments)) for k in range(segments)])
    return loft(rings), (cx, cy, cz)


def write_car(path):
    mesh = Mesh()
    mesh.add_object('body', body(), (0, 0.45, 0.15))
    mesh.add_object('glass', glass(), (0, 0.95, -0.05))
    for name, x, z in (('wheel_front_left', 0.842, 1.35), ('wheel_front_right', -0.842, 1.35),
                       ('wheel_rear_left', 0.842, -1.20), ('wheel_rear_right', -0.842, -1.20)):
        triangles, centre = wheel(x, z)
        mesh.add_object(name, triangles, centre)
    mesh.write(path)


# ---- the icons -----------------------------------------------------------------------------

SIZE = 64


def write_png(path, inside):
    """A white icon whose coverage at (x, y) in 0..1 (y down) is `inside`, 4x4 samples a pixel."""
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    if inside((px + (sx + 0.5) / 4) / SIZE, (py + (sy + 0.5) / 4) / SIZE):
                        hits += 1
            row += bytes([255, 255, 255, round(255 * hits / 16)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(b''.join(rows), 9)))
        f.write(chunk(b'IEND', b''))


def frame(x0, y0, x1, y1, line):
    def inside(x, y):
        in_outer = x0 <= x <= x1 and y0 <= y <= y1
        in_inner = x0 + line < x < x1 - line and y0 + line * 2 < y < y1 - line
        return in_outer and not in_inner
    return inside


def window_maximize(x, y):
    return frame(0.2, 0.2, 0.8, 0.8, 0.06)(x, y)


def window_restore(x, y):
    front = frame(0.18, 0.36, 0.64, 0.82, 0.06)
    back = frame(0.36, 0.18, 0.82, 0.64, 0.06)
    in_front_area = 0.18 <= x <= 0.64 and 0.36 <= y <= 0.82
    return front(x, y) or (back(x, y) and not in_front_area)


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def racecar(x, y):
    # A low car from the side: body, cabin, and two wheels cut free of the body.
    body_shape = polygon([(0.06, 0.62), (0.10, 0.50), (0.30, 0.46), (0.42, 0.32), (0.66, 0.32),
                          (0.78, 0.46), (0.94, 0.52), (0.96, 0.64), (0.06, 0.66)])
    window = polygon([(0.45, 0.37), (0.64, 0.37), (0.72, 0.46), (0.40, 0.46)])
    wheels = [(0.26, 0.66), (0.76, 0.66)]
    for cx, cy in wheels:
        if circle(cx, cy, 0.095)(x, y):
            return True
        if circle(cx, cy, 0.14)(x, y):
            return False
    return body_shape(x, y) and not window(x, y)


def track(x, y):
    # A closed circuit as a band around a rounded loop, with a start line across it.
    def rounded(px, py, half_w, half_h, radius):
        dx = max(abs(px - 0.5) - (half_w - radius), 0)
        dy = max(abs(py - 0.5) - (half_h - radius), 0)
        return math.hypot(dx, dy) <= radius
    band = rounded(x, y, 0.40, 0.30, 0.18) and not rounded(x, y, 0.30, 0.20, 0.08)
    start = 0.47 <= x <= 0.53 and 0.70 <= y <= 0.86
    return band or start


def main():
    os.makedirs(OUT, exist_ok=True)
    write_car(os.path.join(OUT, 'low-poly-sportscar.obj'))
    for name, shape in (('window-maximize.png', window_maximize), ('window-restore.png', window_restore),
                        ('button-racecar.png', racecar), ('button-track.png', track)):
        write_png(os.path.join(OUT, name), shape)


if __name__ == '__main__':
    main()
