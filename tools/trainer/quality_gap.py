"""Where the trained path stands against OpenCV's INTER_CUBIC, and why.

    LUPEX_QUALITY_DUMP=folder build/release/tests/engine/upscale/engine_upscale_quality_tests
    /usr/bin/python3 tools/trainer/quality_gap.py folder

The quality test, given LUPEX_QUALITY_DUMP, writes each measured photograph's
target and its three enlargements (trained path, cubic fill, OpenCV's
INTER_CUBIC on the same grid) as PNG files named
<set>_<photo>_x<n>_s<100 sigma>_<what>.png. This script prints, per photograph
and per set:

  trained, fill, cv    PSNR as the test measures it (border 2n + 4 left out)
  fill1r               the fill's cubic (Catmull-Rom, a = -0.5) rounded once:
                       fill1r - fill is what the fill loses to its rounding of
                       the row pass before the column pass
  a75                  the same with a = -0.75 (OpenCV's kernel), rounded once
  cv@ref               the cubic fill with OpenCV's values on the refined blocks
                       only: cv - cv@ref is the part of the gap on pixels the
                       trained kernels never write
  refined              the share of the refined blocks (approximated here by the
                       edge map, its 5 x 5 density and the plus dilation,
                       within the drivers' row and column bounds)

and, on the refined blocks pooled over each set, the mean squared error of the
fill, of OpenCV, of the trained path, and two bounds of what the fixed kernel
layout (3 x 3 grid taps per block at x2, truncating sums, classes of the taps
against their mean) can reach: `ls` fits every class and output on the very
photographs it is scored on (an in-sample bound, unreachable by a trainer that
never sees them), and `ls|fill` keeps, per class and output, the better of that
fit and the cubic fill (the drivers' output masks). The fits and choices
weight each photograph by 1 / its squared error under the fill, as the test's
mean of PSNRs does; the last line writes `ls|fill` into every photograph and
gives the mean PSNR that bound would score, beside OpenCV's.
"""
import glob
import os
import re
import sys

import cv2
import numpy as np
from scipy.ndimage import convolve


def read(path):
    return cv2.imread(path, cv2.IMREAD_GRAYSCALE).astype(np.float64)


def refined_sources(src):
    """Source pixels whose blocks the trained drivers refine (approximation of
    the edge bitmap: |4-neighbour Laplacian| > 20, 5 x 5 count > 5, plus
    dilation; first two and last three rows and columns left out)."""
    s = src.astype(np.int64)
    lap = np.zeros_like(s)
    lap[1:-1, 1:-1] = np.abs(4 * s[1:-1, 1:-1] - s[:-2, 1:-1] - s[2:, 1:-1] - s[1:-1, :-2] - s[1:-1, 2:])
    edge = (lap > 20).astype(np.int64)
    dense = (edge > 0) & (convolve(edge, np.ones((5, 5), np.int64), mode='constant') > 5)
    d = dense.copy()
    d[1:] |= dense[:-1]
    d[:-1] |= dense[1:]
    d[:, 1:] |= dense[:, :-1]
    d[:, :-1] |= dense[:, 1:]
    d[:2] = d[-3:] = False
    d[:, :2] = d[:, -3:] = False
    return d


def cubic(src, n, a):
    """Separable cubic convolution with parameter a on the corner-aligned grid,
    replicated borders, rounded once."""
    def k(t):
        t = np.abs(t)
        return np.where(t <= 1, (a + 2) * t**3 - (a + 3) * t**2 + 1,
                        np.where(t < 2, a * t**3 - 5 * a * t**2 + 8 * a * t - 4 * a, 0))

    def along(x, axis):
        x = np.moveaxis(x, axis, 0)
        size = x.shape[0]
        out = np.zeros((size * n,) + x.shape[1:])
        idx = np.arange(size)
        for p in range(n):
            out[p::n] = sum(k(p / n - o) * x[np.clip(idx + o, 0, size - 1)] for o in (-1, 0, 1, 2))
        return np.moveaxis(out, 0, axis)

    return np.clip(np.rint(along(along(src, 0), 1)), 0, 255)


def psnr(a, b, border):
    e = ((a - b)[border:-border, border:-border]) ** 2
    return 10 * np.log10(255.0**2 / e.mean())


def block_samples(src, n, refined, images):
    """Per refined source pixel: the x2 kernel's nine taps, its class, and the
    values of each image at the block's three non-grid pixels."""
    ys, xs = np.nonzero(refined)
    s = src.astype(np.int64)
    taps = np.stack([s[ys + dy, xs + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)], 1)
    mean = (taps.sum(1) * 7282) >> 16
    c = ((taps > mean[:, None]) * (1 << np.arange(9))).sum(1)
    c = np.where(c & 256, 511 - c, c)
    outs = [(0, 1), (1, 0), (1, 1)]
    vals = [np.stack([im[n * ys + dy, n * xs + dx] for dy, dx in outs], 1) for im in images]
    return taps, c, vals


