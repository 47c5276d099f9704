"""What the front end's scripted checks share: failing, the luma of a decoded
image, PSNR and the crop the front end asks of the engine."""

import sys

import numpy as np


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def luma(image, order):
    """BT.601 luma of an 8-bit image whose channels come in `order` ("rgb" as
    a PPM holds them, "bgr" as OpenCV decodes)."""
    r, g, b = (image[..., order.index(c)].astype(np.float64) for c in "rgb")
    return 0.299 * r + 0.587 * g + 0.114 * b


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def crop_of(width, height, zoom):
    """The centred crop the front end asks of the engine (single precision):
    left, top, width, height."""
    z = np.float32(zoom)
    cw = int(np.float32(width) / z) & ~1
    ch = int(np.float32(height) / z) & ~1
    return ((width - cw) >> 2) * 2, ((height - ch) >> 2) * 2, cw, ch
