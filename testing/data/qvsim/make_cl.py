#!/usr/bin/env python3
"""Writes the CL files of this folder from their tool paths in part coordinates.

The files hold machine-axis moves: each tip p (part coordinates) is turned into
the axis values of its machine here, by the machine's closed form (README.md).
"""
import math


def pocket():
    # mill3x_small: workpiece at (200, 150, -350), spindle 100 above the tool's
    # holder point; the axes of a tip p with a tool of length L are
    # p + (200, 150, -350 + 100 + L).
    def axes(p, length):
        return (p[0] + 200.0, p[1] + 150.0, p[2] - 250.0 + length)

    lines = ["QV_UNITS_METRIC 1"]
    ops = [
        (1, "rough the pocket", 1, "flat D10", "10 20 30 0 0 0 0", 0.0,
         [("RAPID", (15, 12, 30)), ("FEED", (15, 12, 16)), ("FEED", (45, 12, 16)),
          ("FEED", (45, 28, 16)), ("FEED", (15, 28, 16)), ("FEED", (15, 12, 16)),
          ("FEED", (15, 20, 16)), ("FEED", (45, 20, 16)), ("RAPID", (45, 20, 30))]),
        (2, "slot the floor", 2, "flat D6", "6 15 30 0 0 0 0", 40.0,
         [("RAPID", (20, 20, 30)), ("FEED", (20, 20, 14)), ("FEED", (40, 20, 14)),
          ("RAPID", (40, 20, 30))]),
    ]
    block = 0
    for number, comment, tool, toolComment, apt, length, moves in ops:
        lines += ["QV_OP_START", "QV_OP_NUMBER %d" % number, 'QV_OP_COMMENT "%s"' % comment,
                  "QV_TOOL_NUMBER %d" % tool, 'QV_TOOL_COMMENT "%s"' % toolComment,
                  "QV_TOOL_DEF_APT " + apt, "QV_TOOL_PROFILE_CHORDAL_TOL 0.01",
                  "QV_TOOL_LEN_COMPENSATION %g" % length]
        for kind, p in moves:
            block += 1
            x, y, z = axes(p, length)
            feed = " F600" if kind == "FEED" else ""
            lines.append("QV_MACHMOVE %s X%.3f Y%.3f Z%.3f%s BLK%d" % (kind, x, y, z, feed, block))
        lines.append("QV_OP_END")
    return "\n".join(lines) + "\n"


def turn(v, k, c, degrees):
    a = math.radians(degrees)
    r = [v[i] - c[i] for i in range(3)]
    d = sum(k[i] * r[i] for i in range(3))
    cross = (k[1] * r[2] - k[2] * r[1], k[2] * r[0] - k[0] * r[2], k[0] * r[1] - k[1] * r[0])
    return tuple(c[i] + r[i] * math.cos(a) + cross[i] * math.sin(a) + k[i] * d * (1 - math.cos(a))
                 for i in range(3))


def table_part():
    # mill5x_table: the A trunnion (1, 0, 0) through (100, 250, -380) carries
    # the C table (0, 0, 1) through (300, 250, -400), the part at
    # (300, 250, -400) on it; the spindle 120 above the tip (tool length 0).
    # Axes of a tip p at C, A: R(A) R(C) (p + W) + (0, 0, 120).
    def axes(p, c, a):
        w = (p[0] + 300.0, p[1] + 250.0, p[2] - 400.0)
        q = turn(turn(w, (0, 0, 1), (300, 250, -400), c), (1, 0, 0), (100, 250, -380), a)
        return (q[0], q[1], q[2] + 120.0)

    lines = ["QV_UNITS_METRIC 1", "QV_OP_START", "QV_OP_NUMBER 1",
             'QV_OP_COMMENT "grooves on the four sides"', "QV_TOOL_NUMBER 1",
             'QV_TOOL_COMMENT "flat D4"', "QV_TOOL_DEF_APT 4 12 30 0 0 0 0",
             "QV_TOOL_PROFILE_CHORDAL_TOL 0.01", "QV_TOOL_LEN_COMPENSATION 0"]
    block = 0
    # A 40 x 40 x 30 block on the table, its centre over the C axis: each side
    # is turned up by C and tilted towards the spindle by A = -90, and a groove
    # 2 deep runs along it 10 below the top.
    for c in (0, 90, 180, 270):
        # The side y = -20 of the part faces the spindle at A = -90 (its
        # normal (0, -1, 0) is turned onto +z), after C turns side c there.
        path = [("RAPID", (-15.0, -32.0, 20.0)), ("FEED", (-15.0, -18.0, 20.0)),
                ("FEED", (15.0, -18.0, 20.0)), ("RAPID", (15.0, -32.0, 20.0))]
        for kind, p in path:
            block += 1
            # The tip p on side c: turned back by -c about the part's z axis.
            q = turn(p, (0, 0, 1), (0, 0, 0), -c)
            x, y, z = axes(q, c, -90.0)
            feed = " F400" if kind == "FEED" else ""
            lines.append("QV_MACHMOVE %s X%.4f Y%.4f Z%.4f C%.4f A%.4f%s BLK%d"
                         % (kind, x, y, z, c, -90.0, feed, block))
    lines.append("QV_OP_END")
    return "\n".join(lines) + "\n"


