#!/usr/bin/env python3
"""Compares the model's pixels in two pictures of the "rgb" skin (head red, torso green, legs
blue): the real client's screenshot and the preview's picture of the same view.

    colour_histograms.py CLIENT.png PREVIEW.png [--max-distance D]

A model pixel is one whose strongest channel is at least 40 and at least three times each other
channel (JPEG keeps most of the model's), counted in the client's picture only inside the box that
holds the preview's model pixels, grown by a fifth of its size on each side: the level around has
saturated browns and lights of its own. The histogram of each
picture is the share of red, green and blue among its model pixels; the measure is their total
variation distance (half the sum of the absolute differences, 0 the same, 1 nothing in common).
Also printed, not judged: the brightness histogram (strongest channel in 8 bins) per colour, as the
game lights the model by the level's light grid and the preview by its light without a world.
The model's size is judged too: the counts of model pixels may differ by at most --max-size (default
0.2) of the preview's. Exits 1 when either is above its bound or a picture has no model.
"""

import argparse
import subprocess
import sys


def pixels(path):
    """The picture's width and its pixels, row after row."""
    # ImageMagick gives raw RGB bytes; no Python imaging library is needed.
    width = int(subprocess.run(["identify", "-format", "%w", path], check=True, capture_output=True).stdout)
    out = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return width, [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]


def classify(rgb):
    high = max(rgb)
    if high < 40:
        return None
    k = rgb.index(high)
    others = [rgb[i] for i in range(3) if i != k]
    if high < 3 * max(others):
        return None
    return "rgb"[k]


def histograms(path, box=None):
    """The model pixels' counts and brightness per colour, and the box that holds them."""
    width, picture = pixels(path)
    counts = {"r": 0, "g": 0, "b": 0}
    bright = {c: [0] * 8 for c in "rgb"}
    found = [width, len(picture) // width, -1, -1]
    for i, p in enumerate(picture):
        x, y = i % width, i // width
        if box and not (box[0] <= x <= box[2] and box[1] <= y <= box[3]):
            continue
        c = classify(p)
        if c:
            counts[c] += 1
            bright[c][min(max(p) // 32, 7)] += 1
            found = [min(found[0], x), min(found[1], y), max(found[2], x), max(found[3], y)]
    return counts, bright, found


def share(counts):
    total = sum(counts.values())
    return {c: counts[c] / total if total else 0.0 for c in counts}, total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("client")
    parser.add_argument("preview")
    parser.add_argument("--max-distance", type=float, default=0.15)
    parser.add_argument("--max-size", type=float, default=0.2)
    args = parser.parse_args()
    preview, preview_bright, box = histograms(args.preview)
    grow_x, grow_y = (box[2] - box[0]) // 5, (box[3] - box[1]) // 5
    box = [box[0] - grow_x, box[1] - grow_y, box[2] + grow_x, box[3] + grow_y]
    client, client_bright, _ = histograms(args.client, box)
    client_share, client_total = share(client)
    preview_share, preview_total = share(preview)
    distance = sum(abs(client_share[c] - preview_share[c]) for c in "rgb") / 2
    names = {"r": "head (red)", "g": "torso (green)", "b": "legs (blue)"}
    print(f"model pixels: client {client_total}, preview {preview_total}")
    for c in "rgb":
        print(f"  {names[c]:14} client {client_share[c]:.3f}  preview {preview_share[c]:.3f}")
    for c in "rgb":
        cb = [n / max(sum(client_bright[c]), 1) for n in client_bright[c]]
        pb = [n / max(sum(preview_bright[c]), 1) for n in preview_bright[c]]
        tv = sum(abs(a - b) for a, b in zip(cb, pb)) / 2
        print(f"  brightness {names[c]:14} distance {tv:.3f}  client "
              + " ".join(f"{v:.2f}" for v in cb) + "  preview " + " ".join(f"{v:.2f}" for v in pb))
    if client_total == 0 or preview_total == 0:
        print("a picture shows no model")
        return 1
    size = abs(client_total - preview_total) / preview_total
    print(f"colour share distance {distance:.3f} (at most {args.max_distance}), "
          f"size difference {size:.3f} (at most {args.max_size})")
    return 0 if distance <= args.max_distance and size <= args.max_size else 1


if __name__ == "__main__":
    sys.exit(main())
