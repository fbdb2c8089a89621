#!/usr/bin/env python3
"""Says what the real OpenArena client did with a skin, from what client_run.sh left.

    client_verdict.py OUT_DIR --model M/S [--head M/S] [--team red|blue]
                      [--from PK3] [--expect VERDICT]

Prints one verdict line, the reasons, the skin as the client registered it and which file came
from where (fs_debug's "FS_FOpenFileRead: ... (found in '...')"). Verdicts, strongest first:
  quit       the whole game quit with a fatal error (a failed allocation of its memory zone)
  stopped    the level stopped loading or was never entered (an ERROR line, a crashed server)
  fellback   the client showed another skin or model: the icon was not found, a skin file failed
             to load (a skin without surfaces), or only the model's stock team skin was used
  defaulted  the skin was used, but a surface is drawn with the engine's default texture or not
             at all: its image was not found, or the skin names no shader for it
  flipped    the skin is drawn, but an image of it upside down: its TGA header says the top row
             comes first, which the engine ignores (it says so; the flip is compiled out)
  drawn      the skin is on the player with every image and its icon
--from PK3 also asks that the skin files, their images and the icon came from that archive (its
file name); --expect makes the exit status 1 unless the verdict is that one. The engine prints
none of this at developer 0: the run must use developer 1 and fs_debug 1.
"""

import argparse
import os
import re
import signal
import sys

VERDICTS = ("quit", "stopped", "fellback", "defaulted", "flipped", "drawn")
IMAGE_EXTENSIONS = (".tga", ".jpg", ".png", ".pcx", ".bmp")
PARTS = (("lower", "model"), ("upper", "model"), ("head", "head"))

FOUND = re.compile(r"^FS_FOpenFileRead: (\S.*?) \(found in '(.*)'\)$")
SKIN_ENTRY = re.compile(r"^\s*\d+:(.+) \((\d+) surfaces\)$")
SKIN_SURFACE = re.compile(r"^\s+(\S*) = (.*)$")
SHADER_ENTRY = re.compile(r"^\d+\s+\S*\s*\S+ : (.+?)( \(DEFAULTED\))?$")
COLOUR = re.compile(r"\^[0-9]")
# Fatal errors end the program through Sys_Error, which prints the bare message.
FATAL = re.compile(r"^(Z_Malloc: failed|Hunk_Alloc failed|Hunk_AllocateTempMemory: failed)")
TOP_DOWN = re.compile(r"WARNING: '(.+)' TGA file header declares top-down image, ignoring")


def read_lines(path):
    try:
        with open(path, encoding="latin-1") as f:
            return [COLOUR.sub("", line.rstrip("\r\n")) for line in f]
    except OSError:
        return []


def strip_extension(path):
    base, ext = os.path.splitext(path)
    return base if ext else path


class Run:
    """What one client run logged."""

    def __init__(self, folder):
        self.log = read_lines(os.path.join(folder, "client.log"))
        self.entered = any("entered the game" in line for line in self.log)
        # name (lower case) -> (name, [(surface, shader)]), as skinlist printed them.
        self.skins = {}
        current = None
        for line in read_lines(os.path.join(folder, "skinlist.txt")):
            entry = SKIN_ENTRY.match(line)
            if entry:
                current = (entry.group(1), [])
                self.skins[entry.group(1).lower()] = current
                continue
            surface = SKIN_SURFACE.match(line)
            if surface and current:
                current[1].append((surface.group(1), surface.group(2)))
        # shader name (lower case) -> set of "defaulted" flags seen for it.
        self.shaders = {}
        for line in read_lines(os.path.join(folder, "shaderlist.txt")):
            entry = SHADER_ENTRY.match(line)
            if entry:
                self.shaders.setdefault(entry.group(1).lower(), set()).add(bool(entry.group(2)))
        # file (lower case) -> (file, where), first opening wins as in the engine's search.
        self.files = {}
        for line in self.log:
            found = FOUND.match(line)
            if found:
                self.files.setdefault(found.group(1).lower(), (found.group(1), found.group(2)))

    def has(self, text):
        return [line for line in self.log if text in line]

    def shader_defaulted(self, shader):
        name = strip_extension(shader).lower()
        flags = self.shaders.get(name, set())
        missing = self.has("Couldn't find image file for shader " + strip_extension(shader))
        return (flags == {True}) or (not flags and bool(missing))

    def opened(self, path):
        """Where the file was read from; a shader's image under any extension the engine tries."""
        path = path.lower()
        if path in self.files:
            return self.files[path]
        stem = strip_extension(path)
        for key, value in self.files.items():
            if os.path.splitext(key)[1] in IMAGE_EXTENSIONS and strip_extension(key) == stem:
                return value
        return None


def stop_reasons(run):
    reasons = []
    for i, line in enumerate(run.log):
        if line.startswith("ERROR: ") or line.startswith("Error: ") or line.startswith("Fatal"):
            before = [m.group(1) for m in map(FOUND.match, run.log[max(0, i - 5):i]) if m]
            reasons.append("engine error: " + line.split(": ", 1)[-1]
                           + (" (after reading " + before[-1] + ")" if before else ""))
    if not run.entered:
        reasons.append("the level was never entered")
    return reasons