def arc_part():
    # mill5x_table, part coordinates: a ball D6 tilted 30 degrees towards -y
    # runs a half circle of radius 15 about the part's z axis, its ball
    # centre 1.6 above the top z = 0; the tip lies 3 back along the axis.
    # Two quarter arcs in the plane of the normal (0, 0, 1).
    tilt = math.radians(30.0)
    axis = (0.0, -math.sin(tilt), math.cos(tilt))
    centre_z, radius, ball = 1.6, 15.0, 3.0

    def tip(x, y, z):
        return (x - ball * axis[0], y - ball * axis[1], z - ball * axis[2])

    ijk = "I%.6f J%.6f K%.6f" % axis
    start = tip(radius, 0.0, centre_z)
    middle = tip(0.0, radius, centre_z)
    end = tip(-radius, 0.0, centre_z)
    lines = ["QV_UNITS_METRIC 1", "QV_OP_START", "QV_OP_NUMBER 1",
             'QV_OP_COMMENT "half circle groove, tool tilted"', "QV_TOOL_NUMBER 1",
             'QV_TOOL_COMMENT "ball D6"', "QV_TOOL_DEF_APT 6 15 30 3 0 0 0",
             "QV_TOOL_PROFILE_CHORDAL_TOL 0.01", "QV_TOOL_LEN_COMPENSATION 0",
             "QV_5AXMOVE RAPID X%.4f Y%.4f Z20 %s F0 BLK1" % (start[0], start[1], ijk),
             "QV_5AXMOVE FEED X%.4f Y%.4f Z%.4f %s F300 BLK2" % (start + (ijk,)),
             "QV_5AXARCMOVE FEED X%.4f Y%.4f Z%.4f %s NI0 NJ0 NK1 R15 F400 BLK3 #first quarter"
             % (middle + (ijk,)),
             "QV_5AXARCMOVE FEED X%.4f Y%.4f Z%.4f %s NI0 NJ0 NK1 R15 F400 BLK4 #second quarter"
             % (end + (ijk,)),
             "QV_5AXMOVE FEED X%.4f Y%.4f Z20 %s F300 BLK5" % (end[0], end[1], ijk),
             "QV_OP_END"]
    return "\n".join(lines) + "\n"


def squares():
    # mill5x_tt (testing/data/machines), part coordinates: the workpiece
    # (100 x 80 x 40, centred on its frame, top z = 40) with the tool upright.
    # Two operations with a tool each run the same 100 mm square at F600, 5
    # above the top: 10 s a side; each operation's first move goes to its
    # start corner and adds no time.
    lines = ["QV_UNITS_METRIC 1"]
    block = 0
    tools = [(1, "flat D10", "10 20 30 0 0 0 0"), (2, "flat D6", "6 15 30 0 0 0 0")]
    for number, (tool, comment, apt) in enumerate(tools, 1):
        lines += ["QV_OP_START", "QV_OP_NUMBER %d" % number, 'QV_OP_COMMENT "square %d"' % number,
                  "QV_TOOL_NUMBER %d" % tool, 'QV_TOOL_COMMENT "%s"' % comment,
                  "QV_TOOL_DEF_APT " + apt, "QV_TOOL_PROFILE_CHORDAL_TOL 0.01",
                  "QV_TOOL_LEN_COMPENSATION 0"]
        for x, y in [(-50, -50), (50, -50), (50, 50), (-50, 50), (-50, -50)]:
            block += 1
            lines.append("QV_5AXMOVE FEED X%.4f Y%.4f Z45.0000 I0.000000 J0.000000 K1.000000 "
                         "F600 BLK%d" % (x, y, block))
        lines.append("QV_OP_END")
    return "\n".join(lines) + "\n"


def compensated_square(rotary):
    # A flat D10 runs the 40 x 40 square [0, 40] x [0, 40] at z 15 under
    # "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0": the controller keeps the
    # tip 5 (half the value) inside the counter-clockwise outline. The tool
    # plunges and leaves at (5, 5), where the compensated path begins and ends.
    # Relative moves in part coordinates; rotary holds the rotary words of
    # the approach, which the later lines keep.
    lines = ["QV_UNITS_METRIC 1", "QV_OP_START", "QV_OP_NUMBER 1",
             'QV_OP_COMMENT "compensated square"', "QV_TOOL_NUMBER 1",
             'QV_TOOL_COMMENT "flat D10"', "QV_TOOL_DEF_APT 10 20 30 0 0 0 0",
             "QV_TOOL_PROFILE_CHORDAL_TOL 0.01", "QV_TOOL_LEN_COMPENSATION 0",
             "QV_RELMOVE RAPID X5 Y5 Z30%s BLK1" % rotary,
             "QV_RELMOVE FEED X5 Y5 Z15 F300 BLK2",
             "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0"]
    block = 2
    for x, y in [(0, 0), (40, 0), (40, 40), (0, 40), (0, 0)]:
        block += 1
        lines.append("QV_RELMOVE FEED X%d Y%d Z15 F600 BLK%d" % (x, y, block))
    lines += ["QV_CC_STOP", "QV_RELMOVE RAPID X5 Y5 Z30 BLK%d" % (block + 1), "QV_OP_END"]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    with open("pocket3x.cl", "w") as f:
        f.write(pocket())
    with open("table5x.cl", "w") as f:
        f.write(table_part())
    with open("arc5x.cl", "w") as f:
        f.write(arc_part())
    with open("square5x.cl", "w") as f:
        f.write(squares())
    # For mill3x_small.xml and for mill5x_tt.xml (machines/) with the table
    # turned by C 30.
    with open("ccsquare3x.cl", "w") as f:
        f.write(compensated_square(""))
    with open("ccsquare5x.cl", "w") as f:
        f.write(compensated_square(" C30 A0"))
