#!/usr/bin/env python3
"""Writes hostile game folders and PK3s for measured runs of fennerlode-check.

    hostile_files.py OUT

makes OUT/<case>/game (a game folder) and OUT/<case>/skin.pk3 for each case below; run
    /usr/bin/time -v fennerlode-check OUT/<case>/game OUT/<case>/skin.pk3
(bench/hostile_runs.sh does that for every case and prints seconds and peak memory).

  shared-md3   an md3 whose 32 surfaces point at one 8 MB block of vertices
  ten-skins    ten skins in one PK3 over one large (but sound) model
  long-name    a PK3 entry name of 65,000 bytes
  big-shaders  twelve 64 MB shader scripts, and a skin that names a shader
  zip64        the model only in a zip64 PK3, after 65,535 other entries
  big-pk3      a 1.9 GB PK3 (sparse on disk) holding a skin and one large stored entry
"""
import os
import struct
import sys
import zipfile
import zlib

FRAMES = 1024
VERTS = 999


def md3(surfaces, shared):
    """An md3 of FRAMES frames and `surfaces` surfaces of VERTS vertices and one triangle; with
    shared, every surface points at the first surface's blocks."""
    header_size, frame_size, surf_header = 108, 56, 108
    frames = b"".join(struct.pack("<10f16s", -1, -1, -1, 1, 1, 1, 0, 0, 0, 1, b"f") for _ in range(FRAMES))
    tri = struct.pack("<3i", 0, 1, 2)
    st = b"\0" * (8 * VERTS)
    xyz = b"\0" * (8 * VERTS * FRAMES)
    ofs_surfaces = header_size + len(frames)
    body = b""
    data = tri + st + xyz
    for i in range(surfaces):
        name = b"s_part%d" % i
        if shared:
            here = ofs_surfaces + surf_header * i
            first_data = ofs_surfaces + surf_header * surfaces
            rel = first_data - here
            end = surf_header if i + 1 < surfaces else surf_header + len(data)
            body += struct.pack("<4s64s10i", b"IDP3", name, 0, FRAMES, 0, VERTS, 1, rel, rel, rel + 12,
                                rel + 12 + len(st), end)
        else:
            body += struct.pack("<4s64s10i", b"IDP3", name, 0, FRAMES, 0, VERTS, 1, surf_header, surf_header,
                                surf_header + 12, surf_header + 12 + len(st), surf_header + len(data)) + data
    if shared:
        body += data
    total = ofs_surfaces + len(body)
    head = struct.pack("<4si64s9i", b"IDP3", 15, b"m.md3", 0, FRAMES, 0, surfaces, 0, header_size, header_size,
                       ofs_surfaces, total)
    return head + frames + body


def small_md3(surface):
    return md3_small_cache.setdefault(surface, _small_md3(surface))


md3_small_cache = {}


def _small_md3(surface):
    global FRAMES, VERTS
    saved = FRAMES, VERTS
    FRAMES, VERTS = 1, 3
    try:
        data = md3(1, False)
    finally:
        FRAMES, VERTS = saved
    return data.replace(b"s_part0", surface.encode().ljust(7, b"\0")[:7])


def tga(size):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 24, 0) + b"\x80" * (size * size * 3)


def skin_files(model, skin, surfaces):
    folder = "models/players/%s/" % model
    files = {}
    for part in ("lower", "upper", "head"):
        files[folder + "%s_%s.skin" % (part, skin)] = "".join(
            "%s,%s%s.tga\n" % (s, folder, part) for s in surfaces[part]).encode()
    files[folder + "icon_%s.tga" % skin] = tga(64)
    return files


def model_files(model, parts):
    folder = "models/players/%s/" % model
    files = {folder + "%s.md3" % part: data for part, data in parts.items()}
    for part in parts:
        files[folder + "%s.tga" % part] = tga(8)
    return files


def write_zip(path, files, folders=True):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        if folders:
            seen = set()
            for name in files:
                parts = name.split("/")[:-1]
                for i in range(1, len(parts) + 1):
                    folder = "/".join(parts[:i]) + "/"
                    if folder not in seen:
                        seen.add(folder)
                        z.writestr(folder, b"")
        for name, data in files.items():
            z.writestr(name, data)


def case(out, name):
    path = os.path.join(out, name)
    os.makedirs(os.path.join(path, "game"), exist_ok=True)
    return path


