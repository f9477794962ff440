#!/usr/bin/env python3
"""Draws Wyrmtally's two icons and writes every file under app/icons/.

Python 3 standard library only, so that anyone can regenerate the icons without
installing an imaging package. Each picture is drawn as vector shapes on a 256 x 256
canvas; every pixel size is rendered from those shapes with its own line weights and
grid snapping, and the same shapes are written out as SVG. The wyrm's 16 and 32 pixel
copies are hand-placed pixels instead (see WYRM_PIXELS).

    python3 app/icons/generate.py      # rewrites all icon files next to this script
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CANVAS = 256.0

# ---------------------------------------------------------------------------
# Paths: lists of ('M', x, y), ('L', x, y), ('C', x1, y1, x2, y2, x, y), ('Z',)
# in canvas units. SVG takes them as they are; the rasteriser flattens them.


def circle(cx, cy, r):
    k = 0.5522847498 * r
    return [('M', cx + r, cy),
            ('C', cx + r, cy + k, cx + k, cy + r, cx, cy + r),
            ('C', cx - k, cy + r, cx - r, cy + k, cx - r, cy),
            ('C', cx - r, cy - k, cx - k, cy - r, cx, cy - r),
            ('C', cx + k, cy - r, cx + r, cy - k, cx + r, cy),
            ('Z',)]


def polygon(points):
    path = [('M',) + tuple(points[0])]
    path += [('L',) + tuple(p) for p in points[1:]]
    return path + [('Z',)]


def polyline(points):
    return [('M',) + tuple(points[0])] + [('L',) + tuple(p) for p in points[1:]]


def flatten(path, scale):
    """Subpaths as (points in pixels, closed) for a canvas-to-pixel scale."""
    subpaths, pts, closed = [], [], False
    for cmd in path:
        op = cmd[0]
        if op == 'M':
            if pts:
                subpaths.append((pts, closed))
            pts, closed = [(cmd[1] * scale, cmd[2] * scale)], False
        elif op == 'L':
            pts.append((cmd[1] * scale, cmd[2] * scale))
        elif op == 'C':
            x0, y0 = pts[-1]
            x1, y1, x2, y2, x3, y3 = (v * scale for v in cmd[1:])
            length = (math.hypot(x1 - x0, y1 - y0) + math.hypot(x2 - x1, y2 - y1)
                      + math.hypot(x3 - x2, y3 - y2))
            n = max(4, min(96, int(math.ceil(length / 1.5))))
            for i in range(1, n + 1):
                t = i / n
                u = 1 - t
                pts.append((u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
                            u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3))
        elif op == 'Z':
            closed = True
    if pts:
        subpaths.append((pts, closed))
    return subpaths


def signed_area(pts):
    return 0.5 * sum(pts[i - 1][0] * pts[i][1] - pts[i][0] * pts[i - 1][1] for i in range(len(pts)))


def counter_clockwise(pts):
    return pts if signed_area(pts) >= 0 else pts[::-1]


def stroke_polygons(path, scale, width):
    """A round-capped, round-joined stroke as a union of same-winding polygons."""
    half = width / 2
    polys = []
    for pts, closed in flatten(path, scale):
        ring = pts + [pts[0]] if closed else pts
        for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
            dx, dy = x1 - x0, y1 - y0
            length = math.hypot(dx, dy)
            if length < 1e-9:
                continue
            nx, ny = -dy / length * half, dx / length * half
            polys.append(counter_clockwise([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
                                            (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
        n = max(8, min(48, int(half * 8)))
        for x, y in pts:
            polys.append([(x + half * math.cos(2 * math.pi * i / n),
                           y + half * math.sin(2 * math.pi * i / n)) for i in range(n)])
    return polys


# ---------------------------------------------------------------------------
# Rasteriser: exact horizontal coverage on SUB scanlines per pixel row, non-zero rule.

SUB = 16


def coverage(polys, size):
    rows = [[] for _ in range(size * SUB)]
    for pts in polys:
        for i in range(len(pts)):
            x0, y0 = pts[i - 1]
            x1, y1 = pts[i]
            if y0 == y1:
                continue
            direction = 1 if y1 > y0 else -1
            ya, yb = min(y0, y1), max(y0, y1)
            j0 = max(0, math.ceil(ya * SUB - 0.5))
            j1 = min(size * SUB, math.ceil(yb * SUB - 0.5))
            slope = (x1 - x0) / (y1 - y0)
            for j in range(j0, j1):
                y = (j + 0.5) / SUB
                rows[j].append((x0 + (y - y0) * slope, direction))
    cov = [0.0] * (size * size)
    weight = 1.0 / SUB
    for row in range(size):
        acc = [0.0] * (size + 1)
        diff = [0.0] * (size + 2)
        for j in range(row * SUB, row * SUB + SUB):
            crossings = sorted(rows[j])
            winding, start = 0, 0.0
            for x, direction in crossings:
                before = winding
                winding += direction
                if before == 0 and winding != 0:
                    start = x
                elif before != 0 and winding == 0:
                    xa, xb = max(0.0, start), min(float(size), x)
                    if xb <= xa:
                        continue
                    ia, ib = int(xa), int(xb)
                    if ia == ib:
                        acc[ia] += (xb - xa) * weight
                    else:
                        acc[ia] += (ia + 1 - xa) * weight
                        diff[ia + 1] += weight
                        diff[ib] -= weight
                        acc[ib] += (xb - ib) * weight
        running = 0.0
        base = row * size
        for x in range(size):
            running += diff[x]
            cov[base + x] = min(1.0, acc[x] + running)
    return cov


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) / 255 for i in (1, 3, 5))


def dilate(mask, size, steps):
    """Grows a mask by whole pixels through edges only, which keeps outlines one pixel thin."""
    for _ in range(steps):
        grown = list(mask)
        for i, m in enumerate(mask):
            if m:
                continue
            x, y = i % size, i // size
            grown[i] = ((x > 0 and mask[i - 1]) or (x < size - 1 and mask[i + 1])
                        or (y > 0 and mask[i - size]) or (y < size - 1 and mask[i + size]))
        mask = grown
    return mask


def layers(shape, size):
    """(colour, coverage) pairs for one shape, painted in order."""
    scale = size / CANVAS
    if shape['kind'] == 'fill':
        cov = coverage([pts for pts, _ in flatten(shape['path'], scale)], size)
    else:
        cov = coverage(stroke_polygons(shape['path'], scale, shape['width'] * scale), size)
    out = []
    if 'ink' in shape:
        if shape['crisp']:
            ring = dilate([c >= 0.5 for c in cov], size, max(1, round(shape['weight'] * scale)))
            out.append((shape['ink'], [1.0 if m else 0.0 for m in ring]))
        else:
            polys = stroke_polygons(shape['path'], scale, 2 * shape['weight'] * scale)
            out.append((shape['ink'], coverage(polys, size)))
    if shape['crisp']:
        cov = [1.0 if c >= 0.5 else 0.0 for c in cov]
    out.append((shape['colour'], cov))
    return out


def render(shapes, size):
    """Straight-alpha RGBA floats, row-major, for a list of shapes at a pixel size."""
    img = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied while drawing
    for shape in shapes:
        for colour, cov in layers(shape, size):
            r, g, b = hex_colour(colour)
            for i, c in enumerate(cov):
                if c <= 0.0:
                    continue
                p = img[i]
                keep = 1.0 - c
                p[0] = r * c + p[0] * keep
                p[1] = g * c + p[1] * keep
                p[2] = b * c + p[2] * keep
                p[3] = c + p[3] * keep
    out = []
    for r, g, b, a in img:
        if a <= 1e-6:
            out.append((0.0, 0.0, 0.0, 0.0))
        else:
            out.append((min(1.0, r / a), min(1.0, g / a), min(1.0, b / a), min(1.0, a)))
    return out


# ---------------------------------------------------------------------------
# Drawing helpers shared by both pictures.


class Pen:
    """Canvas geometry tuned for one pixel size: line weights in pixels, snapping to the grid."""

    def __init__(self, size):
        self.size = size
        self.unit = CANVAS / size  # canvas units per pixel
        self.shapes = []
        # Up to 32 pixels every shape is drawn hard-edged, as pixel art: anti-aliased edges
        # there blur the facets, and they fall apart once reduced to 16 colours.
        self.crisp = size <= 32

    def px(self, pixels):
        return pixels * self.unit

    def edge(self, v):
        """Nearest pixel edge, so a filled edge lands sharp."""
        return round(v / self.unit) * self.unit

    def fill(self, path, colour):
        self.shapes.append({'kind': 'fill', 'path': path, 'colour': colour, 'crisp': self.crisp})

    def stroke(self, path, colour, width):
        self.shapes.append({'kind': 'stroke', 'path': path, 'colour': colour, 'width': width,
                            'crisp': self.crisp})

    def outline_weight(self):
        # One whole pixel up to 32, then never under one and a half, so that anti-aliasing
        # leaves a solid core, growing so big sizes keep a drawn, not a hairline, edge.
        return self.px(1.0 if self.size <= 32 else max(1.5, self.size / 40.0))

    def outlined(self, path, colour, ink, weight=None):
        """A filled shape with an outline of `weight` showing outside it."""
        self.shapes.append({'kind': 'fill', 'path': path, 'colour': colour, 'crisp': self.crisp,
                            'ink': ink, 'weight': self.outline_weight() if weight is None else weight})


# ---------------------------------------------------------------------------
# The application icon: a green wyrm peering over a gold coin struck with a tally.

WYRM = {
    'ink': '#22190f',
    'coin_rim': '#c58a1d',
    'coin': '#f4c542',
    'coin_light': '#ffe487',
    'tally': '#8a5712',
    'tally_dark': '#4a2a08',
    'scale_dark': '#2e7a2c',
    'scale': '#4aa33b',
    'belly': '#a8d85c',
    'horn': '#efe4c2',
    'eye': '#ffd21f',
    'fang': '#fffaf0',
}

# At 16 and 32 pixels the wyrm is drawn by hand, pixel by pixel, after the vector drawing
# below: a curve reduced to a few pixels loses the horns, the eye and the tally, and the
# 32-pixel copy has to survive 16 colours in mainicon.ico without anti-aliasing to lean on.
WYRM_LEGEND = {'K': 'ink', 'R': 'coin_rim', 'O': 'coin', 'L': 'coin_light', 'T': 'tally',
               'S': 'tally_dark', 'D': 'scale_dark', 'G': 'scale', 'B': 'belly', 'H': 'horn',
               'Y': 'eye', 'F': 'fang'}
WYRM_PIXELS = {
    16: """
