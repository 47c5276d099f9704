#!/usr/bin/python3
"""Quality of the zoomed JPEG, the driver's whole road, against OpenCV's cubic
enlargement.

  output_quality.py --source S --driver D --work W

1. The sample burst (samples/) at zoom 1, 2 and 4: the output's centre (an
   eighth of each side left out) matches the centre of the crop of one of
   the frames (the engine's reference, which it picks itself) enlarged by
   OpenCV's bicubic to the output size, above a floor per zoom.
2. A noisy synthetic burst at zoom 2 comes closer to the truth than the cubic
   enlargement of any one frame. The truth is the central 1280 x 960 of a
   photograph of Debian's lomiri-wallpapers-16.04 (halved by area first, to
   leave its own JPEG noise behind); each of 8 frames of 640 x 480 is the truth
   shifted by whole truth pixels (half frame pixels), area-downsampled by 2,
   given Gaussian noise and written at quality 95. At zoom 2 an output pixel
   sits exactly on a truth pixel, so the truth of the output is a crop of the
   truth, shifted as the reference frame is.
"""
import argparse
import os
import subprocess
import sys

import cv2
import numpy as np

from frontend_checks import crop_of, fail, luma, psnr

# Luma PSNR floors of the samples' output against the cubic enlargement of the
# reference crop (measured 38.9, 31.7 and 30.6 dB).
SAMPLE_FLOORS = {1.0: 35.0, 2.0: 28.5, 4.0: 27.0}
SAMPLE_SIZE = (1024, 768)

SYNTHETIC_PHOTOS = ["Bridge_by_Sander_Klootwijk.jpg", "aitzgorri_by_Aitzol_Berasategi.jpg"]
SYNTHETIC_SHIFTS = [(0, 0), (1, 0), (0, 1), (1, 1), (3, 2), (2, 3), (5, 1), (1, 4)]
SYNTHETIC_SIZE = (640, 480)
SYNTHETIC_SIGMA = 8.0
# The fused output must beat the best single-frame cubic by this much (dB).
SYNTHETIC_GAIN = 1.0


def centre(width, height):
    return (slice(height // 8, height - height // 8), slice(width // 8, width - width // 8))


def run_driver(driver, out, zoom, width, height, frames):
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([driver, out, repr(zoom), str(width), str(height)] + frames,
                         capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        fail("the driver exited with %d at zoom %g" % (run.returncode, zoom))
    got = cv2.imread(out, cv2.IMREAD_COLOR)
    if got is None or got.shape[:2] != (height, width):
        fail("%s is no JPEG of %dx%d" % (out, width, height))
    return got


def samples(a):
    width, height = SAMPLE_SIZE
    folder = os.path.join(a.source, "samples")
    frames = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".jpg"))
    pixels = [cv2.imread(f, cv2.IMREAD_COLOR) for f in frames]
    c = centre(width, height)
    ok = True
    for zoom, floor in SAMPLE_FLOORS.items():
        got = luma(run_driver(a.driver, os.path.join(a.work, "samples_x%g.jpg" % zoom), zoom,
                              width, height, frames), "bgr")
        left, top, cw, ch = crop_of(width, height, zoom)
        best = max(
            psnr(got[c], luma(cv2.resize(p[top:top + ch, left:left + cw], (width, height),
                                         interpolation=cv2.INTER_CUBIC), "bgr")[c])
            for p in pixels)
        print("samples at zoom %g: %.2f dB against the reference crop's cubic (floor %.1f)" %
              (zoom, best, floor))
        ok = ok and best >= floor
    if not ok:
        fail("an output of the samples is below its floor")


def synthetic(a, photo, index):
    width, height = SYNTHETIC_SIZE
    image = cv2.imread(os.path.join("/usr/share/backgrounds", photo), cv2.IMREAD_COLOR)
    if image is None:
        fail("cannot read %s (lomiri-wallpapers-16.04)" % photo)
    image = cv2.resize(image, (image.shape[1] // 2, image.shape[0] // 2),
                       interpolation=cv2.INTER_AREA).astype(np.float64)
    margin = 8
    h, w = image.shape[:2]
    top0, left0 = (h - 2 * height) // 2 - margin, (w - 2 * width) // 2 - margin
    truth = image[top0:top0 + 2 * height + 2 * margin, left0:left0 + 2 * width + 2 * margin]
    rng = np.random.default_rng(20261231 + index)
    frames = []
    for i, (dx, dy) in enumerate(SYNTHETIC_SHIFTS):
        view = truth[margin + dy:margin + dy + 2 * height, margin + dx:margin + dx + 2 * width]
        frame = view.reshape(height, 2, width, 2, 3).mean(axis=(1, 3))
        frame += rng.normal(0.0, SYNTHETIC_SIGMA, frame.shape)
        path = os.path.join(a.work, "synthetic%d_%d.jpg" % (index, i))
        cv2.imwrite(path, np.clip(np.rint(frame), 0, 255).astype(np.uint8),
                    [cv2.IMWRITE_JPEG_QUALITY, 95])
        frames.append(path)
    got = luma(run_driver(a.driver, os.path.join(a.work, "synthetic%d.jpg" % index), 2.0, width,
                          height, frames), "bgr")
    left, top, cw, ch = crop_of(width, height, 2.0)
    c = centre(width, height)
    fused, cubic = [], []
    for path, (dx, dy) in zip(frames, SYNTHETIC_SHIFTS):
        # Output pixel x lies on truth pixel 2 * left + x of the frame's view.
        want = luma(truth[margin + dy + 2 * top:margin + dy + 2 * top + height,
                          margin + dx + 2 * left:margin + dx + 2 * left + width], "bgr")
        enlarged = cv2.resize(cv2.imread(path, cv2.IMREAD_COLOR)[top:top + ch, left:left + cw],
                              (width, height), interpolation=cv2.INTER_CUBIC)
        fused.append(psnr(got[c], want[c]))
        cubic.append(psnr(luma(enlarged, "bgr")[c], want[c]))
    reference = int(np.argmax(fused))
    print("%s: the output %.2f dB from the truth (aligned to frame %d); cubic of one frame "
          "at best %.2f dB" % (photo, fused[reference], reference, max(cubic)))
    if fused[reference] < max(cubic) + SYNTHETIC_GAIN:
        fail("the fused output of %s is not closer to the truth than cubic of one frame" % photo)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--driver", required=True)
    p.add_argument("--work", required=True)
    a = p.parse_args()
    os.makedirs(a.work, exist_ok=True)
    cv2.setNumThreads(1)
    samples(a)
    for index, photo in enumerate(SYNTHETIC_PHOTOS):
        synthetic(a, photo, index)
    print("ok")


if __name__ == "__main__":
    main()
