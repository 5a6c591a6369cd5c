"""Scoring a picture against the reference classifiers: precision and recall
within one pixel, on row bitsets (Python ints, bit x for column x)."""

import subprocess


def read_pbm(data):
    header, _, rest = data.partition(b"\n")
    assert header == b"P4"
    size, _, bits = rest.partition(b"\n")
    width, height = map(int, size.split())
    stride = (width + 7) // 8
    rows = []
    for y in range(height):
        chunk = bits[y * stride:(y + 1) * stride]
        value = int.from_bytes(chunk, "big") >> (stride * 8 - width)
        # PBM's first pixel is the most significant bit; make bit x column x.
        rows.append(int(format(value, f"0{width}b")[::-1], 2) if width else 0)
    return width, rows


def dilate(rows, width):
    """Every pixel within one pixel (the 3 x 3 around it) of a set one."""
    mask = (1 << width) - 1
    wide = [(r | (r << 1) | (r >> 1)) & mask for r in rows]
    out = []
    for y in range(len(rows)):
        v = wide[y]
        if y > 0:
            v |= wide[y - 1]
        if y + 1 < len(rows):
            v |= wide[y + 1]
        out.append(v)
    return out


def count(rows):
    return sum(bin(r).count("1") for r in rows)


def score(lit, reference, width):
    """(precision, recall): lit pixels near a reference pixel, reference pixels near a lit one."""
    near_reference = dilate(reference, width)
    near_lit = dilate(lit, width)
    lit_count, reference_count = count(lit), count(reference)
    hits = count([a & b for a, b in zip(lit, near_reference)])
    found = count([a & b for a, b in zip(reference, near_lit)])
    precision = hits / lit_count if lit_count else 0.0
    recall = found / reference_count if reference_count else 0.0
    return precision, recall


def reference(oracle, re, im, grid, samples, iterations, *known):
    """The reference's pixels; known names points it lights too (orbit=N, preimages=D)."""
    width, height, left, top, sx, sy = grid
    out = subprocess.run([oracle, repr(re), repr(im), str(width), str(height), repr(left),
                          repr(top), repr(sx), repr(sy), str(samples), str(iterations), *known],
                         capture_output=True, check=True, timeout=600)
    w, rows = read_pbm(out.stdout)
    assert w == width and len(rows) == height
    return rows


def read_pgm(data):
    """The width and the bytes, a pixel each, of a PGM (P5) image."""
    magic, size, _, pixels = data.split(b"\n", 3)
    assert magic == b"P5"
    width, height = map(int, size.split())
    assert len(pixels) == width * height
    return width, height, pixels


def locus_reference(oracle, grid, sign, samples, iterations):
    """The locus oracle's rows over grid (c for z^2 + c, or the program's -c
    with sign -1): the pixels the set passes through, those whose centre is
    inside, and those it could not decide."""
    width, height, left, top, sx, sy = grid
    out = subprocess.run([oracle, str(width), str(height), repr(left), repr(top), repr(sx),
                          repr(sy), str(sign), str(samples), str(iterations)],
                         capture_output=True, check=True, timeout=600)
    w, h, pixels = read_pgm(out.stdout)
    assert (w, h) == (width, height)
    rows = ([0] * height, [0] * height, [0] * height)
    for y in range(height):
        line = pixels[y * width:(y + 1) * width]
        for bit, kind in enumerate(rows):
            kind[y] = sum(1 << x for x, v in enumerate(line) if v >> bit & 1)
    return rows
