#!/usr/bin/env bash
# Builds Ohmvista into build/ and starts it. Installs missing Debian packages when run as root.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DOHMVISTA_TESTS=OFF -DOHMVISTA_BENCH=OFF >/dev/null
cmake --build build --target ohmvista
exec ./build/src/ohmvista "$@"
