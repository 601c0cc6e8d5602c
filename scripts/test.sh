#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds everything again with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and runs every test there
# too. Any failure in either run fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADUVIZU_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# Leaks are reported as well; a finding of either sanitizer ends the program with an error.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-sanitize
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
