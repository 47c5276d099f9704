#!/usr/bin/python3
"""numpy transcriptions of two colour quantisers, for the tests to compare
with the library's.

Usage: quant_oracle.py wu|neural <pixels> <width> <height> <stride> <output>
       quant_oracle.py remap|wuremap <pixels> <width> <height> <stride> <output>
                       <palette> <table>

<pixels> holds height rows of <stride> bytes, three bytes per pixel.
  wu      writes the palette (256 x 3 bytes) and the tag cube (65^3 bytes)
          of Wu's variance-minimising cuts on the 2 x 2 sampled histogram.
  neural  writes the trained net before it is unbiased: 256 x 3 int32
          channels (scaled by 16), little-endian.
  remap   maps the pixels through a quick table (32 x 64 x 32) with damped
          error diffusion into the pixels: writes the indices (width x
          height) and the changed pixels.
  wuremap maps them through Wu's tag cube with the error row and the guard:
          writes the indices.
The palettes are 256 entries of 4 bytes.
"""
import sys

import numpy as np


# ---------------------------------------------------------------- Wu -----

def wu(rows, width, height):
    # Every second pixel from column width & 1.
    cols = np.arange(width & 1, width, 2)
    px = rows[0:height:2][:, (3 * cols[:, None] + np.arange(3)).ravel()].reshape(-1, 3).astype(np.int64)
    b0, b1, b2 = px[:, 0], px[:, 1], px[:, 2]
    r, g, b = (b2 >> 2) + 1, (b1 >> 2) + 1, (b0 >> 2) + 1
    moments = {}
    for name, values in (("w", np.ones_like(b0)), ("r", b2), ("g", b1), ("b", b0),
                         ("q", b0 * b0 + b1 * b1 + b2 * b2)):
        cube = np.zeros((65, 65, 65), np.int64)
        np.add.at(cube, (r, g, b), values)
        moments[name] = cube.cumsum(0).cumsum(1).cumsum(2)
    moments["q"] = moments["q"].astype(np.float64)

    def vol(c, m):
        r0, r1, g0, g1, b0_, b1_ = c
        return (m[r1, g1, b1_] - m[r1, g1, b0_] - m[r1, g0, b1_] + m[r1, g0, b0_]
                - m[r0, g1, b1_] + m[r0, g1, b0_] + m[r0, g0, b1_] - m[r0, g0, b0_])

    def part(c, axis, p, m):
        """Sum of the box's cells up to and including plane p on the axis."""
        c = list(c)
        c[2 * axis + 1] = p
        return vol(c, m)

    def ssw(sr, sg, sb, w):
        return (float(sr) * float(sr) + float(sg) * float(sg) + float(sb) * float(sb)) / float(w)

    def variance(c):
        w = int(vol(c, moments["w"]))
        if w == 0:
            return 0.0
        return float(vol(c, moments["q"])) - ssw(int(vol(c, moments["r"])), int(vol(c, moments["g"])),
                                                  int(vol(c, moments["b"])), w)

    def maximize(c, axis, first, last, whole):
        best, cut = 0.0, -1
        for p in range(first, last):
            half = [int(part(c, axis, p, moments[k])) for k in "rgbw"]
            if half[3] == 0 or half[3] == whole[3]:
                continue
            value = ssw(*half) + ssw(*[whole[k] - half[k] for k in range(4)])
            if value > best:
                best, cut = value, p
        return best, cut

    # Box bounds in the order r0, r1, g0, g1, b0, b1; axis 0 is r (byte 2).
    def cut_box(c):
        whole = [int(vol(c, moments[k])) for k in "rgbw"]
        mr, cr = maximize(c, 0, c[0] + 1, c[1], whole)
        mg, cg = maximize(c, 1, c[2] + 1, c[3], whole)
        mb, cb = maximize(c, 2, c[4] + 1, c[5], whole)
        if mr >= mg and mr >= mb:
            if cr < 0:
                return None
            axis, at = 0, cr
        elif mg >= mr and mg >= mb:
            axis, at = 1, cg
        else:
            axis, at = 2, cb
        low, high = list(c), list(c)
        low[2 * axis + 1] = at
        high[2 * axis] = at
        return low, high

    def volume(c):
        return (c[1] - c[0]) * (c[3] - c[2]) * (c[5] - c[4])

    boxes = [None, (0, 64, 0, 64, 0, 64)] + [(0, 0, 0, 0, 0, 0)] * 254
    var = [0.0] * 256
    nxt, current = 2, 1
    while True:
        result = cut_box(boxes[current])
        if result is not None:
            boxes[current], boxes[nxt] = result
        var[current] = variance(boxes[current]) if volume(boxes[current]) > 1 else 0.0
        var[nxt] = variance(boxes[nxt]) if volume(boxes[nxt]) > 1 else 0.0
        best = 1
        for k in range(2, nxt + 1):
            if var[k] > var[best]:
                best = k
        if var[best] <= 0.0:
            last = nxt
            break
        current = best
        nxt += 1
        if nxt == 256:
            last = 255
            break
    palette = np.zeros((256, 3), np.uint8)
    tags = np.zeros((65, 65, 65), np.uint8)
    for k in range(1, last + 1):
        c = boxes[k]
        tags[c[0] + 1:c[1] + 1, c[2] + 1:c[3] + 1, c[4] + 1:c[5] + 1] = k
        w = int(vol(c, moments["w"]))
        if w:
            palette[k] = [int(vol(c, moments["b"])) // w, int(vol(c, moments["g"])) // w,
                          int(vol(c, moments["r"])) // w]
    return palette.tobytes() + tags.tobytes()


# ------------------------------------------------------------ neural -----

def trunc_div(a, b):
    """C's integer division, truncating toward zero."""
    q = np.abs(a) // b
    return np.where(a < 0, -q, q)


def neural(flat, width, height, stride):
    length = height * stride
    readable = (height - 1) * stride + 3 * width
    data = np.zeros(length + 3, np.int64)
    data[:readable] = flat[:readable]
    net = np.repeat((np.arange(256, dtype=np.int64) * 16)[:, None], 3, axis=1)
    freq = np.full(256, 256, np.int64)
    bias = np.zeros(256, np.int64)
    samples = length // 3
    delta = max(samples // 100, 1)
    alpha, radius = 1024, 32 << 6
    rad = radius >> 6

    def powers(alpha, rad):
        return [alpha * (((rad * rad - k * k) * 256) // (rad * rad)) for k in range(rad)]

    power = powers(alpha, rad)
    step = next((3 * p for p in (499, 491, 487) if length % p), 3 * 503)
    pos = 0
    for n in range(1, samples + 1):
        x = data[pos:pos + 3] << 4
        dist = np.abs(net - x).sum(axis=1)
        best = int(np.argmin(dist))
        winner = int(np.argmin(dist - (bias >> 12)))
        beta = freq >> 10
        freq -= beta
        bias += beta << 10
        freq[best] += 64
        bias[best] -= 65536
        net[winner] -= trunc_div(alpha * (net[winner] - x), 1024)
        if rad:
            lo, hi = max(winner - rad, -1), min(winner + rad, 256)
            m = 1
            while winner + m < hi or winner - m > lo:
                for k in (winner + m, winner - m):
                    if (k == winner + m and k < hi) or (k == winner - m and k > lo):
                        net[k] -= trunc_div(power[m] * (net[k] - x), 1 << 18)
                m += 1
        pos += step
        if pos >= length:
            pos %= length
        if n % delta == 0:
            alpha -= alpha // 30
            radius -= radius // 30
            rad = radius >> 6
            if rad <= 1:
                rad = 0
            power = powers(alpha, rad)
    return net.astype("<i4").tobytes()


# ------------------------------------------------------------ remaps -----

def tdiv(a, b):
    q = abs(a) // b
    return -q if a < 0 else q


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


def quick_remap(flat, width, height, stride, palette, table):
    px = [int(v) for v in flat[:height * stride]]
    out = []
    for y in range(height):
        row, below = y * stride, (y + 1 if y + 1 < height else y) * stride
        e = [0, 0, 0]
        for x in range(width):
            p = px[row + 3 * x:row + 3 * x + 3]
            a = [clamp(p[k] - e[k]) for k in range(3)]
            q = table[(a[0] >> 3) << 11 | (a[1] >> 2) << 5 | (a[2] >> 3)]
            out.append(q)
            d = [palette[4 * q + k] - p[k] for k in range(3)]
            e = [e[k] + d[k] for k in range(3)]
            m = 2 * sum(v * v for v in d)
            while any(v * v > 100 for v in e) or sum(v * v for v in e) > 200 or sum(v * v for v in e) > m:
                e = [tdiv(v, 2) for v in e]
            for k in range(3):
                if x > 0:
                    i = below + 3 * (x - 1) + k
                    px[i] = clamp(px[i] - tdiv(3 * e[k], 16))
                i = below + 3 * x + k
                px[i] = clamp(px[i] - tdiv(5 * e[k], 16))
                if x + 1 < width:
                    i = below + 3 * (x + 1) + k
                    px[i] = clamp(px[i] - tdiv(e[k], 16))
    return bytes(out) + bytes(px)


def wu_remap(flat, width, height, stride, palette, tags):
    px = [int(v) for v in flat[:height * stride]]

    def tag(b0, b1, b2):
        return tags[((b2 >> 2) + 1) * 4225 + ((b1 >> 2) + 1) * 65 + (b0 >> 2) + 1]

    def at(x, y, k):
        return px[y * stride + 3 * x + k]

    carried = [[0, 0, 0] for _ in range(width)]
    out = []
    for y in range(height):
        e = [0, 0, 0]
        for x in range(width):
            p = [at(x, y, k) for k in range(3)]
            a = [clamp(p[k] + carried[x][k] - e[k]) for k in range(3)]
            q = tag(*a)
            c = palette[4 * q:4 * q + 3]
            d = [c[k] - p[k] for k in range(3)]
            e = [e[k] + d[k] for k in range(3)]
            while any(v * v > 100 for v in e) or sum(v * v for v in e) > 200:
                e = [tdiv(v, 2) for v in e]
            carried[x] = [-tdiv(v, 4) for v in e]
            index = q
            if any(abs(v) > 19 for v in d):
                plain = tag(*p)
                if plain != q:
                    index = plain
                elif 2 <= x <= width - 2 and 2 <= y <= height - 2:
                    mean = [(at(x + 1, y, k) + at(x - 1, y, k) + at(x + 1, y + 1, k) + at(x, y + 1, k)
                             + at(x - 1, y - 1, k)) // 5 for k in range(3)]
                    index = tag(*mean)
            out.append(index)
    return bytes(out)


def main():
    mode, path, width, height, stride, out = sys.argv[1:7]
    width, height, stride = int(width), int(height), int(stride)
    flat = np.fromfile(path, np.uint8)
    if mode in ("remap", "wuremap"):
        palette = list(np.fromfile(sys.argv[7], np.uint8))
        table = list(np.fromfile(sys.argv[8], np.uint8))
        remap = quick_remap if mode == "remap" else wu_remap
        result = remap(flat, width, height, stride, palette, table)
    elif mode == "wu":
        rows = flat[:height * stride].reshape(height, stride)
        result = wu(rows, width, height)
    else:
        result = neural(flat.astype(np.int64), width, height, stride)
    with open(out, "wb") as f:
        f.write(result)


if __name__ == "__main__":
    main()
