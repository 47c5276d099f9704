"""Trains the learned filter tables of the trained upscalers.

Run through train.sh (which fetches the photographs and builds the sampler).

The library's view of its input. The zoom engine enlarges a crop of a camera
frame with the source pixels kept on a corner-aligned grid: source (x, y) sits
at (n x, n y) of the enlarged plane; the cubic fill writes every other pixel,
and the trained kernels then rewrite the blocks of the pixels the edge bitmap
flags. A camera pixel integrates the scene over its aperture after the lens,
so the source is modelled as a target image, blurred at the source's scale,
point-sampled on that grid:

    target = the photograph's luma (JFIF BT.601) at its own resolution, blurred
             by a Gaussian of sigma s for s in SIGMAS[n]: 0 (sharp: the
             engine's own integer reduction samples every n-th pixel), 0.15 n
             and n / 4 (the light blur of a camera crop)
    source(x, y) = target(n x + ox, n y + oy) for every phase (ox, oy)

and each class's filter predicts the target at the block's non-grid pixels.
Grid pixels and targets come from one image, so refined pixels agree with the
untouched grid. Every image also enters in the eight orientations of the
dihedral group and as its complement (255 - value). (The photographs are not
reduced first: frames at their own resolution are softer per pixel than a
reduced photograph, and filters fitted on reduced ones lost to the cubic fill
on unseen frames.)

Samples are exactly the pixels the library refines: the sampler links the
library's own edge map, edge bitmap, driver bounds, class code and cubic fill,
and records for every sample the value the engine gives it without the
refinement (the cubic fill).

Weights: each photograph and degradation enters the sums with the weight
1 / its mean squared error under a bicubic enlargement (normalised to a mean
of 1), as a mean of PSNRs over photographs weighs its squared levels; the fit,
the selection and the validation figures below are all so weighted.

Fit, per class and output: least squares with the weights summing to one,
regularised towards the class's own in-layout copy of the cubic fill (the
weights over the class's taps that best reproduce the fill's values).

Selection: the photographs are split into FOLDS folds. For each fold the
filters are fitted on the other folds and scored on it, under the kernel's
truncation. An output of a class keeps its learned filter only where the sum
over the folds of its squared-error gain over the cubic fill is positive under
the sharp and under the blurred degradation; elsewhere it falls back to the
cubic fill: the library's drivers leave the fill's value there (the output
masks written with the tables), and the table entry holds the class's in-layout
copy of the cubic fill for callers of the bare kernels. No entry of the fixed
layout can reproduce the fill itself: the kernels read 3 x 3 (13) grid taps
and truncate, the fill reads 4 x 4 taps and rounds.

Quantised to Q14 (sr_param_data) and Q13 (sr_param_data_2x_9,
sr_param_data_3x_13) with exact unit sums; the class-0 entries are fixed.
"""
import argparse
import concurrent.futures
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