SURFACES = {"lower": ["l_legs"], "upper": ["u_torso"], "head": ["h_head"]}


def sound_model(model):
    return model_files(model, {p: small_md3(s[0]) for p, s in SURFACES.items()})


def shared_md3(out):
    path = case(out, "shared-md3")
    parts = {p: small_md3(s[0]) for p, s in SURFACES.items()}
    parts["upper"] = md3(32, True)
    write_zip(os.path.join(path, "game", "model.pk3"), model_files("shared", parts))
    write_zip(os.path.join(path, "skin.pk3"), skin_files("shared", "s", SURFACES))


def ten_skins(out):
    path = case(out, "ten-skins")
    parts = {p: small_md3(s[0]) for p, s in SURFACES.items()}
    parts["upper"] = md3(3, False)
    write_zip(os.path.join(path, "game", "model.pk3"), model_files("big", parts))
    surfaces = dict(SURFACES, upper=["s_part0", "s_part1", "s_part2"])
    files = {}
    for i in range(10):
        files.update(skin_files("big", "s%d" % i, surfaces))
    write_zip(os.path.join(path, "skin.pk3"), files)


def long_name(out):
    path = case(out, "long-name")
    write_zip(os.path.join(path, "game", "model.pk3"), sound_model("tst"))
    files = skin_files("tst", "s", SURFACES)
    files["a/" * 32500] = b"x"
    write_zip(os.path.join(path, "skin.pk3"), files, folders=False)


def big_shaders(out):
    path = case(out, "big-shaders")
    write_zip(os.path.join(path, "game", "model.pk3"), sound_model("tst"))
    with zipfile.ZipFile(os.path.join(path, "game", "shaders.pk3"), "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(12):
            text = b"models/players/tst/shiny%d\n{\n\t{\n\t\tmap models/players/tst/head.tga\n\t}\n}\n" % i
            z.writestr("scripts/big%02d.shader" % i, text + b" " * (64 * 2**20 - len(text)))
    skin = skin_files("tst", "s", SURFACES)
    skin["models/players/tst/head_s.skin"] = b"h_head,models/players/tst/shiny3\n"
    write_zip(os.path.join(path, "skin.pk3"), skin)


def zip64(out):
    path = case(out, "zip64")
    with zipfile.ZipFile(os.path.join(path, "game", "many.pk3"), "w", zipfile.ZIP_STORED) as z:
        for i in range(65535):
            z.writestr("filler/%05d.txt" % i, b"")
        for name, data in sound_model("far").items():
            z.writestr(name, data)
    write_zip(os.path.join(path, "skin.pk3"), skin_files("far", "s", SURFACES))


def big_pk3(out):
    """A zip written by hand: the skin's files, then one stored entry of 1.9 GB left as a hole."""
    path = case(out, "big-pk3")
    write_zip(os.path.join(path, "game", "model.pk3"), sound_model("tst"))
    files = list(skin_files("tst", "s", SURFACES).items())
    big_size = 1900 * 2**20
    entries = []
    with open(os.path.join(path, "skin.pk3"), "wb") as f:
        for name, data in files + [("big.dat", None)]:
            offset = f.tell()
            size = big_size if data is None else len(data)
            crc = 0 if data is None else zlib.crc32(data)
            f.write(struct.pack("<4s5H3I2H", b"PK\3\4", 20, 0, 0, 0, 0, crc, size, size, len(name), 0))
            f.write(name.encode())
            if data is None:
                f.seek(size, 1)
            else:
                f.write(data)
            entries.append((name, crc, size, offset))
        directory = f.tell()
        for name, crc, size, offset in entries:
            f.write(struct.pack("<4s6H3I5H2I", b"PK\1\2", 20, 20, 0, 0, 0, 0, crc, size, size, len(name), 0, 0,
                                0, 0, 0, offset))
            f.write(name.encode())
        end = f.tell()
        f.write(struct.pack("<4s4H2IH", b"PK\5\6", 0, 0, len(entries), len(entries), end - directory, directory, 0))


CASES = {"shared-md3": shared_md3, "ten-skins": ten_skins, "long-name": long_name, "big-shaders": big_shaders,
         "zip64": zip64, "big-pk3": big_pk3}

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for name in sys.argv[2:] or CASES:
        CASES[name](sys.argv[1])
