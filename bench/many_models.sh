#!/usr/bin/env bash
# A game folder of many player models, each a loose folder with three default skins, and
# fennerlode-templates making every model's template there, measured with /usr/bin/time -v: its
# wall time and peak memory. Listing the same models alone is game_bench --benchmark_filter=Loose.
#   many_models.sh FENNERLODE_TEMPLATES [MODELS]
set -euo pipefail
program=$(realpath "$1") models=${2:-60000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/baseq3/models/players" "$models" <<'EOF'
import os, sys
players, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    model = "model%d" % i
    folder = os.path.join(players, model)
    os.makedirs(folder)
    for part, surface in (("head", "h_head"), ("upper", "u_torso"), ("lower", "l_legs")):
        with open(os.path.join(folder, part + "_default.skin"), "w") as skin:
            skin.write("%s,models/players/%s/%s.tga\r\n" % (surface, model, part))
EOF

echo "fennerlode-templates on $models models"
# A home of its own: the folder stands alone, as no known game layout holds it.
HOME=$work /usr/bin/time -v -o "$work/time" "$program" "$work/baseq3" "$work/cfgfiles" > "$work/out" || true
echo "  templates written: $(grep -c ': written ' "$work/out" || true) of $models"
grep -E 'Elapsed \(wall clock\)|Maximum resident set size' "$work/time" | sed 's/^\s*/  /'
