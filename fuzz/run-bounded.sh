#!/bin/sh
# One bounded fuzzing run, as the test command makes it:
#   run-bounded.sh TARGET CORPUS WORK SECONDS
# Every input of CORPUS runs first, then the target fuzzes for SECONDS. New
# inputs go to WORK/new and a crash to WORK/artifacts, so the committed corpus
# stays as it is. Exits non-zero when an input crashes, leaks, breaks a check
# or runs over 10 seconds.
set -eu
target=$1
corpus=$2
work=$3
seconds=$4
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
exec "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/new" "$corpus"
