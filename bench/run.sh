#!/usr/bin/env bash
# The benchmark (not a test; never run in CI): builds liroinfo, the floor
# program and the TagLib peer in release mode, makes the corpus of 1,000 MP3
# files if it is not there yet, and times
#   liroinfo --length --jobs 1 @list, TagLib, mutagen and the floor
# in the same run with a warm cache, printing medians, ratios and peak memory.
#   bench/run.sh [CORPUS_FOLDER] [RUNS]
# Environment: LIROBOX_BENCH_BUILD (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-build/bench-corpus}
runs=${2:-7}
# shellcheck source=bench/common.sh
source bench/common.sh

bench_python

bench_build liroinfo floor_read
taglib=()
if cmake --build "$build" --target taglib_length >/dev/null 2>&1; then
  taglib=(--taglib "$build/bench/taglib_length")
else
  echo "TagLib not found (apt-get install libtag1-dev): measuring without it" >&2
fi

if [ ! -f "$corpus/list.txt" ]; then
  "$py" bench/make_corpus.py "$corpus"
fi

"$py" bench/run.py --liroinfo "$build/cli/liroinfo" --floor "$build/bench/floor_read" \
  "${taglib[@]}" --mutagen-python "$py" --corpus "$corpus" --runs "$runs"
