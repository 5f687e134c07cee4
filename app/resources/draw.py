#!/usr/bin/env python3
"""Draws the program's pictures: the Go glyph, the About logo and the icon.

The pictures are committed; run this again (from anywhere) after changing a
drawing. Only the standard library is used, so the formats are written by
hand: BMP for the glyph and the logo, ICO for the Windows icon group, PNG for
the icon the window system and desktop entries use (32 x 32 drawn pixel by
pixel, the larger ones from the same shapes, smoothed), and SVG for the
scalable icon.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The sixteen colours of the classic 4-bit palette, in their usual order.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, \
    YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)


def bmp_4bit(pixels):
    """pixels: rows top to bottom of palette indices."""
    height, width = len(pixels), len(pixels[0])
    row_bytes = ((width + 1) // 2 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for x in range(0, width, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < width else 0
            line.append(hi << 4 | lo)
        line += b"\0" * (row_bytes - len(line))
        data += line
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE16)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 3780, 3780, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + palette + bytes(data)


def bmp_24bit(pixels):
    height, width = len(pixels), len(pixels[0])
    row_bytes = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_bytes - len(line))
        data += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + bytes(data)


def ico_4bit(pixels, transparent):
    """One 32 x 32 image in 16 colours; cells equal to `transparent` are masked."""
    height, width = len(pixels), len(pixels[0])
    xor_rows = bytearray()
    for row in reversed(pixels):
        for x in range(0, width, 2):
            a = 0 if row[x] == transparent else row[x]
            b = 0 if row[x + 1] == transparent else row[x + 1]
            xor_rows.append(a << 4 | b)
    and_rows = bytearray()
    mask_row_bytes = (width + 31) // 32 * 4
    for row in reversed(pixels):
        bits = bytearray(mask_row_bytes)
        for x in range(width):
            if row[x] == transparent:
                bits[x // 8] |= 0x80 >> (x % 8)
        and_rows += bits
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE16)
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                       len(xor_rows) + len(and_rows), 0, 0, 16, 0)
    image = info + palette + bytes(xor_rows) + bytes(and_rows)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
    return header + entry + image


def png_rgba(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for rgba in row:
            raw += bytes(rgba)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    cx, cy = ax + t * dx, ay + t * dy
    return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5


def check_mask(size, scale=1.0, dx=0.0, dy=0.0, thickness=1.6):
    """A tick: a short stroke down to the right, a long one up to the right."""
    points = [(2.5, 9.0), (6.5, 13.0), (15.0, 3.5)]
    points = [(x * scale + dx, y * scale + dy) for x, y in points]
    mask = [[False] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            d = min(distance_to_segment(cx, cy, *points[0], *points[1]),
                    distance_to_segment(cx, cy, *points[1], *points[2]))
            mask[y][x] = d <= thickness * scale
    return mask


def edge(mask, x, y):
    """A cell of the mask with a neighbour outside it."""
    if not mask[y][x]:
        return False
    size = len(mask)
    for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
        if not (0 <= nx < size and 0 <= ny < size) or not mask[ny][nx]:
            return True
    return False


def go_glyph():
    """36 x 18: the green tick, then the same tick as a grey and white outline."""
    mask = check_mask(18)
    enabled = [[OLIVE] * 18 for _ in range(18)]
    disabled = [[OLIVE] * 18 for _ in range(18)]
    for y in range(18):
        for x in range(18):
            if mask[y][x]:
                enabled[y][x] = GREEN if edge(mask, x, y) else LIME
    # The white shadow one pixel down and right, the grey outline over it.
    for y in range(18):
        for x in range(18):
            if edge(mask, x, y) and x + 1 < 18 and y + 1 < 18 and not mask[y + 1][x + 1]:
                disabled[y + 1][x + 1] = WHITE
    for y in range(18):
        for x in range(18):
            if edge(mask, x, y):
                disabled[y][x] = GREY
    return [enabled[y] + disabled[y] for y in range(18)]


def icon():
    """32 x 32: a log page with lines, two of them picked out, and a tick."""
    t = -1  # transparent
    px = [[t] * 32 for _ in range(32)]
    for y in range(2, 30):
        for x in range(4, 24):
            px[y][x] = WHITE
    for x in range(4, 24):
        px[2][x] = BLACK
        px[29][x] = BLACK
    for y in range(2, 30):
        px[y][4] = BLACK
        px[y][23] = BLACK
    for n, y in enumerate(range(6, 27, 3)):
        picked = n in (2, 5)
        for x in range(7, 21 if n % 2 else 18):
            px[y][x] = GREEN if picked else SILVER
    mask = check_mask(32, scale=1.05, dx=12.0, dy=14.0, thickness=1.5)
    for y in range(32):
        for x in range(32):
            if mask[y][x]:
                px[y][x] = GREEN if edge(mask, x, y) else LIME
    return px


# The icon's shapes on its 32 x 32 grid, for the larger sizes and the SVG.
ICON_PAGE = (4.0, 2.0, 24.0, 30.0)
ICON_LINES = [(7.0, y, 21.0 if n % 2 else 18.0, n in (2, 5)) for n, y in enumerate(range(6, 27, 3))]
ICON_TICK = [(x * 1.05 + 12.0, y * 1.05 + 14.0) for x, y in ((2.5, 9.0), (6.5, 13.0), (15.0, 3.5))]
ICON_TICK_RADIUS = 1.5 * 1.05
ICON_TICK_EDGE = 1.0


def icon_colour(x, y):
    """The colour of the point (x, y) of the grid, or None outside the icon."""
    d = min(distance_to_segment(x, y, *ICON_TICK[0], *ICON_TICK[1]),
            distance_to_segment(x, y, *ICON_TICK[1], *ICON_TICK[2]))
    if d <= ICON_TICK_RADIUS:
        return PALETTE16[LIME] if d <= ICON_TICK_RADIUS - ICON_TICK_EDGE else PALETTE16[GREEN]
    left, top, right, bottom = ICON_PAGE
    if not (left <= x < right and top <= y < bottom):
        return None
    if x < left + 1 or x >= right - 1 or y < top + 1 or y >= bottom - 1:
        return PALETTE16[BLACK]
    for x0, ly, x1, picked in ICON_LINES:
        if x0 <= x < x1 and ly <= y < ly + 1:
            return PALETTE16[GREEN] if picked else PALETTE16[SILVER]
    return PALETTE16[WHITE]


def icon_rgba(size, samples=4):
    """The icon's shapes at `size` pixels, each pixel the mean of samples^2 points."""
    unit = 32.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = icon_colour((px + (sx + 0.5) / samples) * unit, (py + (sy + 0.5) / samples) * unit)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / samples ** 2)))
        rows.append(row)
    return rows


