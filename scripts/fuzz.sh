#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# in build/fuzz and runs each one for SECONDS seconds:
#   scripts/fuzz.sh 10      the short run of scripts/test.sh
#   scripts/fuzz.sh 600     a longer run by hand
# Each target keeps its corpus in build/fuzz/corpus/<target>, started from
# generated seeds, fuzz/regressions/<target>/ and tests/fixtures/fuzz/<target>/
# when present. A crash leaves its input in build/fuzz/artifacts/<target>/ and
# makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh SECONDS" >&2; exit 2 ;;
esac
build=build/fuzz
targets=(fuzz_id3v1 fuzz_id3v2 fuzz_id3v2_resave fuzz_mpeg fuzz_vendor)

cmake -S . -B "$build" -G Ninja -Wno-dev -DLIROBOX_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

if [ ! -f "$build/seeds/.complete" ]; then
  rm -rf "$build/seeds"
  python3 fuzz/make_seeds.py "$build/seeds"
  touch "$build/seeds/.complete"
fi

failed=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus" "$build/seeds/$t")
  for extra in "fuzz/regressions/$t" "tests/fixtures/fuzz/$t"; do
    [ -d "$extra" ] && inputs+=("$extra")
  done
  log="$build/$t.log"
  echo "== $t for ${seconds}s"
  if "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -2 || true
  else
    echo "!! $t failed; the input is in $artifacts/, the log in $log:"
    grep -v '^#[0-9]' "$log" | tail -40
    failed+=("$t")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no problem found (${seconds}s per target)"
