#!/usr/bin/env bash
# Runs a fuzz target for a while over the corpus kept in the repository; new
# inputs and any crash go to a fresh folder, so the repository is not written.
# Usage: run_fuzzer.sh FUZZER CORPUS_DIR SECONDS
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3
work=$(mktemp -d)
if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work" "$corpus"; then
  rm -rf "$work"
else
  echo "fuzzing found a fault; the input that shows it is in $work" >&2
  exit 1
fi
