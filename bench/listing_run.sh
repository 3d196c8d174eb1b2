#!/usr/bin/env bash
# The listing benchmark (not a test; never run in CI): builds listing_bench
# in release mode in build/bench, makes a corpus of 10,000 small MP3
# files if it is not there yet (bench/listing_corpus.py), and times in one
# run (a) the play-time mode listed again from a warm analysis cache against
# the file-data mode, (b) the first play-time listing with the listing's
# workers and without, printing medians and ratios.
#   bench/listing_run.sh [CORPUS_FOLDER] [RUNS] [WORKERS]
# Environment: LIROBOX_BENCH_BUILD (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-build/listing-corpus}
runs=${2:-9}
# shellcheck source=bench/common.sh
source bench/common.sh

bench_python

bench_build listing_bench

if [ ! -f "$corpus/list.txt" ]; then
  "$py" bench/listing_corpus.py "$corpus"
fi

"$build/bench/listing_bench" "$(cd "$corpus" && pwd)/list.txt" "$runs" ${3:+"$3"}