def skin_names(model, skin, part, team):
    """The custom skin files the game's cgame tries for a part, in its order (cg_players.c).

    Heads and icons are looked up in a folder named after the skin first; in a team game that is
    the only place for a custom head or icon: the next try is the model's stock team file."""
    folder = "models/players/%s/" % model
    colour = team or "default"
    if part in ("head", "icon"):
        ext = "tga" if part == "icon" else "skin"
        names = [folder + "%s/%s_%s.%s" % (skin, part, colour, ext)]
        if not team:
            names.append(folder + "%s_%s.%s" % (part, skin, ext))
        return names
    names = []
    for prefix in (folder, "models/players/characters/%s/" % model):
        names += [prefix + "%s_%s_%s.skin" % (part, skin, colour)]
        if not team:
            names += [prefix + "%s_%s.skin" % (part, skin)]
    return names


def choose_skin(run, model, skin, part, team):
    """The custom skin file the client registered for a part, if it did."""
    for name in skin_names(model, skin, part, team):
        if name.lower() in run.skins:
            return run.skins[name.lower()]
    return None


def judge(run, args):
    reasons = {v: [] for v in VERDICTS}
    reasons["quit"] = ["the game quit: " + line for line in run.log if FATAL.match(line)]
    reasons["stopped"] = stop_reasons(run)

    for line in run.has("Failed to load skin file") + run.has("skin load failure"):
        reasons["fellback"].append("skin file failed to load: " + line)
    for line in run.has("Failed to load model file"):
        reasons["fellback"].append("model failed to load: " + line)

    chosen = {}
    for part, which in PARTS:
        model, skin = (args.head if which == "head" else args.model).split("/", 1)
        found = choose_skin(run, model, skin, part, args.team)
        if found is None:
            stock = "models/players/%s/%s_%s.skin" % (model, part, args.team or "default")
            if args.team and stock.lower() in run.skins:
                reasons["fellback"].append("stock team skin used: " + stock)
            else:
                reasons["fellback"].append("no %s skin of %s/%s was registered" % (part, model, skin))
            continue
        chosen[part] = found
        if not found[1]:
            reasons["fellback"].append("skin without surfaces: " + found[0])
        for surface, shader in found[1]:
            if run.shader_defaulted(shader):
                reasons["defaulted"].append("image missing: %s (surface %s)" % (shader, surface))
    # The renderer's complaints while drawing, each frame at developer 1; only those about this
    # skin count (a level's own shaders may miss images too).
    ours = {name.lower() for name, _ in chosen.values()}
    ours |= {strip_extension(shader).lower() for _, surfaces in chosen.values() for _, shader in surfaces}
    complaints = (("WARNING: no shader for surface ", "surface without shader: ", r" in skin (\S+)"),
                  ("WARNING: shader ", "not found: shader ", r" in skin (\S+) not found"),
                  ("could not find ", "not found: image ", r" in shader '?([^' ]+)"))
    for text, label, about in complaints:
        for line in run.has(text):
            named = re.search(about, line)
            reason = label + line.split(text, 1)[1]
            if named and named.group(1).lower() in ours and reason not in reasons["defaulted"]:
                reasons["defaulted"].append(reason)

    for line in run.log:
        top_down = TOP_DOWN.search(line)
        if top_down and strip_extension(top_down.group(1)).lower() in ours:
            reasons["flipped"].append("drawn upside down: " + top_down.group(1))

    model, skin = args.model.split("/", 1)
    head, head_skin = args.head.split("/", 1)
    icons = skin_names(head, head_skin, "icon", args.team)
    icon = next((i for i in icons if run.opened(i) and not run.shader_defaulted(i)), None)
    if icon is None:
        icon = icons[-1]
        reasons["fellback"].append("icon missing: " + " or ".join(icons))
    default_model = [n for n in run.skins if n.startswith("models/players/sarge/")]
    if model.lower() != "sarge" and default_model and not reasons["fellback"]:
        reasons["fellback"].append("the default model's skins were loaded")

    verdict = next(v for v in VERDICTS if reasons[v] or v == "drawn")
    return verdict, reasons, chosen, icon


def main():
    # Quietly ends when its reader (head, grep -q) stops reading.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--model", required=True)
    parser.add_argument("--head")
    parser.add_argument("--team", choices=("red", "blue"))
    parser.add_argument("--from", dest="source")
    parser.add_argument("--expect", choices=VERDICTS)
    args = parser.parse_args()
    args.head = args.head or args.model
    if "/" not in args.model or "/" not in args.head:
        parser.error("models are given as MODEL/SKIN")
    run = Run(args.folder)
    if not run.log:
        print("no client.log in " + args.folder, file=sys.stderr)
        return 3

    verdict, reasons, chosen, icon = judge(run, args)
    print("verdict: " + verdict)
    for v in VERDICTS:
        for reason in reasons[v]:
            print("  %s: %s" % (v, reason))
    wanted = [icon]
    for part, (name, surfaces) in chosen.items():
        print("skin %s (%d surfaces)" % (name, len(surfaces)))
        wanted.append(name)
        for surface, shader in surfaces:
            print("  %s = %s" % (surface, shader))
            wanted.append(shader)
    failed = False
    print("files:")
    for path in wanted:
        where = run.opened(path)
        print("  %s <- %s" % (where[0], where[1]) if where else "  %s <- not read" % path)
        if args.source and (where is None or os.path.basename(where[1]) != args.source):
            print("  ^ not from " + args.source)
            failed = True
    folders = {"models/players/%s/" % m.split("/", 1)[0].lower() for m in (args.model, args.head)}
    wanted_keys = {strip_extension(w).lower() for w in wanted}
    others = [v for k, v in sorted(run.files.items())
              if any(k.startswith(f) for f in folders) and strip_extension(k) not in wanted_keys]
    if others:
        print("other files of the model:")
        for path, where in others:
            print("  %s <- %s" % (path, where))
    if args.expect and verdict != args.expect:
        print("expected the verdict %s, got %s" % (args.expect, verdict))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
