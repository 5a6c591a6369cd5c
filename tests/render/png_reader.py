"""An independent PNG reader for the tests: chunks by struct, pixels by zlib.

Reads what cgajulia-render writes: greyscale or indexed colour at bit depths
1 to 8, no interlacing; and, for the files a browser encodes, RGB and RGBA at
depth 8, a row then holding a tuple of samples a pixel; and the text of tEXt
chunks, by keyword. Checks every chunk's CRC.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Png:
    def __init__(self, width, height, bit_depth, colour_type, lines, palette, phys, chunks,
                 texts=None):
        self.width = width
        self.height = height
        self.bit_depth = bit_depth
        self.colour_type = colour_type
        self.palette = palette    # [(r, g, b)] for indexed colour, else None
        self.phys = phys          # (x pixels a unit, y pixels a unit, unit) or None
        self.chunks = chunks      # chunk types in order
        self.texts = texts or {}  # {keyword: text} of the tEXt chunks, Latin-1
        self._lines = lines       # each row's bytes, unfiltered
        self._rows = None

    @property
    def lines(self):
        """Each row's bytes as the file holds them, unfiltered."""
        return self._lines

    @property
    def channels(self):
        return {0: 1, 3: 1, 2: 3, 6: 4}[self.colour_type]

    @property
    def rows(self):
        """One list a row: grey levels, indices or (r, g, b) tuples; made when first asked for."""
        if self._rows is None:
            self._rows = [self._values(line) for line in self._lines]
        return self._rows

    def _values(self, line):
        width, depth, channels = self.width, self.bit_depth, self.channels
        if channels > 1:
            return [tuple(line[x * channels:(x + 1) * channels]) for x in range(width)]
        if depth == 8:
            return list(line)
        unpacked = _UNPACKED[depth]
        values = []
        for byte in line:
            values.extend(unpacked[byte])
        del values[width:]
        return values

    def lit(self):
        """Rows as Python ints, bit x set where pixel x is not the background (value 0)."""
        out = []
        width, depth = self.width, self.bit_depth
        if self.channels > 1:
            for row in self.rows:
                out.append(sum(1 << x for x, value in enumerate(row) if any(value)))
            return out
        for line in self._lines:
            if depth == 8:
                digits = line.translate(_NONZERO_DIGIT)
            else:
                # Each pixel's value as depth binary digits, the first pixel's
                # first; a pixel is lit where any of its digits is.
                text = format(int.from_bytes(line, "big"), f"0{len(line) * 8}b")
                digits = text.encode()[:width * depth]
                if depth > 1:
                    digits = bytes(48 + (digits[i:i + depth] != b"0" * depth)
                                   for i in range(0, len(digits), depth))
            # Column x is bit x: the digits reversed, read as a binary number.
            out.append(int(digits[::-1], 2) if digits else 0)
        return out


# For each byte, its pixels at depths 1, 2 and 4, the first in the high bits.
_UNPACKED = {depth: [tuple((byte >> (8 - depth * (i + 1))) & ((1 << depth) - 1)
                           for i in range(8 // depth)) for byte in range(256)]
             for depth in (1, 2, 4)}
# A byte to the digit "1" where it is not 0, else "0".
_NONZERO_DIGIT = bytes([48] + [49] * 255)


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
    texts = {}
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
        elif kind == "tEXt":
            keyword, text = body.split(b"\0", 1)
            texts[keyword.decode("latin-1")] = text.decode("latin-1")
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
    lines, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            if any(line):
                line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
            else:
                line = bytearray(previous)  # a row that repeats the one above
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
        lines.append(bytes(line))
    return Png(width, height, depth, colour_type, lines, palette, phys, chunks, texts)


def read_png_file(path):
    with open(path, "rb") as f:
        return read_png(f.read())
