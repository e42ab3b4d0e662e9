#!/usr/bin/env python3
"""Draws the twelve tray status icons as 32x32 PNG files (resources/tray/trayNN.png).

Each icon is a disc in the status colour with a small white sign. Run it again after changing
a drawing; the PNG files are kept in the repository.
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "tray")
SIZE = 32
WHITE = (255, 255, 255, 255)

# index: (colour, sign)
ICONS = {
    0: ((150, 150, 150), "ring"),      # offline
    1: ((150, 150, 150), "none"),      # not used
    2: ((46, 160, 67), "none"),        # online
    3: ((230, 140, 20), "phone"),      # automatic away, mobile notices on
    4: ((230, 140, 20), "clock"),      # automatic away
    5: ((60, 90, 160), "lock"),        # application locked
    6: ((240, 190, 30), "clock"),      # away
    7: ((200, 60, 50), "dots"),        # in a meeting
    8: ((130, 80, 170), "arrow"),      # out of office
    9: ((160, 100, 50), "fork"),       # at a meal
    10: ((200, 60, 50), "bar"),        # other business
    11: ((200, 60, 50), "phone"),      # on the phone
}


def inside_disc(x, y, r):
    c = (SIZE - 1) / 2
    return (x - c) ** 2 + (y - c) ** 2 <= r * r


def sign_pixel(sign, x, y):
    if sign == "ring":
        return inside_disc(x, y, 8) and not inside_disc(x, y, 5)
    if sign == "bar":
        return 8 <= x <= 23 and 14 <= y <= 17
    if sign == "dots":
        return 14 <= y <= 17 and any(cx <= x <= cx + 3 for cx in (8, 14, 20))
    if sign == "clock":
        return (15 <= x <= 16 and 8 <= y <= 16) or (15 <= x <= 22 and 15 <= y <= 16)
    if sign == "lock":
        shackle = 11 <= x <= 20 and 7 <= y <= 15 and not (13 <= x <= 18 and 9 <= y <= 15)
        return shackle or (9 <= x <= 22 and 15 <= y <= 24)
    if sign == "phone":
        return 12 <= x <= 19 and 7 <= y <= 24 and not (14 <= x <= 17 and 9 <= y <= 20)
    if sign == "arrow":
        return (8 <= x <= 20 and 14 <= y <= 17) or (abs(y - 15.5) <= 24 - x and 18 <= x <= 24)
    if sign == "fork":
        return (x in (11, 15, 19) and 7 <= y <= 14) or (11 <= x <= 19 and 14 <= y <= 16) or (
            14 <= x <= 16 and 16 <= y <= 24)
    return False


def png(pixels):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def draw(colour, sign):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if not inside_disc(x, y, 15):
                row.append((0, 0, 0, 0))
            elif sign_pixel(sign, x, y):
                row.append(WHITE)
            else:
                row.append(colour + (255,))
        rows.append(row)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    for index, (colour, sign) in ICONS.items():
        with open(os.path.join(OUT, "tray%02d.png" % index), "wb") as f:
            f.write(png(draw(colour, sign)))
    with open(os.path.join(OUT, "tray.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/tray">\n')
        for index in ICONS:
            f.write("    <file>tray%02d.png</file>\n" % index)
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
