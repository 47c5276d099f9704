"""Trains the learned filter tables of the trained upscalers.

Run through train.sh (which fetches the photographs and builds the sampler).

The library's view of its input. The zoom engine enlarges a crop of a camera
frame with the source pixels kept on a corner-aligned grid: source (x, y) sits
at (n x, n y) of the enlarged plane and the trained kernels only fill the other
pixels. A camera pixel integrates the scene over its aperture after the lens,
so the source is modelled as a target image that has been blurred at the
source's scale and then point-sampled on that grid:

    target = photo (luma, cleaned by a 2x area reduction) blurred by a Gaussian
             of sigma s, for s in SIGMAS[n]: 0 (the engine's own reduction by an
             integer factor, which samples every n-th pixel), 0.15 n and n / 4
             (the light blur of a camera crop). Stronger blur is left out: on
             such smooth sources the 4 x 4 cubic fill beats any filter of the 3 x 3
             or 13-tap support, and the fit would only trade sharp sources for it.
    source(x, y) = target(n x + ox, n y + oy) for every phase (ox, oy)

and the filter of each class is fitted to predict the target at the block's
non-grid pixels. Grid pixels and targets come from one image, so the refined
pixels agree with the untouched grid.

Samples are exactly the pixels the library refines: the sampler links the
library's own edge map, edge bitmap, driver bounds and class code. Each sample
also enters as its complement (255 - taps, 255 - targets). Images enter in the
eight orientations of the dihedral group.

Fit: per class, least squares with the weights of every output constrained to
sum to one, regularised towards the pooled filter of all classes (which also
replaces classes with too few samples). Quantised to Q14 (sr_param_data) and
Q13 (sr_param_data_2x_9, sr_param_data_3x_13) with exact unit sums.
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys

import cv2
import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import srtables  # noqa: E402

PHOTOS = ['BytheWater', 'ColdRipple', 'ColorfulCups', 'DarkestHour', 'EveningGlow',
          'FallenLeaf', 'Grey', 'Kite', 'OneStandsOut', 'Path']
PHOTO_FILE = '2560x1600.jpg'
CLEAN_REDUCTION = 2
SIGMAS = {2: [0.0, 0.3, 0.5], 3: [0.0, 0.45, 0.75]}
LAMBDA = 30.0         # regularisation, in samples of typical local variance
MIN_SAMPLES = {2: 90, 3: 130}  # ten per tap before a class is fitted on its own
SEED = 0              # nothing is drawn at random; recorded for the manifest


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for chunk in iter(lambda: f.read(1 << 20), b''):
            h.update(chunk)
    return h.hexdigest()


def luma(path):
    rgb = np.asarray(Image.open(path).convert('RGB'), dtype=np.float64)
    # JFIF full-range BT.601 luma, as a decoded JPEG frame carries it.
    return 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]


def dihedral(img):
    for k in range(4):
        r = np.rot90(img, k)
        yield r
        yield r[:, ::-1]


def write_pgm(path, img):
    img = np.ascontiguousarray(img)
    with open(path, 'wb') as f:
        f.write(b'P5 %d %d 255\n' % (img.shape[1], img.shape[0]))
        f.write(img.tobytes())


def prepare_targets(photo_dir, work, factor):
    paths = []
    for name in PHOTOS:
        y = luma(os.path.join(photo_dir, name, 'contents', 'images', PHOTO_FILE))
        h, w = y.shape
        clean = cv2.resize(y, (w // CLEAN_REDUCTION, h // CLEAN_REDUCTION), interpolation=cv2.INTER_AREA)
        for s in SIGMAS[factor]:
            blurred = clean if s == 0 else cv2.GaussianBlur(clean, (0, 0), s, borderType=cv2.BORDER_REFLECT)
            target = np.clip(np.rint(blurred), 0, 255).astype(np.uint8)
            for i, t in enumerate(dihedral(target)):
                p = os.path.join(work, 'x%d_%s_s%.2f_d%d.pgm' % (factor, name, s, i))
                write_pgm(p, t)
                paths.append(p)
    return paths


def run_sampler(sampler, factor, paths, work, jobs):
    chunks = [paths[i::jobs] for i in range(jobs)]
    procs, outs = [], []
    for i, chunk in enumerate(chunks):
        out = os.path.join(work, 'stats_x%d_%d.bin' % (factor, i))
        outs.append(out)
        procs.append(subprocess.Popen([sampler, str(factor), out] + chunk))
    for p in procs:
        if p.wait() != 0:
            raise SystemExit('sampler failed')
    taps, nout, classes = (9, 3, 256) if factor == 2 else (13, 8, 4096)
    stride = 1 + taps * taps + nout * taps + nout
    total = np.zeros((classes, stride), dtype=np.int64)
    for out in outs:
        total += np.fromfile(out, dtype='<i8').reshape(classes, stride)
    return total, taps, nout


def solve(ata, aty, w0, mu):
    """min |A w - y|^2 + mu |w - w0|^2 subject to sum(w) = 1, per output."""
    taps = ata.shape[0]
    kkt = np.zeros((taps + 1, taps + 1))
    kkt[:taps, :taps] = ata + mu * np.eye(taps)
    kkt[:taps, taps] = 1.0
    kkt[taps, :taps] = 1.0
    ws = []
    for o in range(aty.shape[0]):
        rhs = np.concatenate([aty[o] + mu * w0[o], [1.0]])
        ws.append(np.linalg.solve(kkt, rhs)[:taps])
    return np.array(ws)


def fit(stats, taps, nout, factor):
    classes = stats.shape[0]
    count = stats[:, 0].astype(np.float64)
    ata = stats[:, 1:1 + taps * taps].reshape(classes, taps, taps).astype(np.float64)
    aty = stats[:, 1 + taps * taps:1 + taps * taps + nout * taps].reshape(classes, nout, taps).astype(np.float64)
    # Pooled filter of all classes, itself shrunk to bilinear weights.
    prior = srtables.prior(factor)
    n_all = count.sum()
    pooled_ata, pooled_aty = ata.sum(0), aty.sum(0)
    # Typical local variance of the refined neighbourhoods: half the mean
    # squared difference between a tap and the centre tap.
    centre = 4 if factor == 2 else 6
    m = pooled_ata / n_all
    diffs = [m[k, k] + m[centre, centre] - 2 * m[k, centre] for k in range(taps) if k != centre]
    local_var = max(1.0, float(np.mean(diffs)) / 2)
    pooled = solve(pooled_ata, pooled_aty, prior, LAMBDA * local_var)
    weights, fitted = [], 0
    for c in range(classes):
        if count[c] < MIN_SAMPLES[factor]:
            weights.append(pooled)
            continue
        fitted += 1
        weights.append(solve(ata[c], aty[c], pooled, LAMBDA * local_var))
    return np.array(weights), pooled, fitted, int(n_all)


def mse_of(stats, taps, nout, weights):
    """Mean squared error of the samples under the given float weights."""
    classes = stats.shape[0]
    total, n = 0.0, 0
    for c in range(classes):
        cnt = stats[c, 0]
        if cnt == 0:
            continue
        ata = stats[c, 1:1 + taps * taps].reshape(taps, taps).astype(np.float64)
        aty = stats[c, 1 + taps * taps:1 + taps * taps + nout * taps].reshape(nout, taps).astype(np.float64)
        yty = stats[c, 1 + taps * taps + nout * taps:].astype(np.float64)
        for o in range(nout):
            w = weights[c][o]
            total += yty[o] - 2 * w @ aty[o] + w @ ata @ w
        n += cnt * nout
    return total / n


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--photos', required=True, help='folder of the unpacked wallpapers')
    ap.add_argument('--sampler', required=True)
    ap.add_argument('--work', required=True)
    ap.add_argument('--out', required=True, help='generated C++ source')
    ap.add_argument('--manifest', required=True)
    ap.add_argument('--jobs', type=int, default=4)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)

    inputs = []
    for name in PHOTOS:
        p = os.path.join(args.photos, name, 'contents', 'images', PHOTO_FILE)
        inputs.append({'name': name, 'file': '%s/contents/images/%s' % (name, PHOTO_FILE), 'sha256': sha256_file(p)})

    results, report = {}, {}
    for factor in (2, 3):
        paths = prepare_targets(args.photos, args.work, factor)
        stats, taps, nout = run_sampler(args.sampler, factor, paths, args.work, args.jobs)
        weights, pooled, fitted, samples = fit(stats, taps, nout, factor)
        prior = srtables.prior(factor)
        report[factor] = {
            'samples': samples,
            'classes_fitted': fitted,
            'rmse_bilinear': float(np.sqrt(mse_of(stats, taps, nout, [prior] * len(weights)))),
            'rmse_pooled': float(np.sqrt(mse_of(stats, taps, nout, [pooled] * len(weights)))),
            'rmse_trained': float(np.sqrt(mse_of(stats, taps, nout, weights))),
        }
        print('factor %d: %s' % (factor, report[factor]), flush=True)
        results[factor] = weights
        for p in paths:
            os.remove(p)

    t2 = srtables.pack_2x_q14(results[2])
    t2q13 = srtables.pack_2x_q13(results[2])
    t3 = srtables.pack_3x(results[3])
    tables = [('sr_param_data', t2), ('sr_param_data_2x_9', t2q13), ('sr_param_data_3x_13', t3)]
    srtables.write_source(args.out, tables, [])
    manifest = {
        'generated': os.path.relpath(args.out, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(args.manifest))))),
        'inputs': {'package': 'plasma-workspace-wallpapers (Debian)', 'images': inputs},
        'parameters': {
            'clean_reduction': CLEAN_REDUCTION, 'sigmas': {str(k): v for k, v in SIGMAS.items()},
            'lambda': LAMBDA, 'min_samples': {str(k): v for k, v in MIN_SAMPLES.items()},
            'orientations': 8, 'complements': True, 'phases': 'all n x n', 'seed': SEED,
        },
        'fit': {str(k): v for k, v in report.items()},
        'tables': {name: {'values': int(len(v)), 'sha256': srtables.sha256(v)} for name, v in tables},
    }
    with open(args.manifest, 'w') as f:
        json.dump(manifest, f, indent=2, sort_keys=True)
        f.write('\n')


if __name__ == '__main__':
    main()
