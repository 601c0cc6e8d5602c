#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds everything again with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs every test there
# too; last, replays the fuzzing seeds and fuzzes each fuzz target briefly. Any failure fails
# the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADUVIZU_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# A finding of either sanitizer (leaks included) ends the program with an error; the stack
# shows where.
(
    export UBSAN_OPTIONS=print_stacktrace=1
    cd build-sanitize
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
)

scripts/fuzz-smoke.sh
