"""An independent PNG reader for the tests: chunks by struct, pixels by zlib.

Reads what cgajulia-render writes: greyscale or indexed colour at bit depths
1 to 8, no interlacing; and, for the files a browser encodes, RGB and RGBA at
depth 8, a row then holding a tuple of samples a pixel. Checks every chunk's CRC.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Png:
    def __init__(self, width, height, bit_depth, colour_type, rows, palette, phys, chunks):
        self.width = width
        self.height = height
        self.bit_depth = bit_depth
        self.colour_type = colour_type
        self.rows = rows          # one list a row: grey levels, indices or (r, g, b)
        self.palette = palette    # [(r, g, b)] for indexed colour, else None
        self.phys = phys          # (x pixels a unit, y pixels a unit, unit) or None
        self.chunks = chunks      # chunk types in order

    def lit(self):
        """Rows as Python ints, bit x set where pixel x is not the background (value 0)."""
        out = []
        for row in self.rows:
            bits = 0
            for x, value in enumerate(row):
                if value:
                    bits |= 1 << x
            out.append(bits)
        return out


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(data):
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG signature")
    pos = 8
    chunks, idat = [], b""
    header = palette = phys = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"bad CRC in {kind!r}")
        kind = kind.decode("ascii")
        chunks.append(kind)
        if kind == "IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == "PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == "pHYs":
            phys = struct.unpack(">IIB", body)
        elif kind == "IDAT":
            idat += body
        elif kind == "IEND":
            break
        pos += 12 + length
    if header is None or chunks[0] != "IHDR" or chunks[-1] != "IEND":
        raise ValueError("chunks out of order")
    width, height, depth, colour_type, compression, filtering, interlace = header
    channels = {0: 1, 3: 1, 2: 3, 6: 4}.get(colour_type)
    if (channels is None or (channels > 1 and depth != 8) or interlace != 0 or compression != 0
            or filtering != 0):
        raise ValueError("a kind of PNG this reader does not take")
    raw = zlib.decompress(idat)
    stride = (width * depth * channels + 7) // 8
    bpp = max(1, depth * channels // 8)
    if len(raw) != height * (stride + 1):
        raise ValueError("image data of the wrong length")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + (left + previous[i]) // 2) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upper_left = previous[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, previous[i], upper_left)) & 0xFF
        elif kind != 0:
            raise ValueError(f"unknown filter {kind}")
        previous = line
        if channels > 1:
            rows.append([tuple(line[x * channels:(x + 1) * channels]) for x in range(width)])
        elif depth == 8:
            rows.append(list(line))
        else:
            per_byte = 8 // depth
            mask = (1 << depth) - 1
            values = []
            for x in range(width):
                byte = line[x // per_byte]
                shift = 8 - depth * (x % per_byte + 1)
                values.append((byte >> shift) & mask)
            rows.append(values)
    return Png(width, height, depth, colour_type, rows, palette, phys, chunks)


def read_png_file(path):
    with open(path, "rb") as f:
        return read_png(f.read())
