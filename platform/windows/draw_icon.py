#!/usr/bin/env python3
"""Draws the program's icon, a small wall calendar, into a Windows .ico file.

    draw_icon.py OUTPUT.ico

The icon holds one image for each of 16, 32 and 48 pixels, each a 32-bit
image with an alpha channel (and the 1-bit mask older Windows versions
look at). The calendar is drawn on a 16-unit grid, scaled to each size and
smoothed by sampling every pixel at several points.
"""

import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 4  # per pixel and axis

# Colours as (red, green, blue, alpha).
TRANSPARENT = (0, 0, 0, 0)
PAGE = (250, 250, 247, 255)
EDGE = (90, 90, 96, 255)
HEADER = (200, 40, 40, 255)
RING = (60, 60, 66, 255)
DAY = (170, 170, 178, 255)
TODAY = (200, 40, 40, 255)

# Shapes in grid units (x0, y0, x1, y1), painted in order, later over earlier.
SHAPES = [
    ((1.0, 2.0, 15.0, 15.5), EDGE),  # the page's outline
    ((1.75, 2.75, 14.25, 14.75), PAGE),  # the page
    ((1.75, 2.75, 14.25, 6.0), HEADER),  # the month band
    ((4.0, 0.75, 5.5, 4.0), RING),  # the binding rings
    ((10.5, 0.75, 12.0, 4.0), RING),
]

# The days: three rows of four, one of them marked.
DAY_COLUMNS = (3.0, 5.75, 8.5, 11.25)
DAY_ROWS = (7.25, 9.75, 12.25)
DAY_SIZE = 1.75
MARKED_DAY = (2, 1)  # column, row

for row, top in enumerate(DAY_ROWS):
    for column, left in enumerate(DAY_COLUMNS):
        colour = TODAY if (column, row) == MARKED_DAY else DAY
        SHAPES.append(((left, top, left + DAY_SIZE, top + DAY_SIZE), colour))


def colour_at(x, y):
    """The colour of the point (x, y) in grid units."""
    colour = TRANSPARENT
    for (x0, y0, x1, y1), shape_colour in SHAPES:
        if x0 <= x < x1 and y0 <= y < y1:
            colour = shape_colour
    return colour


def pixel(size, column, row):
    """Averages the samples of one pixel, weighting colour by coverage."""
    scale = 16.0 / size
    red = green = blue = alpha = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            x = (column + (i + 0.5) / SAMPLES) * scale
            y = (row + (j + 0.5) / SAMPLES) * scale
            r, g, b, a = colour_at(x, y)
            red += r * a
            green += g * a
            blue += b * a
            alpha += a
    if alpha == 0:
        return TRANSPARENT
    count = SAMPLES * SAMPLES
    return (red // alpha, green // alpha, blue // alpha, alpha // count)


def image(size):
    """One icon image: a BITMAPINFOHEADER, the pixels, then the mask."""
    rows = [[pixel(size, column, row) for column in range(size)] for row in range(size)]
    # Bottom-up rows, each pixel as blue, green, red, alpha.
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for column, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[column // 8] |= 0x80 >> (column % 8)
        mask += bits
    header = struct.pack(
        "<IiiHHIIiiII",
        40,  # header size
        size,
        size * 2,  # the image and its mask, one above the other
        1,  # planes
        32,  # bits per pixel
        0,  # no compression
        len(pixels) + len(mask),
        0,
        0,
        0,
        0,
    )
    return header + pixels + bytes(mask)


def icon_file():
    images = [image(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in zip(SIZES, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file())


if __name__ == "__main__":
    main()