# The photographs of the training packages, pinned by SHA-256. ukui-wallpapers
# holds rendered art only; lomiri-wallpapers-16.04 is left out as a whole (the
# quality test's unseen set); plasma's, lomiri-20.04's and mate-backgrounds'
# other images are rendered or painted (mate's photographs are its nature
# folder: foliage, flowers, water, sand, wood, sky).
PLASMA = 'usr/share/wallpapers/%s/contents/images/2560x1600.jpg'
MATE = 'usr/share/backgrounds/mate/nature/%s.jpg'
PHOTOS = [
    ('plasma-workspace-wallpapers', PLASMA % 'BytheWater', 'c272434ef39f2abf1ed48a15a8910088020f3165329a5092f3940ec9464bc05f'),
    ('plasma-workspace-wallpapers', PLASMA % 'ColdRipple', '05bef6722fc0ed81292cceb3ed026c38d17e510f3c84be7d68610c2b1a723c3f'),
    ('plasma-workspace-wallpapers', PLASMA % 'ColorfulCups', '6e0f3a72feb5a4a9fec191b77e34874c3c69e2d93040deb3f07773e73385023d'),
    ('plasma-workspace-wallpapers', PLASMA % 'DarkestHour', '8e3703fae3a3c217b1fc2b399b706cd3720584268d071ba153e4809daa55f1ce'),
    ('plasma-workspace-wallpapers', PLASMA % 'EveningGlow', '586682dcb362b9f620068f10138f87d0d3649939aef238adc5807cb951976a7a'),
    ('plasma-workspace-wallpapers', PLASMA % 'FallenLeaf', '95603a6560c7e8d50e0e03b3f4adbe39c5258c72528e74e4ecaea1daf4e499de'),
    ('plasma-workspace-wallpapers', PLASMA % 'Grey', '88c31d8944b7e6935d1b9a296654c692f0772cb512491713eb30a972a604c0ed'),
    ('plasma-workspace-wallpapers', PLASMA % 'Kite', 'bdca288ce296a981e80659c021cf707caddc702c0c8d4247e60bd618476d47f8'),
    ('plasma-workspace-wallpapers', PLASMA % 'OneStandsOut', 'cb507baf1dafdcae362264f3aba9483ed4be5f6c9fdd770f0ec0920c6d9e80fd'),
    ('plasma-workspace-wallpapers', PLASMA % 'Path', '7477457d7f17b736259f1b021864778ad4ba802cf3214e6728181ff29126bba8'),
    ('plasma-workspace-wallpapers', PLASMA % 'summer_1am', 'c868b50789591dd42910153c768053f1ba0a98cb36bbfc2b7a96a1045d0477f8'),
    ('lomiri-wallpapers-20.04', 'usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg',
     '6572410c09f4492c74ccadde133565a14c0161617d5917d4c820c66d65a44ba7'),
    ('mate-backgrounds', MATE % 'Aqua',
     '5c30118205982da441bf7e6a1ada636a8a0be879408140b3148280c665ed6bce'),
    ('mate-backgrounds', MATE % 'Blinds',
     'f7aac0dcc2e06d0491643e84df3da1d9db7c4610f58806a880d56e074799f600'),
    ('mate-backgrounds', MATE % 'Dune',
     '8a67c2cb0be8c46b70c237311a4fa4d2b4ac7d39568135384787801fa5cc9a91'),
    ('mate-backgrounds', MATE % 'FreshFlower',
     '972b0a0c4e5e3fa93f4f244fc84bc64b121a5eac3aaa5856f1308c1f38a02f8e'),
    ('mate-backgrounds', MATE % 'Garden',
     'd3095ee09d425ef23d27155412136cf14fc3c9af76ca58b452f55e23da324e78'),
    ('mate-backgrounds', MATE % 'GreenMeadow',
     '8fa0de0aa4089f7319c9fb7a6d006d4cab6023e8c8853731557cff53567b4832'),
    ('mate-backgrounds', MATE % 'LadyBird',
     'e35a9a4126ef969c90b29c038058c5a575a20eadd84106a37bf1fa9931e7b61d'),
    ('mate-backgrounds', MATE % 'RainDrops',
     '3e4ea9671c28c90a86cf67b3db9daf18c4741587c596333a7529ca589aaa0c16'),
    ('mate-backgrounds', MATE % 'Storm',
     '77ca53077831d3237f73393a91fc879158abc046d852941c26e90de336356957'),
    ('mate-backgrounds', MATE % 'TwoWings',
     '665e5abf8a5399070a91a9a8e455fe071e5b61697ff78fdeda4e9843ef545aeb'),
    ('mate-backgrounds', MATE % 'Wood',
     '19c78500ac00a622e19907ab9cc7d06d46fe08c4a6142759a84195696150ec07'),
    ('mate-backgrounds', MATE % 'YellowFlower',
     '254da96256acb7add685679775a04d1e4a5bc8cd13e5a5a3d61351ce198a5306'),
]
FOLDS = 4
SIGMAS = {2: [0.0, 0.3, 0.5], 3: [0.0, 0.45, 0.75]}
# Degradations scored separately by the selection: sharp and n / 4 (indices
# into SIGMAS).
SELECTION = {'sharp': 0, 'blurred': 2}
# The validation gain on refined pixels from which the manifest promises that
# the trained path beats the cubic fill under a degradation.
BEATS_DB = 0.02
LAMBDA = 30.0         # regularisation, in samples of typical local variance
TRUNCATION = 1.0 / 3  # E[frac^2] of the kernel's truncation, per sample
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


