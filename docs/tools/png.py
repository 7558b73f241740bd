#!/usr/bin/env python3
"""Writes a GUI image for MoxEngine: an 8-bit RGBA (or RGB) PNG file.

Needs nothing but Python 3's own library, so a game can have its button images without an
image program.

  png.py OUT.png WIDTH HEIGHT FILL [--border COLOUR PIXELS] [--rgb]
      A rectangle of the colour FILL, framed by a border of PIXELS pixels in COLOUR.
      Colours are 0xRRGGBBAA, as in the scene description: 0x3060C0FF is opaque blue,
      0x00000000 fully transparent. --rgb writes no alpha channel (the alpha is dropped).

The engine loads OUT.png with Mox:AddImageResource("OUT.png").
"""

import argparse
import re
import struct
import zlib


def colour(text):
    """0xRRGGBBAA as four bytes."""
    if not re.fullmatch(r"0[xX][0-9a-fA-F]{8}", text):
        raise argparse.ArgumentTypeError("%s is not a colour 0xRRGGBBAA" % text)
    return int(text, 16).to_bytes(4, "big")


def chunk(kind, data):
    """A PNG chunk: length, kind, data and the CRC of kind and data."""
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bytes(width, height, pixel, rgb):
    """A PNG of 8-bit RGBA pixels (RGB when `rgb`); pixel(x, y) gives four bytes."""
    channels = 3 if rgb else 4
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type 0: the row as it is
        for x in range(width):
            rows += pixel(x, y)[:channels]
    colour_type = 2 if rgb else 6
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description="Writes an RGBA or RGB PNG image.")
    parser.add_argument("out", help="the .png file to write")
    parser.add_argument("width", type=int)
    parser.add_argument("height", type=int)
    parser.add_argument("fill", type=colour, help="0xRRGGBBAA")
    parser.add_argument("--border", nargs=2, metavar=("COLOUR", "PIXELS"),
                        help="a frame of PIXELS pixels in COLOUR")
    parser.add_argument("--rgb", action="store_true", help="no alpha channel")
    arguments = parser.parse_args()
    # The engine takes images up to 4096 pixels a side, and packs up to 1024 into its atlas.
    if not (0 < arguments.width <= 4096 and 0 < arguments.height <= 4096):
        parser.error("width and height are from 1 to 4096 pixels")
    edge, thickness = arguments.fill, 0
    if arguments.border:
        try:
            edge = colour(arguments.border[0])
        except argparse.ArgumentTypeError as error:
            parser.error(str(error))
        if not arguments.border[1].isdigit():
            parser.error("the border is a whole number of pixels")
        thickness = int(arguments.border[1])

    def pixel(x, y):
        inside = min(x, y, arguments.width - 1 - x, arguments.height - 1 - y) >= thickness
        return arguments.fill if inside else edge

    with open(arguments.out, "wb") as out:
        out.write(png_bytes(arguments.width, arguments.height, pixel, arguments.rgb))


if __name__ == "__main__":
    main()
