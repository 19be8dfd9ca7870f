#!/usr/bin/env bash
# Builds a fuzzer (the SVGA one unless named) with clang into its own folder
# and runs it for a bounded time over a seed corpus made from the sample files.
#   run_svga_fuzz.sh BUILD_DIR SEED_MAKER [SECONDS [FUZZER]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seed_maker="$2"
seconds="${3:-20}"
fuzzer="${4:-svga_fuzzer}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
ninja -C "$build" "$fuzzer" >"$build.build.log" 2>&1 || { tail -n 50 "$build.build.log"; exit 1; }

corpus="$build/corpus"
seeds="$build/seeds"
artifacts="$build/artifacts"
rm -rf "$seeds" "$artifacts" "$build/cache"
mkdir -p "$corpus" "$seeds" "$artifacts" "$build/cache"
export SVGA_FUZZ_CACHE="$build/cache"
"$seed_maker" "$seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}:detect_leaks=1"
# The target's output is closed while fuzzing: the path parser reports every
# bad number on standard error, and a JSON movie logs on standard output. A
# crash leaves its input in the artifacts folder, which is then run once more
# with both open to show the report.
status=0
"$build/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -close_fd_mask=3 -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
  for input in "$artifacts"/*; do
    [ -e "$input" ] || continue
    echo "fuzz: failing input $input"
    "$build/$fuzzer" "$input" || true
  done
  exit "$status"
fi
echo "fuzz: no failure in ${seconds}s"