def write_pgm(path, img):
    img = np.ascontiguousarray(img)
    with open(path, 'wb') as f:
        f.write(b'P5 %d %d 255\n' % (img.shape[1], img.shape[0]))
        f.write(img.tobytes())


def degrade(y, sigma):
    if sigma > 0:
        y = cv2.GaussianBlur(y, (0, 0), sigma, borderType=cv2.BORDER_REFLECT)
    return np.clip(np.rint(y), 0, 255).astype(np.uint8)


class Stats:
    """Per-class sums of one sampler run (see sampler.cpp)."""

    def __init__(self, raw, factor):
        self.taps, self.outs = (9, 3) if factor == 2 else (13, 8)
        t, o = self.taps, self.outs
        self.raw = raw
        k = 1
        def take(size, shape):
            nonlocal k
            v = raw[:, k:k + size].reshape((raw.shape[0],) + shape)
            k += size
            return v
        self.count = raw[:, 0]
        self.tt = take(t * t, (t, t))
        self.ty = take(o * t, (o, t))
        self.yy = take(o, (o,))
        self.tc = take(o * t, (o, t))
        self.cy = take(o, (o,))
        self.cc = take(o, (o,))
        self.st = take(t, (t,))
        self.sy = take(o, (o,))
        self.sc = take(o, (o,))

    @staticmethod
    def stride(factor):
        t, o = (9, 3) if factor == 2 else (13, 8)
        return 1 + t * t + 2 * o * t + 5 * o + t

    def sse_cubic(self):
        """Squared error of the cubic fill, per class and output."""
        return (self.yy - 2 * self.cy + self.cc).astype(np.float64)

    def sse_filter(self, w):
        """Squared error of float weights w[class][output][tap] under the
        kernel's truncation (value = floor of the sum): the exact error of the
        sum, less its mean (the floor's mean drop of one half), plus the mean
        square of the dropped fraction."""
        tt = self.tt.astype(np.float64)
        ty = self.ty.astype(np.float64)
        quad = np.einsum('cot,ctu,cou->co', w, tt, w)
        lin = np.einsum('cot,cot->co', w, ty)
        sse = self.yy.astype(np.float64) - 2 * lin + quad
        bias = np.einsum('cot,ct->co', w, self.st.astype(np.float64)) - self.sy
        return sse - bias + TRUNCATION * self.count[:, None]


def run_sampler(sampler, factor, pgm, out, orientations, phases):
    subprocess.run([sampler, str(factor), str(orientations), phases, out, pgm], check=True)
    raw = np.fromfile(out, dtype='<i8').reshape(-1, Stats.stride(factor))
    os.remove(out)
    return raw


def solve(tt, rhs_ty, w0, mu):
    """min |A w - y|^2 + mu |w - w0|^2 subject to sum(w) = 1, per output.
    tt: taps x taps; rhs_ty: outputs x taps; w0: outputs x taps."""
    taps = tt.shape[0]
    kkt = np.zeros((taps + 1, taps + 1))
    kkt[:taps, :taps] = tt + mu * np.eye(taps)
    kkt[:taps, taps] = 1.0
    kkt[taps, :taps] = 1.0
    rhs = np.concatenate([rhs_ty + mu * w0, np.ones((rhs_ty.shape[0], 1))], axis=1)
    return np.linalg.solve(kkt, rhs.T).T[:, :taps]


