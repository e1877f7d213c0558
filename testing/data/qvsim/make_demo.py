#!/usr/bin/env python3
"""Writes the demo job of the 5-axis table-table machine mill5x_tt and checks it.

Files written (run from anywhere; they are committed):
  demo5x.cl                       the job: QV_MACHMOVE moves of X, Y, Z, C, A
  ../machines/demo5x_part.stl     the finished part, for the verifier's comparison
  ../machines/mill5x_tt_demo.xml  mill5x_tt.xml carrying the job's stock and part

The job, in part coordinates (the frame of mill5x_tt's "workpiece_transform"):
the stock is the workpiece box [-50, 50] x [-40, 40] x [0, 40] standing on the C
table. A flat D8 mills a circular pocket from above (3 levels of 3 mm, floor at
z = 31), then the table turns each of the four sides up (C, then A = -90) and
the same tool mills a groove 3 deep into it, centred 15 above the table.
Feeds 800 (pocket), 500 (grooves), 200 (plunges); a CL file has no word for
the spindle speed, so the operations' comments give it (S8000).

The pocket: concentric regular 180-gons (path radii 2 to 26, 6 apart, less than
the tool's diameter) joined by radial steps; the tool sweeps the outer polygon
widened by its radius. The part's pocket is that outline, chords for the
widening's corner arcs (0.0006 inside them).

Everything the job needs of the machine is checked here against the machine's
own numbers: axis limits, feed tips inside or on the stock, rapid tips off it on
the tool's side, and no contact of the head or tool with the table side.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MACHINES = os.path.normpath(os.path.join(HERE, "..", "machines"))

# mill5x_tt.xml: A (1, 0, 0) through (150, 400, -700) carries C (0, 0, 1)
# through (402, 398, -750); the workpiece frame on C turns part x onto world y
# and part y onto world -x at (402, 398, -720); the tip is 160 below (X, Y, Z).
A_POINT = (150.0, 400.0, -700.0)
C_POINT = (402.0, 398.0, -750.0)
SPINDLE = 160.0
LIMITS = {"X": (0.0, 800.0), "Y": (0.0, 800.0), "Z": (-550.0, 0.0),
          "C": (-360.0, 360.0), "A": (-135.0, 115.0)}

STOCK = (-50.0, -40.0, 0.0, 50.0, 40.0, 40.0)
TOOL_RADIUS = 4.0
TOOL = ("flat D8", "8 25 40 0 0 0 0")

# The pocket.
SIDES = 180
RINGS = (2.0, 8.0, 14.0, 20.0, 26.0)
LEVELS = (37.0, 34.0, 31.0)
POCKET_FEED, PLUNGE_FEED = 800, 200

# The grooves, in the order C turns them up (0, 90, 180, 270): outward normal of the side, the groove's direction along it
# (up x normal, so that it and up span the side seen from outside), its half
# length; all 3 deep at height 15.
GROOVES = [((-1.0, 0.0, 0.0), (0.0, -1.0, 0.0), 25.0),
           ((0.0, 1.0, 0.0), (-1.0, 0.0, 0.0), 35.0),
           ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), 25.0),
           ((0.0, -1.0, 0.0), (1.0, 0.0, 0.0), 35.0)]
GROOVE_DEPTH, GROOVE_HEIGHT = 3.0, 15.0
GROOVE_FEED = 500
# The tip this far off the stock before a plunge.
CLEARANCE = 2.0
SAFE_Z = 0.0


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def scale(a, s):
    return tuple(x * s for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def turn(v, axis, centre, degrees):
    """v turned right-handedly by degrees about the line through centre along axis."""
    a = math.radians(degrees)
    r = sub(v, centre)
    k = axis
    turned = add(add(scale(r, math.cos(a)), scale(cross(k, r), math.sin(a))),
                 scale(k, dot(k, r) * (1 - math.cos(a))))
    return add(centre, turned)


def part_to_table(p):
    return (402.0 - p[1], 398.0 + p[0], -720.0 + p[2])


def part_direction_to_table(d):
    return (-d[1], d[0], d[2])


def table_to_world(q, c, a):
    return turn(turn(q, (0, 0, 1), C_POINT, c), (1, 0, 0), A_POINT, a)


def axes_of(tip, c, a):
    """The axis values that put the tip (part coordinates) under the tool at C, A."""
    w = table_to_world(part_to_table(tip), c, a)
    return {"X": w[0], "Y": w[1], "Z": w[2] + SPINDLE, "C": c, "A": a}


def tool_pose(axes):
    """Tip and tool axis in part coordinates at the axis values (forward kinematics)."""
    c, a = axes["C"], axes["A"]
    tip_world = (axes["X"], axes["Y"], axes["Z"] - SPINDLE)
    q = turn(turn(tip_world, (1, 0, 0), A_POINT, -a), (0, 0, 1), C_POINT, -c)
    tip = (q[1] - 398.0, 402.0 - q[0], q[2] + 720.0)
    d = turn(turn((0, 0, 1), (1, 0, 0), (0, 0, 0), -a), (0, 0, 1), (0, 0, 0), -c)
    return tip, (d[1], -d[0], d[2])


class Job:
    def __init__(self):
        self.lines = ["QV_UNITS_METRIC 1"]
        self.moves = []  # (kind, axes)
        self.block = 0

    def start(self, number, comment):
        self.lines += ["QV_OP_START", "QV_OP_NUMBER %d" % number, 'QV_OP_COMMENT "%s"' % comment,
                       "QV_TOOL_NUMBER 1", 'QV_TOOL_COMMENT "%s"' % TOOL[0],
                       "QV_TOOL_DEF_APT " + TOOL[1], "QV_TOOL_PROFILE_CHORDAL_TOL 0.01",
                       "QV_TOOL_LEN_COMPENSATION 0"]

    def end(self):
        self.lines.append("QV_OP_END")

    def move(self, kind, axes, feed=None):
        self.block += 1
        words = " ".join("%s%.4f" % (name, axes[name]) for name in ("X", "Y", "Z", "C", "A"))
        tail = " F%d" % feed if kind == "FEED" else ""
        self.lines.append("QV_MACHMOVE %s %s%s BLK%d" % (kind, words, tail, self.block))
        # The file's four decimals are what the machine gets.
        self.moves.append((kind, {k: float("%.4f" % v) for k, v in axes.items()}))

    def tip(self, kind, p, c=0.0, a=0.0, feed=None):
        self.move(kind, axes_of(p, c, a), feed)

    def last(self):
        return dict(self.moves[-1][1])


def ring(radius, z):
    return [(radius * math.cos(2 * math.pi * j / SIDES), radius * math.sin(2 * math.pi * j / SIDES),
             z) for j in range(SIDES + 1)]


def write_job():
    job = Job()
    top = STOCK[5]
    job.start(1, "circular pocket D60 x 9 deep in 3 levels, S8000")
    first = (RINGS[0], 0.0, top + CLEARANCE)
    start = axes_of(first, 0.0, 0.0)
    start["Z"] = SAFE_Z
    job.move("RAPID", start)
    job.tip("RAPID", first)
    for level in LEVELS:
        job.tip("FEED", (RINGS[0], 0.0, level), feed=PLUNGE_FEED)
        for k, radius in enumerate(RINGS):
            points = ring(radius, level)
            # Ring 0 starts where the plunge ends; the others at the step out.
            if k > 0:
                job.tip("FEED", points[0], feed=POCKET_FEED)
            for p in points[1:]:
                job.tip("FEED", p, feed=POCKET_FEED)
        job.tip("FEED", (RINGS[0], 0.0, level), feed=POCKET_FEED)
    job.tip("RAPID", (RINGS[0], 0.0, top + CLEARANCE))
    out = job.last()
    out["Z"] = SAFE_Z
    job.move("RAPID", out)
    job.end()

    job.start(2, "grooves 3 deep on the four sides, A-90, S8000")
    for normal, along, half in GROOVES:
        c = table_turn_for(normal)
        # Up at the safe height the table turns the side towards the spindle.
        turned = job.last()
        turned["C"], turned["A"] = c, -90.0
        job.move("RAPID", turned)
        face = face_offset(normal)
        centre = add(scale(normal, face), (0.0, 0.0, GROOVE_HEIGHT))
        ends = [add(centre, scale(along, -half)), add(centre, scale(along, half))]
        above = add(ends[0], scale(normal, CLEARANCE))
        over = axes_of(above, c, -90.0)
        over["Z"] = SAFE_Z
        job.move("RAPID", over)
        job.tip("RAPID", above, c, -90.0)
        for end in ends:
            job.tip("FEED", add(end, scale(normal, -GROOVE_DEPTH)), c, -90.0,
                    PLUNGE_FEED if end is ends[0] else GROOVE_FEED)
        job.tip("RAPID", add(ends[1], scale(normal, CLEARANCE)), c, -90.0)
        up = job.last()
        up["Z"] = SAFE_Z
        job.move("RAPID", up)
    # The part upright again; C stays where the last side left it.
    back = job.last()
    back["A"] = 0.0
    job.move("RAPID", back)
    job.end()
    return job


def table_turn_for(normal):
    """C that turns the side's normal onto world -y, which A = -90 turns up."""
    d = part_direction_to_table(normal)
    return math.degrees(math.atan2(-1.0, 0.0) - math.atan2(d[1], d[0])) % 360.0