.KK.............
.KHKK...........
..KHHK..........
K..KHHKKKKK.....
KHK.KHKGGGGKK...
.KHKKGYKGGGGGKK.
..KKGGGGGGGGGGGK
..KGGGGGGKKKKKKK
.KGGGGGKBBBBKORK
KDKGGKKKKKKOOORK
.KGGGKROTOTOSSRK
.KGGGKROTSSSTORK
KDKGGKRSSOTOTORK
.KGGGGKRTOTOTRK.
..KGGGGKRRRRRK..
...KKKKKKKKKK...
""",
    32: """
..KK............................
..KHKK..........................
...KHHKK........................
...KHHHHK.......................
....KHHHHK......................
.....KHHHHK.....................
K.....KHHHHK....................
KHK....KHHHKKKKKKKK.............
.KHHK...KHHKGGGGGGGKK...........
..KHHHK.KHHKGDDDDGGGGKK.........
...KHHHKGGGGDYKYDGGGGGGKK.......
....KHHKGGGGGYKYGGGGGGGGGKK.....
.....KGGGGGGGGGGGGGGGGGGGKGK....
.....KGGGGGGGGGGGGGGGGGGGGGGK...
....KKGGGGGGGGGGGGKKKKKKKKKK....
...KDKGGGGGGGGKKKKBBBBBFBBK.....
..KDDKGGGGGGGKBBBBBBBBBBKKRK....
.KDDDKGGGGGGGGKKKKKKKKKKOOORK...
..KKKGGGGGGGGKOOOOOOOOOOOOORKK..
...KGGGGGGGGKROOOOOOOOOOOOOORK..
...KGGGGGGGGKROOTOOTOOTOOTSSORK.
...KGGGGGGGGKROOTOOTOOTOSSOOORK.
..KDKGGGGGGGKROOTOOTOSSSOTOOORK.
.KDDKGGGGGGGKROOTOSSSOTOOTOOORK.
KDDDKGGGGGGGKROOSSOTOOTOOTOOORK.
.KKKGGGGGGGGKKRSTOOTOOTOOTOORK..
...KGGGGGGGGGKROTOOTOOTOOTOLRK..
....KGGGGGGGGKRROOOOOOOOOOLRK...
.....KGGGGGGGGKRROOOOOOOOLRRK...
......KGGGGGGGGKKRROOOOORRKK....
.......KKKKKKKKKKKKRRRRRKKK.....
..................KKKKKKK.......
""",
}


def from_pixels(grid, legend, palette):
    rows = grid.split()
    size = len(rows)
    assert all(len(row) == size for row in rows), 'pixel grid is not square'
    return [(0.0, 0.0, 0.0, 0.0) if ch == '.' else hex_colour(palette[legend[ch]]) + (1.0,)
            for row in rows for ch in row]


def wyrm_pixels(size):
    if size in WYRM_PIXELS:
        return from_pixels(WYRM_PIXELS[size], WYRM_LEGEND, WYRM)
    return render(wyrm_icon(size), size)


def wyrm_icon(size):
    """The vector drawing, used from 48 pixels up and for the SVG."""
    c = WYRM
    pen = Pen(size)

    # Neck: from behind the coin's left side up to the back of the head, spines down its back
    # and pale throat scales down its front.
    neck = [('M', 56, 96), ('C', 26, 136, 22, 196, 62, 238), ('L', 126, 238), ('L', 126, 168),
            ('C', 104, 156, 100, 142, 112, 128), ('Z',)]
    pen.outlined(neck, c['scale'], c['ink'])
    pen.fill([('M', 96, 236), ('C', 74, 210, 72, 170, 100, 140), ('L', 112, 128),
              ('C', 96, 150, 96, 196, 112, 236), ('Z',)], c['belly'])
    for spine in (((34, 190), (12, 184), (30, 168)), ((34, 146), (14, 132), (40, 126)),
                  ((44, 108), (30, 94), (54, 92))):
        pen.outlined(polygon(spine), c['scale_dark'], c['ink'])

    # The coin, its rim and a glint, then the tally: four strokes and one across.
    cx, cy, r = 164, 170, 78
    pen.outlined(circle(cx, cy, r), c['coin_rim'], c['ink'])
    inner = r - pen.px(round(size / 24.0))
    pen.fill(circle(cx, cy, inner), c['coin'])
    pen.stroke([('M', cx + inner * 0.2, cy + inner * 0.8),
                ('C', cx + inner * 0.6, cy + inner * 0.64, cx + inner * 0.8, cy + inner * 0.34,
                 cx + inner * 0.82, cy)], c['coin_light'], pen.px(size / 48))
    tally_w = pen.px(size / 20.0)
    marks = [cx - 27 + 18 * i for i in range(4)]
    top, bottom = cy - 14, cy + 48
    for x in marks:
        pen.stroke(polyline([(x, top + tally_w / 2), (x, bottom - tally_w / 2)]), c['tally'], tally_w)
    pen.stroke(polyline([(marks[0] - 14, bottom - 14), (marks[-1] + 14, top + 16)]), c['tally_dark'],
               tally_w)

    # The head, in profile, facing right, its chin resting on the coin's rim.
    pen.outlined([('M', 56, 80), ('C', 42, 62, 26, 46, 8, 32), ('C', 40, 32, 68, 42, 94, 56), ('Z',)],
                 c['horn'], c['ink'])
    head = [('M', 44, 76),
            ('C', 58, 50, 92, 40, 124, 52),      # crown and brow
            ('C', 148, 60, 172, 70, 200, 82),    # bridge of the snout
            ('C', 216, 88, 220, 108, 204, 116),  # nose
            ('L', 158, 128),                     # upper lip
            ('C', 140, 138, 116, 144, 98, 140),  # jaw
            ('C', 72, 134, 48, 116, 44, 76),     # cheek back to the crown
            ('Z',)]
    pen.outlined(head, c['scale'], c['ink'])
    # Lower jaw, a shade lighter, the mouth line above it and a fang.
    pen.fill([('M', 204, 116), ('L', 158, 128), ('C', 140, 138, 116, 144, 98, 140),
              ('C', 112, 128, 136, 120, 156, 116), ('Z',)], c['belly'])
    pen.stroke([('M', 204, 112), ('L', 156, 119), ('C', 138, 122, 122, 127, 106, 132)],
               c['ink'], pen.px(size / 48))
    pen.fill(polygon([(168, 117), (177, 116), (172, 131)]), c['fang'])
    # Brow ridge in a darker scale, then the front horn over the crown.
    pen.fill([('M', 76, 56), ('C', 100, 42, 128, 46, 150, 62), ('C', 126, 58, 100, 60, 80, 68), ('Z',)],
             c['scale_dark'])
    pen.outlined([('M', 80, 62), ('C', 68, 42, 56, 24, 36, 6), ('C', 76, 12, 106, 28, 120, 50), ('Z',)],
                 c['horn'], c['ink'])
    # Slit-pupilled eye and a nostril.
    pen.outlined([('M', 114, 76), ('C', 122, 62, 140, 60, 150, 68), ('C', 142, 80, 124, 84, 114, 76),
                  ('Z',)], c['eye'], c['ink'], pen.px(max(1.0, size / 64)))
    pen.fill([('M', 134, 62), ('C', 138, 68, 138, 76, 134, 82), ('C', 130, 76, 130, 68, 134, 62), ('Z',)],
             c['ink'])
    pen.fill(circle(192, 94, pen.px(size / 64)), c['ink'])
    return pen.shapes


# ---------------------------------------------------------------------------
# The window icon: a twenty-sided die seen face on, the 20 uppermost.

DIE = {
    'ink': '#2a0b10',
    'shades': ['#ff8e86', '#ec4f4c', '#cc3037', '#a1202b', '#741623'],
    'edge': '#ffc2b8',
    'number': '#fff4dc',
}


def d20_geometry():
    """Silhouette hexagon, front triangle and the ten visible faces, from a real icosahedron."""
    phi = (1 + 5 ** 0.5) / 2
    verts = []
    for a in (-1, 1):
        for b in (-phi, phi):
            verts += [(0, a, b), (a, b, 0), (b, 0, a)]
    faces = [(i, j, k) for i in range(12) for j in range(i + 1, 12) for k in range(j + 1, 12)
             if all(abs(math.dist(verts[p], verts[q]) - 2) < 1e-9 for p, q in ((i, j), (j, k), (i, k)))]

    def norm(v):
        length = math.sqrt(sum(c * c for c in v))
        return [c / length for c in v]

    def dot(a, b):
        return sum(x * y for x, y in zip(a, b))

    # View straight down the normal of one face, one of its corners pointing up.
    front = faces[0]
    z = norm([sum(verts[i][k] for i in front) for k in range(3)])
    top = verts[front[0]]
    y = norm([t - dot(top, z) * zz for t, zz in zip(top, z)])
    x = [y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]]
    proj = [(dot(v, x), dot(v, y), dot(v, z)) for v in verts]
    radius = max(math.hypot(px, py) for px, py, _ in proj)
    light = norm([-0.45, 0.65, 0.62])  # from the upper left, in front
    visible = []
    for f in faces:
        n = norm([sum(proj[i][k] for i in f) / 3 for k in range(3)])
        if n[2] > 1e-6:
            pts = [(proj[i][0] / radius, -proj[i][1] / radius) for i in f]  # y down
            visible.append((pts, dot(n, light), f == front))
    return visible


def die_icon(size):
    c = DIE
    pen = Pen(size)
    mid = CANVAS / 2
    # The hexagon fills the icon, less its outline and, above 32 pixels, a little air.
    air = 0.0 if pen.crisp else size / 64
    radius = mid - pen.outline_weight() - pen.px(air)
    # Its two upright sides go on pixel edges, so they come out as clean columns.
    side = pen.edge(radius * math.sqrt(3) / 2)

    def place(p):
        x = math.copysign(side, p[0]) if abs(abs(p[0]) - math.sqrt(3) / 2) < 1e-6 else p[0] * radius
        return (mid + x, mid + p[1] * radius)

    hexagon = polygon([place(p) for p in ((0, -1), (math.sqrt(3) / 2, -0.5), (math.sqrt(3) / 2, 0.5),
                                          (0, 1), (-math.sqrt(3) / 2, 0.5), (-math.sqrt(3) / 2, -0.5))])
    # The darkest shade underneath shows through the seams between faces like an edge.
    pen.outlined(hexagon, c['shades'][-1], c['ink'])

    faces = d20_geometry()
    levels = sorted({round(b, 3) for _, b, _ in faces}, reverse=True)
    shade_of = {b: c['shades'][min(len(c['shades']) - 1, i * len(c['shades']) // len(levels))]
                for i, b in enumerate(levels)}
    front = None
    for pts, b, is_front in faces:
        pts = [place(p) for p in pts]
        if is_front:
            front = pts
        # The face with the 20 is kept a mid tone so the pale number stands out on it.
        shade = c['shades'][1] if is_front else shade_of[round(b, 3)]
        if pen.crisp:
            pen.fill(polygon(pts), shade)
        else:
            # A hairline of its own colour closes the anti-aliased seam to its neighbours.
            pen.outlined(polygon(pts), shade, shade, pen.px(0.4))
    # Pale edges round the front face catch the light and frame the number.
    pen.stroke(polygon(front), c['edge'], pen.px(1.0 if size <= 48 else size / 48))

    if size >= 32:
        # "20" in square strokes, two digits of 3 by 5 cells; a cell is a whole pixel at 32.
        cell = pen.px(1.0 if size <= 32 else size / 32)
        fx = sum(p[0] for p in front) / 3
        fy = sum(p[1] for p in front) / 3
        left, top = pen.edge(fx - 3.5 * cell), pen.edge(fy - 2 * cell)

        def at(gx, gy):
            return (left + (gx + 0.5) * cell, top + (gy + 0.5) * cell)

        pen.stroke(polyline([at(0, 0), at(2, 0), at(2, 2), at(0, 2), at(0, 4), at(2, 4)]), c['number'], cell)
        pen.stroke(polygon([at(4, 0), at(6, 0), at(6, 4), at(4, 4)]), c['number'], cell)
    return pen.shapes


# ---------------------------------------------------------------------------
# Writers: SVG, PNG, ICO.


def fmt(v):
    return ('%.2f' % v).rstrip('0').rstrip('.')


def svg(shapes, title):
    def d(path):
        return ' '.join(cmd[0] + ' '.join(fmt(v) for v in cmd[1:]) for cmd in path)

    def line(path, colour, width):
        return ('  <path d="%s" fill="none" stroke="%s" stroke-width="%s" '
                'stroke-linecap="round" stroke-linejoin="round"/>' % (d(path), colour, fmt(width)))

    parts = []
    for s in shapes:
        if s['kind'] == 'fill':
            if 'ink' in s:
                parts.append(line(s['path'], s['ink'], 2 * s['weight']))
            parts.append('  <path d="%s" fill="%s"/>' % (d(s['path']), s['colour']))
        else:
            parts.append(line(s['path'], s['colour'], s['width']))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!-- Written by generate.py; edit the drawing there, not here. -->\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            '  <title>%s</title>\n%s\n</svg>\n' % (title, '\n'.join(parts)))


def to_bytes(v):
    return max(0, min(255, int(round(v * 255))))


def png(pixels, size):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            raw += bytes((to_bytes(r), to_bytes(g), to_bytes(b), to_bytes(a)))

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def distance(a, b):
    # Weighted RGB: close enough to perceived difference for picking palette entries.
    mr = (a[0] + b[0]) / 2
    dr, dg, db = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    return (2 + mr) * dr * dr + 4 * dg * dg + (3 - mr) * db * db


def kmeans(points, seeds, fixed, rounds=12):
    """Refines seeds[fixed:] towards the colours of points; the first `fixed` stay put."""
    centres = [list(s) for s in seeds]
    for _ in range(rounds):
        sums = [[0.0, 0.0, 0.0, 0] for _ in centres]
        for p in points:
            best = min(range(len(centres)), key=lambda i: distance(p, centres[i]))
            s = sums[best]
            s[0] += p[0]
            s[1] += p[1]
            s[2] += p[2]
            s[3] += 1
        for i in range(fixed, len(centres)):
            if sums[i][3]:
                centres[i] = [sums[i][0] / sums[i][3], sums[i][1] / sums[i][3], sums[i][2] / sums[i][3]]
    return [tuple(c) for c in centres]


def palette_for(pixels, colours, design):
    """Index 0 is black, as the transparent pixels' XOR colour must be for the mask to work.

    The picture's own flat colours come next so that large areas keep their exact tone;
    any slots left over go to the in-between tones along anti-aliased edges.
    """
    opaque = [p[:3] for p in pixels if p[3] >= 0.5]
    fixed = [(0.0, 0.0, 0.0)] + [hex_colour(d) for d in design][:colours - 1]
    spare = colours - len(fixed)
    if spare <= 0:
        return fixed
    unique = sorted({tuple(round(v * 255) for v in p) for p in opaque})
    if len(unique) <= spare:
        extra = [tuple(v / 255 for v in u) for u in unique]
        return fixed + extra + [(0.0, 0.0, 0.0)] * (spare - len(extra))
    # Seed the spare entries with the pixels farthest from what the palette already has.
    pool = sorted(opaque, key=lambda p: -min(distance(p, f) for f in fixed))
    seeds = list(fixed)
    for p in pool:
        if len(seeds) == colours:
            break
        if all(distance(p, s) > 0.002 for s in seeds):
            seeds.append(p)
    while len(seeds) < colours:
        seeds.append((0.0, 0.0, 0.0))
    return kmeans(opaque, seeds, len(fixed))


def index_image(pixels, palette):
    cache = {}
    indices, mask = [], []
    for r, g, b, a in pixels:
        if a < 0.5:
            indices.append(0)
            mask.append(1)
            continue
        key = (round(r * 255), round(g * 255), round(b * 255))
        if key not in cache:
            cache[key] = min(range(1, len(palette)), key=lambda i: distance((r, g, b), palette[i]))
        indices.append(cache[key])
        mask.append(0)
    return indices, mask


def ico_image(pixels, size, bits, design):
    """One BITMAPINFOHEADER image: palette, bottom-up XOR rows, bottom-up AND mask rows."""
    palette = palette_for(pixels, 1 << bits, design)
    indices, mask = index_image(pixels, palette)
    xor_stride = ((size * bits + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor, andm = bytearray(), bytearray()
    for y in range(size - 1, -1, -1):
        line = bytearray(xor_stride)
        for x, v in enumerate(indices[y * size:(y + 1) * size]):
            if bits == 8:
                line[x] = v
            else:
                line[x // 2] |= v << (4 if x % 2 == 0 else 0)
        xor += line
        line = bytearray(and_stride)
        for x, m in enumerate(mask[y * size:(y + 1) * size]):
            if m:
                line[x // 8] |= 0x80 >> (x % 8)
        andm += line
    # The height counts the XOR and AND bitmaps together; 0 colours used means all 2^bits.
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, len(xor) + len(andm), 0, 0, 0, 0)
    table = b''.join(bytes((to_bytes(b), to_bytes(g), to_bytes(r), 0)) for r, g, b in palette)
    return header + table + bytes(xor) + bytes(andm)


def ico(images):
    """images: (size, bits, data). ICONDIR, then one ICONDIRENTRY each, then the data."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for size, bits, data in images:
        colour_count = 0 if bits >= 8 else 1 << bits
        out += struct.pack('<BBBBHHII', size % 256, size % 256, colour_count, 0, 1, bits, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def check_ico(data, expected):
    """Reads an ICO back and stops unless it holds exactly the `expected` (size, bits) images."""
    def expect(ok, what):
        if not ok:
            raise SystemExit('generate.py wrote a broken ICO: ' + what)

    expect(struct.unpack_from('<HHH', data, 0) == (0, 1, len(expected)), 'ICONDIR')
    for n, (size, bits) in enumerate(expected):
        entry = struct.unpack_from('<BBBBHHII', data, 6 + 16 * n)
        expect(entry[:6] == (size % 256, size % 256, 16 if bits == 4 else 0, 0, 1, bits), 'entry %d' % n)
        length, offset = entry[6:]
        header = struct.unpack_from('<IiiHHIIiiII', data, offset)
        expect(header[:6] == (40, size, 2 * size, 1, bits, 0), 'BITMAPINFOHEADER %d' % n)
        table = 4 << bits
        pixels = ((size * bits + 31) // 32) * 4 * size + ((size + 31) // 32) * 4 * size
        expect(header[6] == pixels and length == 40 + table + pixels and offset + length <= len(data),
               'sizes of image %d' % n)
        expect(data[offset + 40:offset + 44] == bytes(4), 'palette entry 0 of image %d is not black' % n)


def write(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = 'w' if isinstance(data, str) else 'wb'
    with open(path, mode, **({'encoding': 'utf-8', 'newline': '\n'} if mode == 'w' else {})) as f:
        f.write(data)
    print('wrote', os.path.relpath(path, HERE))


def design_colours(palette):
    out = []
    for v in palette.values():
        out += v if isinstance(v, list) else [v]
    return out


def main():
    write('hicolor/scalable/apps/wyrmtally.svg', svg(wyrm_icon(int(CANVAS)), 'Wyrmtally'))
    write('../../window/window.svg', svg(die_icon(int(CANVAS)), 'Wyrmtally window'))
    for size in (16, 32, 48, 64, 128, 256):
        write('hicolor/%dx%d/apps/wyrmtally.png' % (size, size), png(wyrm_pixels(size), size))
    wyrm32 = wyrm_pixels(32)
    main_icon = ico([(32, 4, ico_image(wyrm32, 32, 4, design_colours(WYRM)))])
    check_ico(main_icon, [(32, 4)])
    write('mainicon.ico', main_icon)
    # 16-colour images first, then 256-colour, each from small to large.
    layout = [(size, bits) for bits in (4, 8) for size in (16, 32, 48)]
    dice = {size: render(die_icon(size), size) for size in (16, 32, 48)}
    window = ico([(size, bits, ico_image(dice[size], size, bits, design_colours(DIE))) for size, bits in layout])
    check_ico(window, layout)
    write('../../window/window.ico', window)
    return 0


if __name__ == '__main__':
    sys.exit(main())
