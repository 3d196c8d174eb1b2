# Sourced by the benchmark scripts, from the repository's folder.
#   bench_python        sets py to a Python that has mutagen (Debian's
#                       python3-mutagen lives in the system one), or exits
#   bench_build TARGET… builds the targets in release mode in $build
# Environment: LIROBOX_BENCH_BUILD (default build/bench).
build=${LIROBOX_BENCH_BUILD:-build/bench}

bench_python() {
  py=python3
  if ! "$py" -c 'import mutagen' 2>/dev/null; then py=/usr/bin/python3; fi
  "$py" -c 'import mutagen' || { echo "mutagen is missing (apt-get install python3-mutagen)" >&2; exit 1; }
}

bench_build() {
  cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target "$@" >/dev/null
}
