#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own.
# Layers bottom up; a file may include its own layer and those below.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
cd "$src"
find . \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort | xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
awk -v order="app/core db/fb db/core data/dataset data export report/engine ui/controls report db/gui app/gui ui app" '
    BEGIN { n = split(order, layer, " ") }
    # Rank of the layer holding a path below src/: the longest matching folder; 0 if none.
    function rank(path,    i, best, len) {
        best = 0; len = 0
        for (i = 1; i <= n; i++)
            if (index(path, layer[i] "/") == 1 && length(layer[i]) > len) { best = i; len = length(layer[i]) }
        return best
    }
    {
        split($0, part, ":"); file = part[1]; line = part[2]
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
        own = rank(file); their = rank(target)
        if (own > 0 && their > own) {
            printf "src/%s:%s: includes \"%s\" of layer %s above %s\n", file, line, target, layer[their], layer[own] > "/dev/stderr"
            bad = 1
        }
    }
    END {
        if (bad) exit 1
        print "Layer order kept: " order
    }'