def face_offset(normal):
    return max(dot(normal, corner) for corner in box_corners(STOCK))


def box_corners(b):
    return [(x, y, z) for x in (b[0], b[3]) for y in (b[1], b[4]) for z in (b[2], b[5])]


# --- checks -------------------------------------------------------------

def steps_of(a, b):
    turn_deg = max(abs(a["C"] - b["C"]), abs(a["A"] - b["A"]))
    return max(1, int(math.ceil(turn_deg / 1.0)))


def between(a, b, s):
    return {k: a[k] + (b[k] - a[k]) * s for k in a}


def check_tips(job):
    eps = 1e-3
    for n, (kind, axes) in enumerate(job.moves):
        for name, (low, high) in LIMITS.items():
            assert low - 1e-6 <= axes[name] <= high + 1e-6, (n, name, axes[name])
        tip, axis = tool_pose(axes)
        inside = all(STOCK[i] - eps <= tip[i] <= STOCK[i + 3] + eps for i in range(3))
        # Off the stock on the tool's side: the whole box below the tip's plane.
        clear = max(dot(axis, q) for q in box_corners(STOCK)) < dot(axis, tip) - 1.0
        if kind == "FEED":
            assert inside, (n, tip)
        else:
            assert clear, (n, tip, axis)
    for normal, _, _ in GROOVES:
        _, axis = tool_pose(axes_of((0, 0, 0), table_turn_for(normal), -90.0))
        assert all(abs(x - y) < 1e-9 for x, y in zip(axis, normal)), (axis, normal)


