#!/usr/bin/env python3
"""Draws the program's icon, a small wall calendar, into a Windows .ico file.

    draw_icon.py OUTPUT.ico

The icon holds one image for each of 16, 32 and 48 pixels, each a 32-bit
image with an alpha channel (and the 1-bit mask older Windows versions
look at). The calendar is the drawing of icon.svg beside this script, on a
16-unit grid, scaled to each size and smoothed by sampling every pixel at
several points.
"""

import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

SIZES = (16, 32, 48)
SAMPLES = 4  # per pixel and axis

# Colours as (red, green, blue, alpha).
TRANSPARENT = (0, 0, 0, 0)

# The drawing, which the page's icons are made from too.
DRAWING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icon.svg")


def drawing_shapes(path):
    """The drawing's rectangles in grid units (x0, y0, x1, y1) with their
    colours, in the order they are painted, later over earlier."""
    shapes = []
    for rect in ElementTree.parse(path).getroot().iter("{http://www.w3.org/2000/svg}rect"):
        x, y = float(rect.get("x")), float(rect.get("y"))
        fill = rect.get("fill")
        colour = tuple(int(fill[i : i + 2], 16) for i in (1, 3, 5))
        alpha = round(float(rect.get("fill-opacity", "1")) * 255)
        shapes.append(
            ((x, y, x + float(rect.get("width")), y + float(rect.get("height"))), colour + (alpha,))
        )
    return shapes


SHAPES = drawing_shapes(DRAWING)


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