def local_variance(stats, factor):
    """Typical local variance of the refined neighbourhoods: half the mean
    squared difference between a tap and the centre tap."""
    centre = 4 if factor == 2 else 6
    m = stats.tt.sum(0).astype(np.float64) / max(1, stats.count.sum())
    diffs = [m[k, k] + m[centre, centre] - 2 * m[k, centre] for k in range(stats.taps) if k != centre]
    return max(1.0, float(np.mean(diffs)) / 2)


def fit(stats, factor, mu, baseline='cubic'):
    """Learned filters and in-layout copies of the cubic fill, per class. The
    learned filters shrink towards the class's copy of the cubic fill (or,
    for the earlier bilinear scheme, towards the pooled filter of all
    classes, itself shrunk to bilinear weights)."""
    classes = stats.count.shape[0]
    prior = srtables.prior(factor)
    tt_all = stats.tt.sum(0).astype(np.float64)
    # The pooled copy of the cubic fill (all classes), itself shrunk to bilinear.
    pooled_cubic = solve(tt_all, stats.tc.sum(0).astype(np.float64), prior, mu)
    learned = np.zeros((classes, stats.outs, stats.taps))
    cubic = np.zeros_like(learned)
    pooled = solve(tt_all, stats.ty.sum(0).astype(np.float64), prior, mu)
    for c in range(classes):
        tt = stats.tt[c].astype(np.float64)
        cubic[c] = solve(tt, stats.tc[c].astype(np.float64), pooled_cubic, mu)
        learned[c] = solve(tt, stats.ty[c].astype(np.float64), cubic[c] if baseline == 'cubic' else pooled, mu)
    return learned, cubic


def combine(parts):
    return Stats(sum(p.raw for p in parts), 2 if parts[0].taps == 9 else 3)


def photo_weight(y, factor):
    """A degraded photograph's weight in the sums: 1 / its mean squared error
    under a bicubic enlargement of its every n-th pixel. The measure the
    filters are for is a mean of PSNRs over photographs, in which a squared
    level counts the more the cleaner the photograph (dPSNR = -4.34 dMSE /
    MSE); unweighted, the sums are ruled by the busiest photographs."""
    h, w = (y.shape[0] - 1) // factor * factor + 1, (y.shape[1] - 1) // factor * factor + 1
    target = y[:h, :w].astype(np.float64)
    source = np.ascontiguousarray(y[:h:factor, :w:factor])
    m = np.float64([[1.0 / factor, 0, 0], [0, 1.0 / factor, 0]])
    up = cv2.warpAffine(source, m, (w, h), flags=cv2.INTER_CUBIC | cv2.WARP_INVERSE_MAP,
                        borderMode=cv2.BORDER_REPLICATE).astype(np.float64)
    b = 2 * factor + 4
    return 1.0 / max(0.05, float(((up - target)[b:-b, b:-b] ** 2).mean()))


