#!/usr/bin/env bash
# Builds the sheet reader's fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, seeded from seeds/<target>.
# A crash, leak, sanitizer report or timeout fails the run and leaves the input in the
# output folder.
#   tests/fuzz/run.sh [seconds per target, default 60] [output folder, default build-fuzz]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
secs=${1:-60}
out=${2:-$root/build-fuzz}
cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "$cxx not installed: the fuzz targets are skipped" >&2
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
read -r -a qt <<<"$(pkg-config --cflags Qt6Core libzip)"
read -r -a libs <<<"$(pkg-config --libs Qt6Core libzip)"
common=(-std=c++17 -g -O1 -fno-omit-frame-pointer -fPIC -I"$root/src" -I"$root/tests" "${qt[@]}"
        -fsanitize=address,undefined -fno-sanitize-recover=undefined)
# the reader (with the date-time helpers it uses) once; the targets link it with libFuzzer's main
objs=()
for src in export/sheetreader.cpp db/fb/value.cpp db/fb/decimal.cpp; do
  obj="$out/$(basename "$src" .cpp).o"
  "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link -c "$root/src/$src" -o "$obj"
  objs+=("$obj")
done
for t in csv xlsx ods; do
  "$cxx" "${common[@]}" -fsanitize=fuzzer "$here/fuzz_$t.cpp" "${objs[@]}" "${libs[@]}" -o "$out/fuzz_$t"
done
for t in csv xlsx ods; do
  mkdir -p "$out/corpus_$t"
  dict=()
  if [ "$t" = csv ]; then dict=(-dict="$here/csv.dict"); else dict=(-dict="$here/xml.dict"); fi
  echo "== fuzz_$t, ${secs}s"
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$out/fuzz_$t" -max_total_time="$secs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/fuzz_$t-" -print_final_stats=1 "${dict[@]}" "$out/corpus_$t" "$here/seeds/$t" 2>&1 |
    grep -v -E '^#[0-9]+.*(NEW|REDUCE|pulse)' || true
  # libFuzzer's exit status is lost in the pipe: a finding leaves an artifact
  if compgen -G "$out/fuzz_$t-*" >/dev/null; then
    echo "fuzz_$t found a fault: $(ls "$out"/fuzz_"$t"-*)" >&2
    exit 1
  fi
done
