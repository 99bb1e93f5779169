#!/usr/bin/env bash
# The edit-test loop: configures build-dev once, builds only what changed (with ccache when
# installed) and runs the chosen tests in the German locale, as ./test.sh does.
#   scripts/dev-test.sh                  every test
#   scripts/dev-test.sh -R test_frmmain  ctest's own arguments choose
# ./test.sh stays the from-scratch run for CI and newcomers.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build-dev/build.ninja ] || cmake -S . -B build-dev -G Ninja -DOHMVISTA_BENCH=ON -DOHMVISTA_WERROR=ON
cmake --build build-dev
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  export LANG=de_DE.UTF-8 LC_ALL=
fi
ctest --test-dir build-dev --output-on-failure -j2 "$@"