def train_factor(factor, sampler, targets, jobs, baseline, log):
    """targets: per photograph, per sigma, a PGM path and the photograph's
    weight (photo_weight). Returns the float weights, the outputs kept per
    class and the report."""
    # Per fold and per sigma, the summed stats: each run's exact integer sums
    # times its weight, added in a fixed order (so that the bytes do not depend
    # on which sampler run finishes first).
    runs = {}
    samples = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {}
        for i, per_sigma in enumerate(targets):
            for s, (pgm, _) in enumerate(per_sigma):
                out = pgm + '.x%d.stats' % factor
                futures[pool.submit(run_sampler, sampler, factor, pgm, out, 8, 'all')] = (i, s)
        for fut in concurrent.futures.as_completed(futures):
            runs[futures[fut]] = fut.result()
    folds = [[None] * len(SIGMAS[factor]) for _ in range(FOLDS)]
    for (i, s) in sorted(runs):
        raw = runs[(i, s)]
        samples += int(raw[:, 0].sum())
        weighted = raw.astype(np.float64) * targets[i][s][1]
        f = i % FOLDS
        folds[f][s] = weighted if folds[f][s] is None else folds[f][s] + weighted
    folds = [[Stats(raw, factor) for raw in per_sigma] for per_sigma in folds]
    everything = combine([st for per_sigma in folds for st in per_sigma])
    mu = LAMBDA * local_variance(everything, factor)
    classes, outs = everything.count.shape[0], everything.outs
    bilinear = np.broadcast_to(srtables.prior(factor), (classes, outs, everything.taps))

    # Cross-validated squared-error gain over the cubic fill, per class, output
    # and degradation.
    gain = {name: np.zeros((classes, outs)) for name in SELECTION}
    cubic_sse = {name: np.zeros((classes, outs)) for name in SELECTION}
    bilinear_sse = {name: np.zeros((classes, outs)) for name in SELECTION}
    for f in range(FOLDS):
        rest = combine([st for g in range(FOLDS) if g != f for st in folds[g]])
        learned = fit(rest, factor, mu, baseline)[0]
        for name, s in SELECTION.items():
            held = folds[f][s]
            cubic_sse[name] += held.sse_cubic()
            bilinear_sse[name] += held.sse_filter(bilinear)
            gain[name] += held.sse_cubic() - held.sse_filter(learned)
    keep = np.ones((classes, outs), dtype=bool)
    if baseline == 'cubic':
        for name in SELECTION:
            keep &= gain[name] > 0

    learned, cubic = fit(everything, factor, mu, baseline)
    weights = np.where(keep[:, :, None], learned, cubic)
    classes_seen = int((everything.count > 0).sum())
    report = {
        'samples': samples,
        'classes_seen': classes_seen,
        'classes_all_outputs_learned': int(keep.all(1).sum()),
        'classes_some_outputs_learned': int((keep.any(1) & ~keep.all(1)).sum()),
        'classes_cubic_fill': int((~keep.any(1)).sum()),
        'outputs_learned': int(keep.sum()),
        'outputs_cubic_fill': int((~keep).sum()),
        'validation': {},
    }
    for name, s in SELECTION.items():
        n_out = sum(folds[f][s].count.sum() for f in range(FOLDS)) * outs
        before = cubic_sse[name].sum()
        after = before - (gain[name] * keep).sum()
        report['validation'][name] = {
            'rmse_cubic_fill': round(float(np.sqrt(before / n_out)), 4),
            'rmse_bilinear': round(float(np.sqrt(bilinear_sse[name].sum() / n_out)), 4),
            'rmse_trained': round(float(np.sqrt(after / n_out)), 4),
            'rmse_every_output_learned': round(float(np.sqrt((before - gain[name].sum()) / n_out)), 4),
            'gain_db_refined': round(float(10 * np.log10(before / after)), 4),
        }
    log('factor %d: %s' % (factor, json.dumps(report)))
    # Per class: the outputs kept (bit j for output j) and the validation gain
    # of the kept outputs, in squared levels summed over the folds.
    report['per_class'] = {
        'outputs_kept': srtables.pack_mask(keep).tolist(),
        'gain_sharp': np.rint((gain['sharp'] * keep).sum(1)).astype(int).tolist(),
        'gain_blurred': np.rint((gain['blurred'] * keep).sum(1)).astype(int).tolist(),
    }
    return weights, keep, report


