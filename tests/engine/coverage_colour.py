#!/usr/bin/env python3
"""The model's coverage and colour in the real client's picture against the preview's, same view.

    coverage_colour.py CLIENT.png PREVIEW.png

The client draws the model with the world left out (r_drawworld 0) on the pink it clears to
(r_clear 1: 255, 0, 128): a model pixel there is one further than 80 (RGB distance) from that pink,
JPEG's ringing included. The preview's picture is transparent round the model: a model pixel is one
with alpha of at least half. Printed: the intersection over union of the two sets of model pixels,
and the mean CIE76 colour difference (Euclidean distance in CIELAB, D65) over the pixels both draw.
"""

import subprocess
import sys


def raw(path, channels):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True).stdout.split()
    fmt = "rgba" if channels == 4 else "rgb"
    args = ["convert", path] + (["-alpha", "off"] if channels == 3 else []) + ["-depth", "8", fmt + ":-"]
    return int(size[0]), int(size[1]), subprocess.run(args, check=True, capture_output=True).stdout


def lab(r, g, b):
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = linear(r), linear(g), linear(b)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116
    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def main():
    cw, ch, client = raw(sys.argv[1], 3)
    pw, ph, preview = raw(sys.argv[2], 4)
    if (cw, ch) != (pw, ph):
        sys.exit("the pictures differ in size")
    both = either = 0
    total = 0.0
    for i in range(cw * ch):
        c = client[i * 3:i * 3 + 3]
        in_client = (c[0] - 255) ** 2 + c[1] ** 2 + (c[2] - 128) ** 2 > 80 ** 2
        in_preview = preview[i * 4 + 3] >= 128
        if in_client or in_preview:
            either += 1
        if in_client and in_preview:
            both += 1
            a = lab(*c)
            b = lab(*preview[i * 4:i * 4 + 3])
            total += sum((a[k] - b[k]) ** 2 for k in range(3)) ** 0.5
    if either == 0:
        sys.exit("neither picture has a model")
    print("iou %.3f delta_e %.1f pixels_client_or_preview %d" % (both / either, total / max(both, 1), either))


if __name__ == "__main__":
    main()
