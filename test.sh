#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
rm -rf build-test build-asan
cmake -S . -B build-test -G Ninja -DOHMVISTA_BENCH=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j2
# The core again under AddressSanitizer (leaks included). LeakSanitizer's thread scan
# crashes on the dynamic TLS of libraries loaded at run time (the engine's plugins) with
# this glibc, so thread-local storage is not scanned as a root.
cmake -S . -B build-asan -G Ninja -DOHMVISTA_ASAN=ON -DOHMVISTA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan --target core_tests
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":use_tls=0 ctest --test-dir build-asan --output-on-failure -j2 -L core