def write_manifest(path, manifest):
    """JSON with the long per-class lists on one line each."""
    lists = {}

    def compact(node):
        if isinstance(node, dict):
            return {k: compact(v) for k, v in node.items()}
        if isinstance(node, list) and len(node) > 16 and all(isinstance(v, int) for v in node):
            key = '@list%d@' % len(lists)
            lists[key] = json.dumps(node, separators=(',', ':'))
            return key
        return node

    text = json.dumps(compact(manifest), indent=1, sort_keys=True)
    for key, value in lists.items():
        text = text.replace('"%s"' % key, value)
    with open(path, 'w') as f:
        f.write(text + '\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--packages', required=True, help='folder with one unpacked folder per package')
    ap.add_argument('--sampler', required=True)
    ap.add_argument('--work', required=True)
    ap.add_argument('--out', required=True, help='generated C++ source')
    ap.add_argument('--manifest', required=True)
    ap.add_argument('--jobs', type=int, default=6)
    ap.add_argument('--baseline', choices=['cubic', 'bilinear'], default='cubic',
                    help='bilinear: the earlier scheme, for comparison (bilinear prior, every class learned)')
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)

    inputs, lumas = [], []
    for package, rel, pinned in PHOTOS:
        path = os.path.join(args.packages, package, rel)
        digest = sha256_file(path)
        if digest != pinned:
            raise SystemExit('%s: SHA-256 %s, pinned %s' % (path, digest, pinned))
        inputs.append({'package': package, 'file': rel, 'sha256': digest, 'fold': len(inputs) % FOLDS})
        lumas.append(luma(path))

    tables, report = {}, {}
    for factor in (2, 3):
        targets = []
        for i, y in enumerate(lumas):
            per_sigma = []
            for s in SIGMAS[factor]:
                p = os.path.join(args.work, 'x%d_%02d_s%.2f.pgm' % (factor, i, s))
                degraded = degrade(y, s)
                write_pgm(p, degraded)
                per_sigma.append((p, photo_weight(degraded, factor)))
            targets.append(per_sigma)
        # Weights of mean 1, so that LAMBDA keeps its scale.
        scale = np.mean([w for per_sigma in targets for _, w in per_sigma])
        targets = [[(p, w / scale) for p, w in per_sigma] for per_sigma in targets]
        weights, keep, report[factor] = train_factor(factor, args.sampler, targets, args.jobs, args.baseline,
                                                     lambda m: print(m, flush=True))
        tables[factor] = (weights, keep)
        for per_sigma in targets:
            for p, _ in per_sigma:
                os.remove(p)

    (w2, keep2), (w3, keep3) = tables[2], tables[3]
    packed = [('sr_param_data', srtables.pack_2x_q14(w2)), ('sr_param_data_2x_9', srtables.pack_2x_q13(w2)),
              ('sr_param_data_3x_13', srtables.pack_3x(w3))]
    masks = [('kLearnedOutputs2x', srtables.pack_mask(keep2)), ('kLearnedOutputs3x', srtables.pack_mask(keep3))]
    srtables.write_source(args.out, packed, masks)
    conditions = {}
    for factor in (2, 3):
        for name, s in SELECTION.items():
            gain_db = report[factor]['validation'][name]['gain_db_refined']
            conditions['x%d_%s' % (factor, name)] = {
                'beats_cubic_fill': bool(gain_db >= BEATS_DB),
                'gain_db_refined': gain_db,
                'sigma': SIGMAS[factor][s],
            }
    manifest = {
        'generated': 'engine/upscale/learned_tables.cpp',
        'inputs': {
            'photographs': inputs,
            'held_out': 'lomiri-wallpapers-16.04 (the whole package)',
            'without_photographs': ['ukui-wallpapers'],
        },
        'parameters': {
            'baseline': args.baseline, 'sigmas': {str(k): v for k, v in SIGMAS.items()},
            'selection': {name: 'sigma index %d' % s for name, s in SELECTION.items()}, 'beats_db': BEATS_DB,
            'folds': FOLDS, 'lambda': LAMBDA, 'truncation_penalty': round(TRUNCATION, 6),
            'orientations': 8, 'complements': True,
            'photo_weights': '1 / the mean squared error of a bicubic enlargement, per photograph and sigma, mean 1', 'phases': 'all n x n', 'seed': SEED,
        },
        'fit': {str(k): v for k, v in report.items()},
        'validation': conditions,
        'tables': {name: {'values': int(len(v)), 'sha256': srtables.sha256(v)} for name, v in packed},
        'output_masks': {name: {'sha256': srtables.sha256_bytes(v)} for name, v in masks},
    }
    write_manifest(args.manifest, manifest)


if __name__ == '__main__':
    main()
