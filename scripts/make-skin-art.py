#!/usr/bin/env python3
"""Draws the skin's caption buttons, slider and drag cursors as PNG files (resources/skin).

Each caption button is a strip of three states stacked top to bottom: normal, mouse over,
pressed. Run it again after changing a drawing; the PNG files are kept in the repository.
"""
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "skin")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, c)

    def frame(self, x, y, w, h, c, t=1):
        self.rect(x, y, w, t, c)
        self.rect(x, y + h - t, w, t, c)
        self.rect(x, y, t, h, c)
        self.rect(x + w - t, y, t, h, c)

    def line(self, x0, y0, x1, y1, c, t=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.rect(x - (t - 1) // 2, y - (t - 1) // 2, t, t, c)

    def disc(self, cx, cy, r, c, hollow=False):
        for y in range(self.h):
            for x in range(self.w):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r and (not hollow or d >= (r - 1.2) ** 2):
                    self.put(x, y, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x][3]:
                    self.put(ox + x, oy + y, other.px[y][x])

    def save(self, name):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(png)


GLYPH = [(214, 218, 222, 255), (255, 255, 255, 255), (255, 255, 255, 255)]
BACK = [None, (255, 255, 255, 56), (0, 0, 0, 90)]


def strip(name, w, h, draw):
    """Three states of w x h stacked; draw(canvas, glyph colour) paints one state."""
    out = Canvas(w, h * 3)
    for state in range(3):
        c = Canvas(w, h)
        if BACK[state]:
            c.rect(0, 0, w, h, BACK[state])
        draw(c, GLYPH[state])
        out.blit(c, 0, h * state)
    out.save(name)


def close(c, g):
    c.line(3, 3, 10, 10, g, 2)
    c.line(10, 3, 3, 10, g, 2)


def maximize(c, g):
    c.frame(2, 2, 10, 10, g)
    c.rect(2, 3, 10, 1, g)


def restore(c, g):
    c.frame(5, 2, 7, 7, g)
    c.rect(2, 6, 7, 7, (0, 0, 0, 0) if c.px[0][0][3] == 0 else c.px[0][0])
    c.frame(2, 6, 7, 7, g)


def minimize(c, g):
    c.rect(3, 9, 8, 2, g)


def pin(filled):
    def draw(c, g):
        c.disc(7, 5, 4, g, hollow=not filled)
        c.line(7, 9, 7, 12, g)
    return draw


def main_menu(c, g):
    for y in (4, 7, 10):
        c.rect(4, y, 12, 1, g)
    c.line(22, 6, 26, 10, g)
    c.line(26, 10, 30, 6, g)


def grip(c, g):
    c.rect(3, 1, 10, 7, g)
    c.frame(3, 1, 10, 7, (42, 49, 55, 255))


def cursor(name, mark):
    c = Canvas(32, 32)
    black, white = (0, 0, 0, 255), (255, 255, 255, 255)
    for y in range(17):
        for x in range(y // 1 + 1):
            if x <= y * 0.6:
                c.put(x, y, white)
    c.line(0, 0, 0, 16, black)
    c.line(0, 0, 10, 10, black)
    c.line(0, 16, 4, 12, black)
    c.line(4, 12, 10, 10, black)
    mark(c, black, white)
    c.save(name)


def copy_mark(c, black, white):
    c.rect(17, 17, 13, 13, white)
    c.frame(17, 17, 13, 13, black)
    c.rect(20, 23, 7, 1, black)
    c.rect(23, 20, 1, 7, black)


def no_mark(c, black, white):
    c.disc(23, 23, 7, (200, 30, 30, 255), hollow=True)
    c.disc(23, 23, 6, (200, 30, 30, 255), hollow=True)
    c.line(18, 28, 28, 18, (200, 30, 30, 255), 2)


def main():
    os.makedirs(OUT, exist_ok=True)
    strip("BMP_SYS_CLOSE", 14, 14, close)
    strip("BMP_SYS_MAXIMIZE", 14, 14, maximize)
    strip("BMP_SYS_RESTORE", 14, 15, restore)
    strip("BMP_SYS_MINIMIZE", 14, 14, minimize)
    strip("BMP_SYS_STAYONTOP_OFF", 14, 14, pin(False))
    strip("BMP_SYS_STAYONTOP_ON", 14, 14, pin(True))
    strip("BMP_SYS_MAINMENU", 43, 15, main_menu)
    strip("BMP_SYS_TRANSPARENTGRIP", 16, 9, grip)
    bar = Canvas(50, 2)
    bar.rect(0, 0, 50, 1, (150, 156, 162, 255))
    bar.rect(0, 1, 50, 1, (20, 24, 28, 255))
    bar.save("BMP_SYS_TRANSPARENTBAR")
    cursor("CUR_DRAG_COPY", copy_mark)
    cursor("CUR_DRAG_NO", no_mark)
    return 0


if __name__ == "__main__":
    sys.exit(main())