class Box:
    """An oriented box: centre, three unit axes, three half sizes."""

    def __init__(self, centre, axes, half):
        self.centre, self.axes, self.half = centre, axes, half

    @staticmethod
    def aligned(lo, hi):
        return Box(scale(add(lo, hi), 0.5), [(1, 0, 0), (0, 1, 0), (0, 0, 1)],
                   [0.5 * (h - l) for l, h in zip(lo, hi)])

    def moved(self, c, a):
        """The box of the table side in world coordinates at C, A (turned about both)."""
        centre = table_to_world(self.centre, c, a)
        axes = [sub(table_to_world(add(self.centre, u), c, a), centre) for u in self.axes]
        return Box(centre, axes, self.half)

    def extent(self, d):
        return sum(h * abs(dot(u, d)) for u, h in zip(self.axes, self.half))


def apart(p, q, margin):
    """Separating-axis test of two boxes: True when a gap of margin lies between."""
    candidates = list(p.axes) + list(q.axes)
    candidates += [cross(u, v) for u in p.axes for v in q.axes]
    for d in candidates:
        length = math.sqrt(dot(d, d))
        if length < 1e-9:
            continue
        d = scale(d, 1.0 / length)
        gap = abs(dot(sub(q.centre, p.centre), d)) - p.extent(d) - q.extent(d)
        if gap > margin:
            return True
    return False


