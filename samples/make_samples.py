#!/usr/bin/python3
"""Makes the sample burst: six JPEG frames of 1024 x 768 at quality 90 (4:2:0)
of one scene, as a hand-held camera would take them.

The scene is a 2048 x 1536 mosaic (4 x 3 tiles of 512 x 512) of photographs
that ship with Debian's python3-skimage (public domain or CC0, see its
data/README.txt): astronaut, coffee, chelsea, rocket / motorcycle_left, retina,
hubble_deep_field, ihc / camera, moon, brick, gravel. Each frame is the scene
shifted by a few scene pixels (half-pixels of the frame), area-downsampled by 2
and given Gaussian noise of sigma 3; fixed seeds make the frames reproducible.

Run with Debian's interpreter: /usr/bin/python3 samples/make_samples.py
"""
import os

import numpy as np
from PIL import Image
import skimage.data

TILE = 512
NAMES = [
    ["astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg"],
    ["motorcycle_left.png", "retina.jpg", "hubble_deep_field.jpg", "ihc.png"],
    ["camera.png", "moon.png", "brick.png", "gravel.png"],
]
DATA = os.path.dirname(skimage.data.__file__)
# Frame offsets in scene pixels (dx, dy); odd values are half-pixel shifts.
SHIFTS = [(4, 4), (5, 3), (3, 6), (6, 5), (2, 4), (5, 7)]
MARGIN = 8
NOISE_SIGMA = 3.0
QUALITY = 90


def tile(name):
    image = np.asarray(Image.open(os.path.join(DATA, name)).convert("RGB"))
    h, w = image.shape[:2]
    side = min(h, w)
    top, left = (h - side) // 2, (w - side) // 2
    square = Image.fromarray(image[top:top + side, left:left + side].astype(np.uint8))
    return np.asarray(square.resize((TILE, TILE), Image.LANCZOS), dtype=np.float64)


def scene():
    rows = [np.concatenate([tile(n) for n in row], axis=1) for row in NAMES]
    mosaic = np.concatenate(rows, axis=0)
    # Room for the shifts: the border is mirrored.
    return np.pad(mosaic, ((MARGIN, MARGIN), (MARGIN, MARGIN), (0, 0)), mode="reflect")


def main():
    out = os.path.dirname(os.path.abspath(__file__))
    big = scene()
    height, width = 2 * 768, 2 * 1024
    rng = np.random.default_rng(20260101)
    for i, (dx, dy) in enumerate(SHIFTS):
        view = big[dy:dy + height, dx:dx + width]
        frame = view.reshape(768, 2, 1024, 2, 3).mean(axis=(1, 3))
        frame = frame + rng.normal(0.0, NOISE_SIGMA, frame.shape)
        pixels = np.clip(np.rint(frame), 0, 255).astype(np.uint8)
        Image.fromarray(pixels).save(os.path.join(out, "frame%d.jpg" % i), quality=QUALITY,
                                     subsampling=2)


if __name__ == "__main__":
    main()
