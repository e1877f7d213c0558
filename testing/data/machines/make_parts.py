#!/usr/bin/env python3
"""Writes the STL parts of the test machines into this folder.

Each part is a few boxes and cylinders in the coordinates of the object that
carries it (millimetres). Binary parts: 80-byte header, uint32 count, 50 bytes
per triangle. ASCII parts: lower-case keywords, short numbers.
Run it again only to change a part; the files are committed.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def box(x0, y0, z0, x1, y1, z1):
    p = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
         (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4),
             (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    tris = []
    for a, b, c, d in quads:
        tris.append((p[a], p[b], p[c]))
        tris.append((p[a], p[c], p[d]))
    return tris


def cylinder(centre, axis, radius, length, segments):
    """Closed cylinder from centre along the axis 'x', 'y' or 'z'."""
    def point(angle, h):
        u, v = radius * math.cos(angle), radius * math.sin(angle)
        cx, cy, cz = centre
        if axis == 'x':
            return (cx + h, cy + u, cz + v)
        if axis == 'y':
            return (cx + v, cy + h, cz + u)
        return (cx + u, cy + v, cz + h)

    tris = []
    c0 = tuple(centre)
    c1 = {'x': (c0[0] + length, c0[1], c0[2]), 'y': (c0[0], c0[1] + length, c0[2]),
          'z': (c0[0], c0[1], c0[2] + length)}[axis]
    for i in range(segments):
        a0 = 2 * math.pi * i / segments
        a1 = 2 * math.pi * (i + 1) / segments
        b0, b1 = point(a0, 0), point(a1, 0)
        t0, t1 = point(a0, length), point(a1, length)
        tris.append((b0, b1, t1))
        tris.append((b0, t1, t0))
        tris.append((c0, b1, b0))
        tris.append((c1, t0, t1))
    return tris


def normal(t):
    (ax, ay, az), (bx, by, bz), (cx, cy, cz) = t
    ux, uy, uz = bx - ax, by - ay, bz - az
    vx, vy, vz = cx - ax, cy - ay, cz - az
    n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
    length = math.sqrt(sum(c * c for c in n))
    return tuple(c / length for c in n) if length > 0 else (0.0, 0.0, 0.0)


def write_binary(name, tris):
    header = ('binary part ' + name).encode('ascii').ljust(80, b' ')
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(header)
        f.write(struct.pack('<I', len(tris)))
        for t in tris:
            f.write(struct.pack('<3f', *normal(t)))
            for v in t:
                f.write(struct.pack('<3f', *v))
            f.write(struct.pack('<H', 0))


def num(v):
    text = '%.4f' % v
    text = text.rstrip('0').rstrip('.')
    return '0' if text in ('-0', '') else text


def write_ascii(name, tris):
    solid = os.path.splitext(name)[0]
    lines = ['solid ' + solid]
    for t in tris:
        lines.append('facet normal ' + ' '.join(num(c) for c in normal(t)))
        lines.append('outer loop')
        for v in t:
            lines.append('vertex ' + ' '.join(num(c) for c in v))
        lines.append('endloop')
        lines.append('endfacet')
    lines.append('endsolid ' + solid)
    with open(os.path.join(HERE, name), 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


# Shared by every machine.
write_binary('workpiece.stl', box(-50, -40, 0, 50, 40, 40))
write_binary('stock.stl', box(-52, -42, 0, 52, 42, 42))
write_ascii('vise.stl', box(-90, -60, -5, -55, 60, 45) + box(55, -60, -5, 90, 60, 45))
write_binary('spindle_head.stl', box(-120, -150, 60, 120, 150, 400) +
             cylinder((0, 0, 0), 'z', 55, 60, 16))
write_binary('head2.stl', box(-80, -80, 0, 80, 80, 120) + cylinder((0, 0, -40), 'z', 35, 40, 12))

# 3-axis mill: travelling column over a fixed bed.
write_binary('mill3x_bed.stl', box(-100, -150, -800, 862, 556, -650))
write_ascii('mill3x_column.stl', box(-150, 500, -300, 150, 800, 600))

# 4-axis mill: an A rotary table on the bed.
write_binary('mill4x_bed.stl', box(-100, -150, -900, 1116, 658, -750))
write_binary('mill4x_rotary.stl', box(0, 150, -750, 120, 358, -420) +
             cylinder((120, 254, -520), 'x', 90, 20, 16))
write_ascii('mill4x_faceplate.stl', cylinder((140, 254, -520), 'x', 80, 15, 8))

# Head-head gantry: C then A in the head.
write_binary('mill5x_hh_bed.stl', box(-200, -200, -1100, 2200, 1400, -950))
write_binary('mill5x_hh_ram.stl', box(-100, -100, 0, 100, 100, 900))
write_binary('mill5x_hh_c_housing.stl', cylinder((3, -2, -150), 'z', 110, 150, 16))
write_ascii('mill5x_hh_fork.stl', box(-90, -60, -340, -60, 60, -150) + box(60, -60, -340, 90, 60, -150))

# Table-table: an A trunnion carrying a C table.
write_binary('mill5x_tt_bed.stl', box(-100, -100, -1000, 900, 900, -850))
write_binary('mill5x_tt_trunnion.stl', box(-50, 300, -850, 60, 500, -650) +
             box(740, 300, -850, 850, 500, -650))
write_ascii('mill5x_tt_cradle.stl', box(60, 250, -790, 740, 550, -760))
write_binary('mill5x_tt_c_table.stl', cylinder((402, 398, -760), 'z', 160, 40, 24))

# Head-table: a C table on the bed, a B head.
write_binary('mill5x_ht_bed.stl', box(-100, -100, -900, 835, 750, -750))
write_binary('mill5x_ht_c_table.stl', cylinder((367.5, 325, -690), 'z', 200, 50, 24))
write_ascii('mill5x_ht_b_head.stl', box(-70, -90, -300, 70, -60, -120) + box(-70, 60, -300, 70, 90, -120))
