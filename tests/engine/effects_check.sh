#!/usr/bin/env bash
# Asks the real OpenArena client whether the model's effects carried into a skin are drawn: the
# same kyonshi skin made with "Keep the model's effects (shaders)" on (ON_PK3) and off (OFF_PK3),
# loaded from those PK3s alone (no loose file). With the box on, every shader of the skin's own
# script comes from the PK3 and is used as the script defines it (explicitly defined, not
# defaulted, its stages counted), and the client's picture differs from the one without it, where
# the images are drawn plain and opaque.
#   effects_check.sh ON_PK3 MODEL/SKIN_ON OFF_PK3 MODEL/SKIN_OFF OUT_DIR
set -euo pipefail
on_pk3=$1 on=$2 off_pk3=$3 off=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
require_packages python3 unzip imagemagick
mkdir -p "$out"
out=$(cd "$out" && pwd)

# One client with both PK3s: the player wears the skin with the effects, then, at the same place,
# the one without them; each must be drawn from its own PK3.
failed=0
status=0
"$here/client_run.sh" --model "$on" --then-model "$off" "$out/run" "$on_pk3" "$off_pk3" || status=$?
[ "$status" -eq 0 ] || { echo "the client run failed (status $status)"; exit 1; }
rm -rf "${out:?}/run/home"
for run in on off; do
    pk3=${run}_pk3 player=${!run}
    pk3=${!pk3}
    if ! python3 "$here/client_verdict.py" "$out/run" --model "$player" --from "$(basename "$pk3")" \
            --expect drawn > "$out/verdict_$run.txt"; then
        echo "$run: the skin is not drawn from its PK3"
        cat "$out/verdict_$run.txt"
        failed=1
    fi
done

skin=${on#*/}
script=$(unzip -Z1 "$on_pk3" | grep -ix "scripts/$skin.shader" || true)
[ -n "$script" ] || { echo "$on_pk3 holds no scripts/$skin.shader"; exit 1; }
unzip -p "$on_pk3" "$script" > "$out/skin.shader"
if unzip -Z1 "$off_pk3" | grep -qi '\.shader$'; then
    echo "$off_pk3 holds a shader script, though the box was off"
    failed=1
fi
python3 - "$out/skin.shader" "$out/run" "$out/run" "$(basename "$on_pk3")" "${off#*/}" <<'PY' || failed=1
import re, sys
script, on, off, pk3, off_skin = sys.argv[1:]
text = re.sub(r"//[^\n]*", "", open(script, encoding="latin-1").read())
names, depth, stages = [], 0, {}
tokens = re.findall(r"[{}]|[^\s{}]+", text)
for i, token in enumerate(tokens):
    if token == "{":
        depth += 1
        if depth == 2:
            stages[names[-1]] += 1
    elif token == "}":
        depth -= 1
    elif depth == 0:
        names.append(token.lower())
        stages[token.lower()] = 0

def listed(folder):
    shaders = {}
    for line in open(folder + "/shaderlist.txt", encoding="latin-1"):
        left, sep, name = line.rstrip("\n").partition(" : ")
        if not sep or not left.split() or not left.split()[0].isdigit():
            continue
        defaulted = name.endswith(" (DEFAULTED)")
        name = name.replace(" (DEFAULTED)", "").strip().lower()
        shaders[name] = (int(left.split()[0]), " E " in left + " ", defaulted)
    return shaders

def read_from(folder):
    pattern = re.compile(r"^FS_FOpenFileRead: (\S+) \(found in '(.*)'\)$")
    for line in open(folder + "/client.log", encoding="latin-1"):
        m = pattern.match(re.sub(r"\^[0-9]", "", line.rstrip("\n")))
        if m and m.group(1).lower() == "scripts/" + skin_script.lower():
            return m.group(2)
    return None

skin_script = pk3[len("skin_"):-len(".pk3")] + ".shader"
bad = []
shaders_on, shaders_off = listed(on), listed(off)
where = read_from(on)
if not where or not where.endswith(pk3):
    bad.append("the client did not read the skin's shader script from " + pk3 + " (read from %s)" % where)
for name in names:
    got = shaders_on.get(name)
    if got is None:
        bad.append("the client did not load the shader " + name)
        continue
    passes, explicit, defaulted = got
    if not explicit or defaulted:
        bad.append("%s: explicitly defined %s, defaulted %s" % (name, explicit, defaulted))
    print("%s: %d passes from the skin's script (%d stages written)" % (name, passes, stages[name]))
# Without the script the author's images are bare images, no shader defines them.
for name, (passes, explicit, defaulted) in shaders_off.items():
    if explicit and ("/" + off_skin.lower() + "_") in name:
        bad.append("without the box the image " + name + " still has a shader")
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
PY
# The same place a few seconds apart: the pictures differ where the shaders draw (the idle
# animation moves the model a little too).
diff=$(compare -metric AE -fuzz 8% "$out/run/screenshot.png" "$out/run/screenshot2.png" "$out/difference.png" 2>&1 >/dev/null || true)
echo "pixels that differ between the skin with and without the model's effects: $diff"
if ! [[ "$diff" =~ ^[0-9]+$ ]] || [ "$diff" -lt 200 ]; then
    echo "the client draws the skin alike with and without the model's effects"
    failed=1
fi
exit "$failed"
