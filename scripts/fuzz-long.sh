#!/usr/bin/env bash
# Fuzzes every libFuzzer target of fuzz/ for SECONDS seconds each, one after the other (the
# whole run takes the number of targets times SECONDS, plus the build): a long run outside CI.
# Builds and replays the seeds like scripts/fuzz-smoke.sh, which it runs; the corpus each
# target grows is kept in build-fuzz/corpus/ and grows on from run to run. Prints the
# executions and new inputs per target; fails on the first finding (inputs in
# build-fuzz/findings/).
set -euo pipefail
seconds="${1:-}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "Usage: scripts/fuzz-long.sh SECONDS   (each target's fuzzing time, a whole number)" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
FUZZ_SECONDS="$seconds" FUZZ_KEEP_CORPUS=1 exec scripts/fuzz-smoke.sh