def bounds(taps, classes, target, fill, weight):
    """The two in-sample bounds' mean squared errors on the refined blocks, and
    the bound `ls|fill`'s values at each sample. The fits and choices weight
    each sample by its photograph's weight (1 / the photograph's squared error
    under the fill: a mean of PSNRs counts a squared level more on a clean
    photograph than on a busy one)."""
    a_all = taps.astype(np.float64)
    ls = best = 0.0
    values = fill.copy()
    for c in np.unique(classes):
        i = classes == c
        a, g = a_all[i], weight[i]
        gram = (a * g[:, None]).T @ a + 1e-9 * np.eye(a.shape[1])
        for j in range(target.shape[1]):
            w = np.linalg.solve(gram, (a * g[:, None]).T @ target[i, j])
            v = np.clip(np.floor(a @ w), 0, 255)
            e = ((v - target[i, j]) ** 2).sum()
            ls += e
            e_fill = ((fill[i, j] - target[i, j]) ** 2).sum()
            best += min(e, e_fill)
            if (g * (v - target[i, j]) ** 2).sum() < (g * (fill[i, j] - target[i, j]) ** 2).sum():
                values[i, j] = v
    return ls / target.size, best / target.size, values


def main():
    folder = sys.argv[1]
    names = sorted(glob.glob(os.path.join(folder, '*_target.png')))
    groups = {}
    for t in names:
        m = re.match(r'(.+?)__(.+)_x(\d)_s(\d+)_target\.png$', os.path.basename(t))
        groups.setdefault((m.group(1), int(m.group(3)), int(m.group(4))), []).append((m.group(2), t[:-len('target.png')]))
    cols = ['trained', 'fill', 'cv', 'fill1r', 'a75', 'cv@ref', 'refined']
    outs = [(0, 1), (1, 0), (1, 1)]
    for (set_name, n, s100), photos in sorted(groups.items(), key=lambda g: (g[0][1], g[0][2], g[0][0])):
        print('%s, factor %d, sigma %.2f' % (set_name, n, s100 / 100))
        print('  %-40s' % '' + ''.join('%9s' % c for c in cols))
        rows, pooled, kept = [], [], []
        for photo, base in photos:
            target, trained, fill, ocv = (read(base + w + '.png') for w in ('target', 'trained', 'fill', 'cv'))
            src = target[::n, ::n]
            refined = refined_sources(src)
            mask = np.kron(refined, np.ones((n, n), bool))[:target.shape[0], :target.shape[1]]
            border = 2 * n + 4
            r = [psnr(trained, target, border), psnr(fill, target, border), psnr(ocv, target, border),
                 psnr(cubic(src, n, -0.5), target, border), psnr(cubic(src, n, -0.75), target, border),
                 psnr(np.where(mask, ocv, fill), target, border), mask[border:-border, border:-border].mean()]
            rows.append(r)
            print('  %-40s' % photo + ''.join('%9.3f' % v for v in r))
            if n == 2:
                pooled.append(block_samples(src, n, refined, [target, fill, ocv, trained]))
                kept.append((photo, target, fill, refined, border))
        print('  %-40s' % 'mean' + ''.join('%9.3f' % v for v in np.mean(rows, 0)))
        if pooled:
            taps = np.concatenate([p[0] for p in pooled])
            classes = np.concatenate([p[1] for p in pooled])
            target, fill, ocv, trained = (np.concatenate([p[2][k] for p in pooled]) for k in range(4))
            weight = np.concatenate([np.full(len(p[0]), 1.0 / max(1e-9, ((f - t)[b:-b, b:-b] ** 2).sum()))
                                     for p, (_, t, f, _, b) in zip(pooled, kept)])
            ls, best, values = bounds(taps, classes, target, fill, weight)
            mse = lambda v: ((v - target) ** 2).mean()  # noqa: E731
            print('  refined blocks, MSE: fill %.3f  cv %.3f  trained %.3f  ls %.3f  ls|fill %.3f'
                  % (mse(fill), mse(ocv), mse(trained), ls, best))
            # The bound ls|fill written into each photograph: the best the
            # fixed layout could score, had the trainer seen these photographs.
            at, scores = 0, []
            for photo, t, f, refined, border in kept:
                ys, xs = np.nonzero(refined)
                img = f.copy()
                for j, (dy, dx) in enumerate(outs):
                    img[n * ys + dy, n * xs + dx] = values[at:at + len(ys), j]
                at += len(ys)
                scores.append(psnr(img, t, border))
            print('  in-sample bound ls|fill, mean PSNR %.3f (cv %.3f)' % (np.mean(scores), np.mean(rows, 0)[2]))


if __name__ == '__main__':
    main()