def icon_svg():
    def hex_colour(index):
        return "#%02x%02x%02x" % PALETTE16[index]
    left, top, right, bottom = ICON_PAGE
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
        '<title>Corvalen</title>',
        '<rect x="%g" y="%g" width="%g" height="%g" fill="%s" stroke="%s" stroke-width="1"/>'
        % (left + 0.5, top + 0.5, right - left - 1, bottom - top - 1, hex_colour(WHITE), hex_colour(BLACK)),
    ]
    for x0, y, x1, picked in ICON_LINES:
        parts.append('<rect x="%g" y="%g" width="%g" height="1" fill="%s"/>'
                     % (x0, y, x1 - x0, hex_colour(GREEN if picked else SILVER)))
    points = " ".join("%g,%g" % p for p in ICON_TICK)
    for width, colour in ((2 * ICON_TICK_RADIUS, GREEN), (2 * (ICON_TICK_RADIUS - ICON_TICK_EDGE), LIME)):
        parts.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%g" '
                     'stroke-linecap="round" stroke-linejoin="round"/>' % (points, hex_colour(colour), width))
    parts.append('</svg>')
    return ("\n".join(parts) + "\n").encode("ascii")


def logo():
    """105 x 82, 24-bit: a log turning into a short list of statements."""
    w, h = 105, 82
    px = []
    for y in range(h):
        row = []
        for x in range(w):
            f = (x + y) / (w + h)
            row.append((int(20 + 30 * f), int(90 + 60 * f), int(140 + 80 * f)))
        px.append(row)

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[y][x] = colour

    # The log: a page crowded with lines, three of them green.
    rect(8, 8, 46, 74, (250, 250, 246))
    for n, y in enumerate(range(13, 70, 4)):
        length = 30 - (n * 7) % 13
        colour = (40, 170, 60) if n in (3, 7, 11) else (170, 172, 180)
        rect(12, y, 12 + length, y + 2, colour)
    # The arrow between them.
    for x in range(50, 62):
        rect(x, 39, x + 1, 43, (255, 215, 60))
    for i in range(6):
        rect(62 + i, 35 + i, 63 + i, 47 - i, (255, 215, 60))
    # The statements file: the three green lines alone.
    rect(70, 24, 98, 58, (250, 250, 246))
    for n, y in enumerate(range(31, 52, 8)):
        rect(74, y, 94 - 4 * (n % 2), y + 3, (40, 170, 60))
    # The last row falls outside the About window's picture frame.
    rect(0, h - 1, w, h, (0, 0, 0))
    return px


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    write("GoGlyph.bmp", bmp_4bit(go_glyph()))
    write("Logo.bmp", bmp_24bit(logo()))
    ico = icon()
    write("Corvalen.ico", ico_4bit([[OLIVE if c == -1 else c for c in row] for row in ico], OLIVE))
    write("Corvalen.png", png_rgba([[(0, 0, 0, 0) if c == -1 else PALETTE16[c] + (255,) for c in row]
                                    for row in ico]))
    for size in (48, 64, 128, 256):
        write("Corvalen-%d.png" % size, png_rgba(icon_rgba(size)))
    write("Corvalen.svg", icon_svg())


if __name__ == "__main__":
    main()
