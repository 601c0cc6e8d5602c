#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz/, replays the seed corpus
# through each and fuzzes each for FUZZ_SECONDS seconds (20 unless set). Installs clang and
# its fuzzing runtime with apt-get when they are missing. Fails on the first finding; the
# input that caused it is kept in build-fuzz/findings/. With FUZZ_KEEP_CORPUS=1 (as
# scripts/fuzz-long.sh runs it) the corpus each target grows is kept in build-fuzz/corpus/ and
# grows on from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${FUZZ_SECONDS:-20}"

scripts/install-deps.sh
packages=(clang-14 libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -ne 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}; run this as root or install them first." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt_options=(-o DPkg::Lock::Timeout=600)
    apt-get "${apt_options[@]}" update -qq
    apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build="$root/build-fuzz"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADUVIZU_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target fuzz_targets -j"$(nproc)"

seeds="$build/seeds"
work="$build/fuzz-run"
findings="$build/findings"
fuzz/seed-corpus.sh "$seeds"
rm -rf "$work"
mkdir -p "$work" "$findings"

# Each target runs in its own folder; the corpus it grows is thrown away with it, unless kept.
fuzz_one() {
    local name="$1" dictionary="$2"
    local corpus="$work/$name"
    [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ] && corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    cp "$seeds/$name"/* "$corpus/"
    # A fixed seed keeps a run repeatable: the same build explores the same inputs.
    local options=(-dict="$root/fuzz/dictionaries/$dictionary.dict" -timeout=10
        -rss_limit_mb=2048 -max_len=65536 -seed="${FUZZ_SEED:-1}"
        -artifact_prefix="$findings/$name-")
    echo "== $name: replaying the seed corpus"
    "$build/bin/$name" "${options[@]}" -runs=0 "$seeds/$name" >"$work/$name-replay.log" 2>&1 || {
        tail -n 40 "$work/$name-replay.log" >&2
        return 1
    }
    echo "== $name: fuzzing for $seconds s"
    "$build/bin/$name" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        "$corpus" >"$work/$name.log" 2>&1 || {
        tail -n 40 "$work/$name.log" >&2
        return 1
    }
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$name.log" | sed 's/^/   /'
}

failed=0
for target in language_file settings_file parameter_file rules_file image_compiler device_server \
    fleet_files update_job; do
    fuzz_one "fuzz_$target" "$target" || failed=1
done
if [ "$failed" -ne 0 ]; then
    echo "Fuzzing found faults; inputs in $findings" >&2
    exit 1
fi
echo "Fuzz smoke run passed."
