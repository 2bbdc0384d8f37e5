#!/usr/bin/env python3
"""Writes the demo territory's sources beside this script: four zone height maps (16-bit PNG),
terrain and zone descriptions, the buildings' chunk descriptions, the visibility masks and the
far landmark's description.
The outputs are committed; run this again only to change the territory. zvktool turns them into
the game's files at build time."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = 511.0
SAMPLES = 128                 # samples a side of a zone's height map
SPACING = CELL / (SAMPLES - 1)
HEIGHT_SCALE = 40.0
GROUND = 10.0                 # height of the flat building site
SITE = (70.0, -70.0)          # centre of the site (in zone 08_08)
ZONES = [(7, 7), (7, 8), (8, 7), (8, 8)]
GRASS_COLOUR = (0.30, 0.45, 0.16, 1.0)  # the ground's colour, which the grass texture multiplies

# (name, chunk, position x, z)
BUILDINGS = [("house", "demo_house", 60.0, -50.0),
             ("tower", "demo_tower", 95.0, -85.0),
             ("wall", "demo_wall", 45.0, -95.0)]


def height(x, z):
    r = math.hypot(x - SITE[0], z - SITE[1])
    t = min(max((r - 120.0) / 220.0, 0.0), 1.0)
    t = t * t * (3.0 - 2.0 * t)
    hills = 0.5 + 0.5 * math.sin(x / 57.0) * math.cos(z / 73.0)
    return GROUND + t * 18.0 * hills


def write_png16(path, width, depth, values):
    rows = b"".join(b"\x00" + b"".join(struct.pack(">H", v) for v in values[j * width:(j + 1) * width])
                    for j in range(depth))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, depth, 16, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def cell_min(column, row):
    # Columns run along +x from the grid's west edge; row 0 is the northern row (largest z).
    return (column - 8) * CELL, (7 - row) * CELL


# Several files were edited by hand after they were first written (the zone files hold the site's
# objects and the walkways, the terrain files their navigation meshes, the house its hit points):
# a file that differs from what this script makes is kept unless "--force" is given.
FORCE = False


def write(name, text):
    path = os.path.join(HERE, name)
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
        if not FORCE:
            print("make_demo.py: %s differs from what this script writes: kept (--force overwrites it)" % name)
            return
    with open(path, "w") as f:
        f.write(text)


def zone_files():
    for column, row in ZONES:
        zone = "demo_%02d_%02d" % (column, row)
        x0, z0 = cell_min(column, row)
        values = []
        for j in range(SAMPLES):
            for i in range(SAMPLES):
                h = height(x0 + i * SPACING, z0 + j * SPACING)
                values.append(int(round(h / HEIGHT_SCALE * 65535)))
        write_png16(os.path.join(HERE, zone + "_height.png"), SAMPLES, SAMPLES, values)
        write(zone + "_terrain.xml",
              "<terrain>\n  <heightmap>%s_height.png</heightmap>\n  <origin>%g 0 %g</origin>\n"
              "  <spacing>%.6f</spacing>\n  <height_scale>%g</height_scale>\n  <material>demo_grass</material>\n"
              "  <colour>%s</colour>\n"
              "  <destruction_material>default</destruction_material>\n</terrain>\n"
              % (zone, x0, z0, SPACING, HEIGHT_SCALE, " ".join("%g" % c for c in GRASS_COLOUR)))
        prefix = "0x%X%X0000" % (column, row)
        cx, cz = x0 + CELL / 2, z0 + CELL / 2
        objects = ["  <object><class>obj_zone</class><handle>%s01</handle>\n"
                   "    <prop><key>just_pos</key><vector>%g 0 %g</vector></prop>\n"
                   "    <prop><key>terrain_file_name</key><text>%s.cterrain_pc</text></prop></object>\n" % (prefix, cx, cz, zone)]
        if (column, row) == (8, 8):
            sx, sz = 70.0, -130.0
            # South of the site, facing north toward the house, the tower and the wall.
            objects.append("  <object><class>player_start</class><handle>%s02</handle>\n"
                           "    <box>%g %g %g %g %g %g</box>\n"
                           "    <prop><key>op</key><transform>%g %g %g 1 0 0 0 1 0 0 0 1</transform></prop>\n"
                           "    <prop><key>initial_spawn</key><byte>1</byte></prop></object>\n"
                           % (prefix, sx - 1, GROUND, sz - 1, sx + 1, GROUND + 2, sz + 1, sx, GROUND, sz))
            for n, (name, chunk_name, bx, bz) in enumerate(BUILDINGS):
                lo, hi = BUILDING_BOXES[name]
                objects.append(
                    "  <object><class>zvk_mover</class><handle>%s%02X</handle>\n"
                    "    <box>%g %g %g %g %g %g</box>\n"
                    "    <prop><key>op</key><transform>%g %g %g 1 0 0 0 1 0 0 0 1</transform></prop>\n"
                    "    <prop><key>chunk_name</key><text>%s</text></prop>\n"
                    "    <prop><key>uid</key><int>%d</int></prop></object>\n"
                    % (prefix, 0x10 + n, bx + lo[0], GROUND + lo[1], bz + lo[2], bx + hi[0], GROUND + hi[1],
                       bz + hi[2], bx, GROUND, bz, chunk_name, 0x100))
        write(zone + ".xml", "<zone>\n" + "".join(objects) + "</zone>\n")
    write("demo_persistent_15_00.xml", "<zone>\n  <flags>1</flags>\n</zone>\n")
    write("demo_masks.txt", "# Every cell of the demo territory may stream every neighbour.\ndefault 0xFFFFFFFF\n")


# The far landmark: a rock ridge along the southern horizon, beyond a plain that closes the view
# round the loaded zones; all of it past the camera's far plane (500 m) from the demo camera, so
# only its landmark level of detail shows it. The landmark is drawn only beyond its draw range's
# near end, so within about 1 km of the site its ground lies under the zones' ground: a sight line
# passing just over the zones' edge stays above it there and meets it where it rises beyond.
RIDGE_CORNER = (-1500.0, 0.0, -1700.0)  # the height map's minimum corner (row 0 at the minimum z)
RIDGE_SAMPLES = (141, 83)                # samples along x and z
RIDGE_SPACING = 20.0
RIDGE_HEIGHT_SCALE = 300.0
RIDGE_HEIGHT_BASE = -50.0
RIDGE_BASIN = (940.0, 1060.0)            # the ground rises from the dip to the plain between these radii
RIDGE_DIP = -40.0
RIDGE_COLOUR = (0.38, 0.35, 0.32, 1.0)


def smooth(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


def ridge_height(x, z):
    # The crest wanders north and south and rises and falls along the ridge.
    crest_z = -1250.0 + 110.0 * math.sin(x / 310.0 + 0.7) + 40.0 * math.sin(x / 117.0)
    crest = 150.0 + 55.0 * math.sin(x / 240.0 + 1.3) + 25.0 * math.sin(x / 93.0 + 0.4) + 12.0 * math.sin(x / 37.0)
    d = z - crest_z
    width = 220.0 if d > 0 else 160.0  # the northern face, towards the site, is the gentler one
    ridge = crest * math.exp(-(d / width) ** 2)
    rock = 5.0 * math.sin(x / 29.0) * math.cos(z / 23.0) + 4.0 * math.sin(x / 71.0 + z / 53.0)
    h = GROUND + 3.0 + rock + ridge
    # The map's edges come down to the plain, so the ridge ends in foothills, not cliffs.
    x1 = RIDGE_CORNER[0] + (RIDGE_SAMPLES[0] - 1) * RIDGE_SPACING
    z1 = RIDGE_CORNER[2] + (RIDGE_SAMPLES[1] - 1) * RIDGE_SPACING
    edge = smooth(min(x - RIDGE_CORNER[0], x1 - x, z - RIDGE_CORNER[2], z1 - z) / 200.0)
    h = GROUND + (h - GROUND) * edge
    basin = smooth((math.hypot(x - SITE[0], z - SITE[1]) - RIDGE_BASIN[0]) / (RIDGE_BASIN[1] - RIDGE_BASIN[0]))
    return RIDGE_DIP + (h - RIDGE_DIP) * basin


def landmark_file():
    values = []
    for j in range(RIDGE_SAMPLES[1]):
        for i in range(RIDGE_SAMPLES[0]):
            h = ridge_height(RIDGE_CORNER[0] + i * RIDGE_SPACING, RIDGE_CORNER[2] + j * RIDGE_SPACING)
            values.append(int(round(min(max((h - RIDGE_HEIGHT_BASE) / RIDGE_HEIGHT_SCALE, 0.0), 1.0) * 65535)))
    write_png16(os.path.join(HERE, "demo_landmark_ridge_height.png"), RIDGE_SAMPLES[0], RIDGE_SAMPLES[1], values)
    numbers = lambda v: " ".join("%g" % c for c in v)
    write("demo_landmark_ridge.xml",
          "<landmark>\n  <heightmap>demo_landmark_ridge_height.png</heightmap>\n  <position>%s</position>\n"
          "  <spacing>%g</spacing>\n  <height_scale>%g</height_scale>\n  <height_base>%g</height_base>\n"
          "  <material>demo_ridge</material>\n"
          "  <colour>%s</colour>\n</landmark>\n"
          % (numbers(RIDGE_CORNER), RIDGE_SPACING, RIDGE_HEIGHT_SCALE, RIDGE_HEIGHT_BASE, numbers(RIDGE_COLOUR)))


BUILDING_BOXES = {}


def piece(x, y, z, hx, hy, hz, material, group=0, flags=None, hit_points=None):
    text = "    <piece><position>%g %g %g</position><half_extents>%g %g %g</half_extents>" % (x, y, z, hx, hy, hz)
    text += "<group>%d</group><material>%s</material>" % (group, material)
    if flags:
        text += "<flags>%s</flags>" % flags
    if hit_points:
        text += "<hit_points>%d</hit_points>" % hit_points
    return text + "</piece>\n"


# The render tints of the buildings' materials (their textures carry the pattern, near white).
MATERIAL_TINTS = {"concrete": (0.80, 0.76, 0.70, 1.0), "glass": (0.55, 0.70, 0.85, 1.0),
                  "wood": (0.62, 0.44, 0.28, 1.0), "metal": (0.40, 0.45, 0.52, 1.0)}


def chunk_text(name, stamp, materials, groups, pieces):
    xs = [p for p in pieces]
    lo = [min(p[0][k] - p[1][k] for p in xs) for k in range(3)]
    hi = [max(p[0][k] + p[1][k] for p in xs) for k in range(3)]
    BUILDING_BOXES[name] = (lo, hi)
    body = "".join("    <group><name>%s</name></group>\n" % g for g in groups)
    body += "".join(piece(*p[0], *p[1], p[2], p[3], p[4] if len(p) > 4 else None, p[5] if len(p) > 5 else None)
                    for p in pieces)
    tints = "".join("  <material_tint><material>%s</material><colour>%s</colour></material_tint>\n"
                    % (m, " ".join("%g" % c for c in MATERIAL_TINTS[m])) for m in materials)
    return ("<chunk>\n  <content_stamp>%d</content_stamp>\n  <materials>%s</materials>\n%s"
            "  <destroyable>\n    <auto_links>true</auto_links>\n    <link_tolerance>0.02</link_tolerance>\n%s"
            "  </destroyable>\n  <instance><key>0x100</key><name>%s</name><index>0</index>"
            "<destroyable>true</destroyable></instance>\n</chunk>\n"
            % (stamp, "".join("<material>%s</material>" % m for m in materials), tints, body, name))


# A window pane gives way to one round (its volume would make it as strong as a concrete block).
HOUSE_PANE_HIT_POINTS = 100


def house():
    # A 10 x 8 m house: concrete walls of 1 x 1 x 0.5 m blocks three rows high with a door and
    # windows left open, a wooden roof of 2 x 2 m slabs and a base slab anchoring it to the ground.
    pieces = []
    for i in range(10):  # base slab under the walls, with no sill in the door
        for j in range(8):
            if j == 0 and i in (4, 5):
                continue
            if i in (0, 9) or j in (0, 7):
                pieces.append(((i - 4.5, 0.1, j - 3.5), (0.5, 0.1, 0.5), "concrete", 0, "indestructible"))
    for level in range(3):
        y = 0.7 + level
        for i in range(10):
            for side in (-1, 1):
                if side == -1 and level < 2 and i in (4, 5):
                    continue  # the door
                pieces.append(((i - 4.5, y, side * 3.75), (0.5, 0.5, 0.25), "concrete", 1))
        for j in range(1, 7):
            for side in (-1, 1):
                if level == 1 and j in (3, 4):
                    mat = "glass"  # windows
                else:
                    mat = "concrete"
                pieces.append(((side * 4.75, y, j - 3.5), (0.25, 0.5, 0.5), mat, 1, None,
                               None if mat == "concrete" else HOUSE_PANE_HIT_POINTS))
    for i in range(5):
        for j in range(4):
            pieces.append(((i * 2 - 4, 3.3, j * 2 - 3), (1.0, 0.1, 1.0), "wood", 2))
    return chunk_text("house", 13, ["concrete", "glass", "wood"], ["base", "walls", "roof"], pieces)


def tower():
    # A 3 x 3 m tower, 12.4 m high: four metal-framed concrete blocks a level round a hollow core,
    # a metal roof slab resting on the top level.
    pieces = []
    for i in range(3):
        for j in range(3):
            pieces.append(((i - 1.0, 0.1, j - 1.0), (0.5, 0.1, 0.5), "concrete", 0, "indestructible"))
    for level in range(8):
        y = 0.95 + level * 1.5
        for (x, z, hx, hz) in ((0.0, -1.25, 1.5, 0.25), (0.0, 1.25, 1.5, 0.25),
                               (-1.25, 0.0, 0.25, 1.0), (1.25, 0.0, 0.25, 1.0)):
            pieces.append(((x, y, z), (hx, 0.75, hz), "metal" if level % 4 == 3 else "concrete", 1))
    pieces.append(((0.0, 12.3, 0.0), (1.5, 0.1, 1.5), "metal", 2))
    return chunk_text("tower", 12, ["concrete", "metal"], ["base", "shaft", "top"], pieces)


def wall():
    # A 12 m brick-like wall of 1 x 1 x 0.6 m blocks, three rows, staggered by half a block.
    pieces = []
    for i in range(12):
        pieces.append(((i - 5.5, 0.1, 0.0), (0.5, 0.1, 0.3), "concrete", 0, "indestructible"))
    for level in range(3):
        shift = 0.5 if level % 2 else 0.0
        count = 11 if level % 2 else 12
        for i in range(count):
            pieces.append(((i - 5.5 + shift, 0.7 + level, 0.0), (0.5, 0.5, 0.3), "concrete", 1))
    return chunk_text("wall", 13, ["concrete"], ["base", "bricks"], pieces)


# The walkways of the world scene: grids of linked pedestrian navpoints, so that the population's
# pedestrians have streets to walk. Round the building site 15 m apart from x 5 to 110 and z -140
# to 10 (the flat site; the east-west road runs between z -95 and -125), leaving out the points near
# the strollers' ring west of the house and those within 4 m of a building; and 20 m apart round
# the place 400 m north of the house (53, 350) in the hills of zone 08_07, where the scene takes
# the player. Zone 08_07 holds its grid; zone 08_08 does not yet (the world scene's streets case
# says why).
WALKWAY_GRIDS = {
    "demo_08_08.xml": ((5.0, 20.0, 35.0, 50.0, 65.0, 80.0, 95.0, 110.0),
                       (10.0, -5.0, -20.0, -35.0, -50.0, -65.0, -80.0, -95.0, -125.0, -140.0), 0x88000150),
    "demo_08_07.xml": (tuple(0.0 + 20.0 * i for i in range(8)), tuple(420.0 - 20.0 * j for j in range(8)),
                       0x87000030),
}
WALKWAY_GAPS = ((30.0, 54.0, -68.0, -32.0),   # the strollers' ring
                (51.0, 69.0, -58.0, -42.0),   # the house
                (89.5, 100.5, -90.5, -79.5),  # the tower
                (35.0, 55.0, -99.3, -90.7))   # the wall


# The strollers' ring (its four navpoints in demo_08_08.xml): a grid point within 20 m of one links
# to it, so that the ring is part of the walkways.
RING_POINTS = {0x88000120: (38.0, -40.0), 0x88000121: (46.0, -40.0), 0x88000122: (46.0, -60.0),
               0x88000123: (38.0, -60.0)}


def walkway_kept(x, z):
    return not any(x0 <= x <= x1 and z0 <= z <= z1 for (x0, x1, z0, z1) in WALKWAY_GAPS)


def walkways(zone_file):
    # The zone files are kept by hand since the site's objects were added; "make_demo.py walkways
    # ZONE" prints the block the zone file holds between its walkway comments.
    xs, zs, first = WALKWAY_GRIDS[zone_file]
    handles = {}
    for j, z in enumerate(zs):
        for i, x in enumerate(xs):
            if walkway_kept(x, z):
                handles[(i, j)] = first + len(handles)
    lines = ["  <!-- walkways: a pedestrian grid (make_demo.py walkways %s) -->\n" % zone_file]
    for (i, j), handle in sorted(handles.items(), key=lambda item: item[1]):
        x, z = xs[i], zs[j]
        links = [handles[k] for k in ((i - 1, j), (i, j - 1)) if k in handles]
        if zone_file == "demo_08_08.xml":
            links += [h for h, (rx, rz) in sorted(RING_POINTS.items()) if math.hypot(rx - x, rz - z) <= 20.0]
        lines.append("  <object><class>navpoint</class><handle>0x%08x</handle>\n"
                     "    <prop><key>just_pos</key><vector>%g %.2f %g</vector></prop>\n"
                     "    <prop><key>navpoint_data</key><navpoint_data>3 pedestrian 0 0.5 2 0</navpoint_data></prop>"
                     % (handle, x, height(x, z) + 0.2, z))
        if links:
            lines.append("\n    <prop><key>obj_links</key><handles>%s</handles></prop>"
                         % " ".join("0x%08x" % h for h in links))
        lines.append("</object>\n")
    lines.append("  <!-- end of walkways -->\n")
    return "".join(lines)


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "walkways":
        sys.stdout.write(walkways(sys.argv[2]))
        sys.exit(0)
    FORCE = sys.argv[1:] == ["--force"]
    write("demo_house.xml", house())
    write("demo_tower.xml", tower())
    write("demo_wall.xml", wall())
    zone_files()
    landmark_file()