def head_boxes(axes_list):
    """The head and tool of the moves' positions, each grown over all of them."""
    xs = [v["X"] for v in axes_list]
    ys = [v["Y"] for v in axes_list]
    zs = [v["Z"] for v in axes_list]

    def over(dx, dy, z0, z1):
        return Box.aligned((min(xs) - dx, min(ys) - dy, min(zs) + z0),
                           (max(xs) + dx, max(ys) + dy, max(zs) + z1))
    # spindle_head.stl: a 240 x 300 box from 60 to 400 above the Z frame on a
    # nose of radius 55 from 0 to 60; the tool from the tip up to the nose.
    return {"head": over(120, 150, 60, 400), "nose": over(55, 55, 0, 60),
            "tool": over(TOOL_RADIUS, TOOL_RADIUS, -SPINDLE, 0)}


# The table side as boxes of their own frames: the C table (a cylinder of
# radius 160 about C, inside its square), the cradle on A, the stock on C;
# the fixed trunnion pillars and the bed.
C_TABLE = Box.aligned((242, 238, -760), (562, 558, -720))
CRADLE = Box.aligned((60, 250, -790), (740, 550, -760))
FIXED = [Box.aligned((-50, 300, -850), (60, 500, -650)),
         Box.aligned((740, 300, -850), (850, 500, -650)),
         Box.aligned((-100, -100, -1000), (900, 900, -850))]


def stock_box():
    lo, hi = part_to_table(STOCK[:3]), part_to_table(STOCK[3:])
    return Box.aligned(tuple(min(x, y) for x, y in zip(lo, hi)),
                       tuple(max(x, y) for x, y in zip(lo, hi)))


def check_machine(job):
    margin = 1.0
    stock = stock_box()
    previous = None
    for n, (kind, axes) in enumerate(job.moves):
        start = previous if previous is not None else axes
        count = steps_of(start, axes)
        for s in range(count):
            a, b = between(start, axes, s / count), between(start, axes, (s + 1) / count)
            heads = head_boxes([a, b])
            # A step turns 1 degree at most: the table at both of its ends.
            for c_deg, a_deg in ((a["C"], a["A"]), (b["C"], b["A"])):
                # The C table turns into itself about C: its square on A stands for it.
                table = [C_TABLE.moved(0.0, a_deg), CRADLE.moved(0.0, a_deg)] + FIXED
                held = stock.moved(c_deg, a_deg)
                for name, h in heads.items():
                    for t in table:
                        assert apart(h, t, margin), (n, s, name, "table")
                    # The tool's flutes cut the stock; the verifier checks the rest of it.
                    if name != "tool":
                        assert apart(h, held, margin), (n, s, name, "stock")
        previous = axes


# --- the finished part -------------------------------------------------------

def pocket_outline():
    """The outer ring widened by the tool: the offset edges' ends, counter-clockwise."""
    rho = RINGS[-1]
    apothem_shift = TOOL_RADIUS
    points = []
    for j in range(SIDES):
        t0, t1 = 2 * math.pi * j / SIDES, 2 * math.pi * (j + 1) / SIDES
        p0 = (rho * math.cos(t0), rho * math.sin(t0))
        p1 = (rho * math.cos(t1), rho * math.sin(t1))
        mid = 0.5 * (t0 + t1)
        n = (math.cos(mid), math.sin(mid))
        points.append((p0[0] + apothem_shift * n[0], p0[1] + apothem_shift * n[1]))
        points.append((p1[0] + apothem_shift * n[0], p1[1] + apothem_shift * n[1]))
    return points


def stadium(half, radius, straight_pieces=10, arc_pieces=24):
    """A slot's outline about its centre along u, counter-clockwise in (u, v)."""
    points = []
    for i in range(straight_pieces):
        points.append((-half + 2 * half * i / straight_pieces, -radius))
    for i in range(arc_pieces):
        t = -math.pi / 2 + math.pi * i / arc_pieces
        points.append((half + radius * math.cos(t), radius * math.sin(t)))
    for i in range(straight_pieces):
        points.append((half - 2 * half * i / straight_pieces, radius))
    for i in range(arc_pieces):
        t = math.pi / 2 + math.pi * i / arc_pieces
        points.append((-half + radius * math.cos(t), radius * math.sin(t)))
    return points


