"""Layouts of the learned filter tables, their fixed class-0 entries, the
quantisation to Q14 / Q13 with exact unit sums, and the generated C++ source.

Every filter is given here as float weights w[class][output][tap]; the layouts
are the ones the library's kernels read:
  sr_param_data       256 x 9 taps x 4 values, Q14, value 0 of a tap unused
  sr_param_data_2x_9  256 x 9 taps x 3 values, Q13
  sr_param_data_3x_13 4096 x (13 pairs, 13 triples, 13 triples), Q13
"""
import hashlib

import numpy as np

TAPS_2X = [(-1, -1), (0, -1), (1, -1), (-1, 0), (0, 0), (1, 0), (-1, 1), (0, 1), (1, 1)]
TAPS_3X = [(0, -2), (-1, -1), (0, -1), (1, -1), (-2, 0), (-1, 0), (0, 0), (1, 0), (2, 0),
           (-1, 1), (0, 1), (1, 1), (0, 2)]
# Output positions in destination units relative to the grid pixel.
OUTS_2X = [(1, 0), (0, 1), (1, 1)]
OUTS_3X = [(1, 0), (2, 0), (0, 1), (1, 1), (2, 1), (0, 2), (1, 2), (2, 2)]


def bilinear_weights(taps, n, out):
    """Bilinear weights over the grid taps for an output at (dx, dy)/n."""
    fx, fy = out[0] / n, out[1] / n
    w = np.zeros(len(taps))
    for k, (tx, ty) in enumerate(taps):
        wx = {0: 1 - fx, 1: fx}.get(tx, 0.0)
        wy = {0: 1 - fy, 1: fy}.get(ty, 0.0)
        w[k] = wx * wy
    return w


def prior(factor):
    taps, outs = (TAPS_2X, OUTS_2X) if factor == 2 else (TAPS_3X, OUTS_3X)
    return np.array([bilinear_weights(taps, factor, o) for o in outs])


def quantise(w, one):
    """Rounds weights to integers summing exactly to `one`: the rounding
    residual goes to the largest weight."""
    q = np.rint(np.asarray(w, dtype=np.float64) * one).astype(np.int64)
    residual = one - int(q.sum())
    q[int(np.argmax(np.abs(q)))] += residual
    assert q.sum() == one
    assert np.all(np.abs(q) < 32768)
    return q


def class0_2x_q14():
    """Class 0 of sr_param_data: bilinear weights of the quarter positions
    (value 0, unused by the kernel, at (-1/4, -1/4); value 1 (1/4, -1/4);
    value 2 (-1/4, 1/4); value 3 (1/4, 1/4)). Class 0 holds only flat patches."""
    g = np.zeros((9, 4), dtype=np.int64)
    idx = {t: k for k, t in enumerate(TAPS_2X)}
    for (tap, v) in [((-1, -1), 1024), ((0, -1), 3072), ((-1, 0), 3072), ((0, 0), 9216)]:
        g[idx[tap], 0] = v
    for (tap, v) in [((0, -1), 3072), ((1, -1), 1024), ((0, 0), 9216), ((1, 0), 3072)]:
        g[idx[tap], 1] = v
    for (tap, v) in [((-1, 0), 3072), ((0, 0), 9216), ((-1, 1), 1024), ((0, 1), 3072)]:
        g[idx[tap], 2] = v
    for (tap, v) in [((0, 0), 9216), ((1, 0), 3072), ((0, 1), 3072), ((1, 1), 1024)]:
        g[idx[tap], 3] = v
    return g


def class0_2x_q13():
    """Class 0 of sr_param_data_2x_9: plain means."""
    g = np.zeros((9, 3), dtype=np.int64)
    idx = {t: k for k, t in enumerate(TAPS_2X)}
    g[idx[(0, 0)]] = [4096, 4096, 2048]
    g[idx[(1, 0)]] = [4096, 0, 2048]
    g[idx[(0, 1)]] = [0, 4096, 2048]
    g[idx[(1, 1)]] = [0, 0, 2048]
    return g


def class0_3x():
    """Class 0 of sr_param_data_3x_13: linear weights at the thirds, e.g.
    (1,0) = 5461 (0,0) + 2731 (1,0) and (1,1) = 3641, 1820, 1820, 910 with the
    rounding residual on the largest weight, so that every output sums to 8192."""
    return np.array([quantise(w, 8192) for w in prior(3)])  # [output][tap]


def pack_2x_q14(weights):
    """weights: [256][3][9] float -> int16 array of 9216."""
    out = np.zeros((256, 9, 4), dtype=np.int64)
    for c in range(256):
        for j in range(3):
            out[c, :, j + 1] = quantise(weights[c][j], 16384)
    out[0] = class0_2x_q14()
    return out.reshape(-1)


def pack_2x_q13(weights):
    out = np.zeros((256, 9, 3), dtype=np.int64)
    for c in range(256):
        for j in range(3):
            out[c, :, j] = quantise(weights[c][j], 8192)
    out[0] = class0_2x_q13()
    return out.reshape(-1)


def pack_3x(weights):
    out = np.zeros((4096, 104), dtype=np.int64)
    for c in range(4096):
        q = class0_3x() if c == 0 else np.array([quantise(weights[c][o], 8192) for o in range(8)])
        for k in range(13):
            out[c, 2 * k] = q[0, k]
            out[c, 2 * k + 1] = q[1, k]
            for j in range(3):
                out[c, 26 + 3 * k + j] = q[2 + j, k]
                out[c, 65 + 3 * k + j] = q[5 + j, k]
    return out.reshape(-1)


def pack_mask(keep):
    """keep: [classes][outputs] bool -> one byte per class, bit j for output j."""
    keep = np.asarray(keep, dtype=bool)
    return (keep * (1 << np.arange(keep.shape[1]))).sum(1).astype(np.uint8)


def sha256(values):
    return hashlib.sha256(np.asarray(values, dtype='<i2').tobytes()).hexdigest()


def sha256_bytes(values):
    return hashlib.sha256(np.asarray(values, dtype=np.uint8).tobytes()).hexdigest()


def write_array(f, ctype, name, values):
    values = np.asarray(values, dtype=np.int64)
    f.write('\nconst %s %s[%d] = {\n' % (ctype, name, len(values)))
    for i in range(0, len(values), 16):
        f.write('    ' + ', '.join(str(int(v)) for v in values[i:i + 16]) + ',\n')
    f.write('};\n')


def write_source(path, tables, masks):
    """tables: list of (name, int16 values); masks: list of (name, byte per
    class), the library's internal output masks."""
    with open(path, 'w') as f:
        f.write('// Generated by tools/trainer/train.sh; do not edit. Inputs, parameters and\n')
        f.write('// checksums are in tools/trainer/manifest.json.\n')
        f.write('#include "engine/upscale/osc.h"\n')
        f.write('#include "engine/upscale/trained_kernel.h"\n')
        for name, values in tables:
            write_array(f, 'int16_t', name, values)
        f.write('\nnamespace lupex::upscale {\n')
        f.write('\n// Bit j of class c: output j takes the class\'s filter; else the cubic fill stays.\n')
        for name, values in masks:
            write_array(f, 'uint8_t', name, values)
        f.write('\n}  // namespace lupex::upscale\n')
