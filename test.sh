#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
rm -rf build-test build-asan
# Warnings are errors here; ccache, when installed, serves unchanged files.
cmake -S . -B build-test -G Ninja -DOHMVISTA_BENCH=ON -DOHMVISTA_WERROR=ON
cmake --build build-test
# Every test in the German locale the users have, then the core once more in C.
LANG=de_DE.UTF-8 LC_ALL= ctest --test-dir build-test --output-on-failure -j2
LANG=C.UTF-8 LC_ALL= ctest --test-dir build-test --output-on-failure -j2 -L core

# Every test again under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer,
# which stops the test at the first report; the windows offscreen as above. Leaks of
# libraries outside this program are in tests/lsan.supp; the statistics of suppressed leaks
# stay out of the standard error of the programs the tests start. LeakSanitizer's thread
# scan crashes on the dynamic TLS of libraries loaded at run time (the engine's plugins) with
# this glibc, so thread-local storage is not scanned as a root.
cmake -S . -B build-asan -G Ninja -DOHMVISTA_ASAN=ON -DOHMVISTA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan
LANG=de_DE.UTF-8 LC_ALL= \
ASAN_OPTIONS=detect_leaks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":use_tls=0:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j2
# The sheet reader's fuzz targets (CSV, xlsx, ods), about a minute each, where clang is installed.
if command -v clang++ >/dev/null 2>&1; then
  tests/fuzz/run.sh 60 "$PWD/build-fuzz"
fi