def area2(poly):
    return 0.5 * sum(poly[i][0] * poly[(i + 1) % len(poly)][1] -
                     poly[(i + 1) % len(poly)][0] * poly[i][1] for i in range(len(poly)))


def tri_area2(a, b, c):
    return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]))


def face_with_hole(corners, hole):
    """Triangles (2d) of a rectangle minus a convex hole inside it, both counter-clockwise.

    Each corner fans over the hole's chain between the support points of its
    two sides; each side closes with the corner pair and its support point.
    """
    support = []
    for k in range(4):
        a, b = corners[k], corners[(k + 1) % 4]
        normal = (b[1] - a[1], a[0] - b[0])
        best = max(dot(normal, p) for p in hole)
        ties = [i for i, p in enumerate(hole) if dot(normal, p) > best - 1e-9]
        # Of a straight run, its middle; the run may wrap round the start.
        if len(ties) > 1 and ties[-1] - ties[0] != len(ties) - 1:
            ties = sorted(i if i >= ties[-1] - len(hole) // 2 else i + len(hole) for i in ties)
        support.append(ties[len(ties) // 2] % len(hole))
    tris = []
    m = len(hole)
    for k in range(4):
        corner = corners[(k + 1) % 4]
        i, j = support[k], support[(k + 1) % 4]
        # The chain of the hole from side k's support on to side k+1's.
        for s in range((j - i) % m):
            p, q = hole[(i + s) % m], hole[(i + s + 1) % m]
            tris.append((corner, q, p))
        a, b = corners[k], corners[(k + 1) % 4]
        tris.append((a, b, hole[support[k]]))
    outer = abs(area2(corners)) - abs(area2(hole))
    total = 0.0
    for t in tris:
        ar = tri_area2(*t)
        assert ar > -1e-9, ("a triangle turned over", t)
        total += ar
    assert abs(total - outer) < 1e-6 * outer, (total, outer)
    return tris


def part_triangles():
    x0, y0, z0, x1, y1, z1 = STOCK
    tris = []

    def face(origin, u, v, tris2d):
        for t in tris2d:
            tris.append(tuple(add(origin, add(scale(u, p[0]), scale(v, p[1]))) for p in t))

    def rect(origin, u, v, w, h):
        face(origin, u, v, [((0, 0), (w, 0), (w, h)), ((0, 0), (w, h), (0, h))])

    # Bottom (normal -z): u = +y, v = +x.
    rect((x0, y0, z0), (0, 1, 0), (1, 0, 0), y1 - y0, x1 - x0)
    # Top with the pocket (normal +z): u = +x, v = +y about the pocket's centre.
    outline = pocket_outline()
    floor = LEVELS[-1]
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    face((0, 0, z1), (1, 0, 0), (0, 1, 0), face_with_hole(corners, outline))
    for i in range(len(outline)):
        p, q = outline[i], outline[(i + 1) % len(outline)]
        # The wall faces the pocket's axis.
        a, b = (p[0], p[1], z1), (q[0], q[1], z1)
        c, d = (q[0], q[1], floor), (p[0], p[1], floor)
        tris.extend([(a, c, d), (a, b, c)])
        tris.append(((0.0, 0.0, floor), (p[0], p[1], floor), (q[0], q[1], floor)))
    # The four sides with their grooves: u along the groove, v up, u x v outward.
    for normal, along, half in GROOVES:
        up = (0.0, 0.0, 1.0)
        assert all(abs(x - y) < 1e-12 for x, y in zip(cross(along, up), normal))
        offset = face_offset(normal)
        width = max(dot(along, q) for q in box_corners(STOCK))
        origin = scale(normal, offset)
        corners = [(-width, z0), (width, z0), (width, z1), (-width, z1)]
        slot = [(p[0], p[1] + GROOVE_HEIGHT) for p in stadium(half, TOOL_RADIUS)]
        face(origin, along, up, face_with_hole(corners, slot))
        bottom = add(origin, scale(normal, -GROOVE_DEPTH))
        for i in range(len(slot)):
            p, q = slot[i], slot[(i + 1) % len(slot)]
            pa = add(origin, add(scale(along, p[0]), scale(up, p[1])))
            qa = add(origin, add(scale(along, q[0]), scale(up, q[1])))
            pb = add(bottom, add(scale(along, p[0]), scale(up, p[1])))
            qb = add(bottom, add(scale(along, q[0]), scale(up, q[1])))
            tris.extend([(pa, qb, pb), (pa, qa, qb)])
            mid = add(bottom, scale(up, GROOVE_HEIGHT))
            tris.append((mid, pb, qb))
    return tris, outline


def check_part(tris, outline):
    edges = {}
    for t in tris:
        for i in range(3):
            key = (t[i], t[(i + 1) % 3])
            edges[key] = edges.get(key, 0) + 1
    for (a, b), count in edges.items():
        assert count == 1 and edges.get((b, a)) == 1, ("open or doubled edge", a, b)
    volume = sum(dot(t[0], cross(t[1], t[2])) for t in tris) / 6.0
    removed = area2(outline) * (STOCK[5] - LEVELS[-1])
    removed += sum(area2(stadium(half, TOOL_RADIUS)) for _, _, half in GROOVES) * GROOVE_DEPTH
    full = (STOCK[3] - STOCK[0]) * (STOCK[4] - STOCK[1]) * (STOCK[5] - STOCK[2])
    assert abs(volume - (full - removed)) < 1e-6 * full, (volume, full - removed)
    return full - volume


def write_stl(path, tris):
    with open(path, "wb") as f:
        f.write(b"demo5x part: the workpiece box less its pocket and grooves".ljust(80, b" "))
        f.write(struct.pack("<I", len(tris)))
        for t in tris:
            n = cross(sub(t[1], t[0]), sub(t[2], t[0]))
            length = math.sqrt(dot(n, n))
            f.write(struct.pack("<3f", *scale(n, 1.0 / length)))
            for v in t:
                f.write(struct.pack("<3f", *v))
            f.write(struct.pack("<H", 0))


def closed_form_volume():
    """What the tool sweeps out of the stock, arcs and all."""
    r, rho, n = TOOL_RADIUS, RINGS[-1], SIDES
    pocket = (n / 2 * rho * rho * math.sin(2 * math.pi / n) +
              n * 2 * rho * math.sin(math.pi / n) * r + math.pi * r * r)
    grooves = sum(2 * half * 2 * r + math.pi * r * r for _, _, half in GROOVES)
    return pocket * (STOCK[5] - LEVELS[-1]) + grooves * GROOVE_DEPTH


def write_machine():
    with open(os.path.join(MACHINES, "mill5x_tt.xml")) as f:
        text = f.read()
    workpiece = ('<geometry name="workpiece" objtype="workpiece" geo="workpiece.stl" ')
    assert text.count(workpiece) == 1
    indent = " " * 20
    stock = ('<geometry name="stock" objtype="stock" geo="workpiece.stl" clrr="0.8" clrg="0.7" '
             'clrb="0.45" alpha="0.0" reflectivity="0.0" />\n' + indent)
    text = text.replace(workpiece, stock + workpiece.replace("workpiece.stl", "demo5x_part.stl"))
    text = text.replace(
        "<!-- 5-axis mill, table-table: X, Y and Z carry the spindle; an A trunnion on the bed "
        "carries a C table. -->",
        "<!-- mill5x_tt.xml with the demo job's stock (the workpiece box) and finished part "
        "(demo5x_part.stl); written by testing/data/qvsim/make_demo.py. -->")
    with open(os.path.join(MACHINES, "mill5x_tt_demo.xml"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    job = write_job()
    check_tips(job)
    check_machine(job)
    with open(os.path.join(HERE, "demo5x.cl"), "w") as f:
        f.write("\n".join(job.lines) + "\n")
    tris, outline = part_triangles()
    removed = check_part(tris, outline)
    write_stl(os.path.join(MACHINES, "demo5x_part.stl"), tris)
    write_machine()
    kinds = [m[0] for m in job.moves]
    print("demo5x.cl: %d moves (%d rapid, %d feed); part %d triangles" %
          (len(kinds), kinds.count("RAPID"), kinds.count("FEED"), len(tris)))
    print("removed: closed form %.3f mm3, the part's polygons %.3f mm3" %
          (closed_form_volume(), removed))
