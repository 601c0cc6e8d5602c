#!/usr/bin/env bash
# Assembles the seed corpus of every fuzz target from the shipped language files, the test
# projects and fuzz/seeds, into one folder per target below the folder given (emptied first).
# Inputs of the rules and image targets are the parameter file, a line "@@@@", the rules file;
# those of the device server target are write steps (see fuzz/fuzz_device_server.cpp).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: seed-corpus.sh OUTPUT_FOLDER}"
rm -rf "$out"
mkdir -p "$out"/{fuzz_language_file,fuzz_settings_file,fuzz_parameter_file,fuzz_rules_file,fuzz_image_compiler,fuzz_device_server}

cp "$root"/src/texts/languages/*.lng "$out/fuzz_language_file/"
cp "$root"/fuzz/seeds/settings/* "$out/fuzz_settings_file/"
for project in "$root"/tests/data/projects/*/; do
    name="$(basename "$project")"
    cp "$project/ParGen.xml" "$out/fuzz_parameter_file/$name.xml"
    for target in fuzz_rules_file fuzz_image_compiler; do
        { cat "$project/ParGen.xml"; printf '\n@@@@\n'; cat "$project/LoRaWAN_SetAccess.xml"; } \
            >"$out/$target/$name.xml"
    done
done

# Write steps: flags, target, block number, tag, length (2 bytes), [Size1 (4 bytes)], spare.
seed() { printf "$2" >"$out/fuzz_device_server/$1"; }
seed in-order '\x09\x00\x00\x00\x00\x00\x00\x09\x00\x01\x00\x00\x00\x00\x48\x00\x02\x00\x64\x00\x00'
seed with-size1 '\x19\x00\x00\x00\x00\x00\x64\x02\x00\x00\x00\x09\x00\x01\x00\x00\x00\x00\x48\x00\x02\x00\x64\x00\x00'
seed size1-beyond '\x1d\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x4c\x00\x01\x00\x0a\x00\x00'
seed plain-word '\xc0\x03\x00\x00\x01\x00\x00\xc0\x02\x00\x00\x10\x00\x00'
seed tags '\x09\x00\x00\x01\x00\x00\x00\x48\x00\x01\x02\x0a\x00\x00\x48\x00\x01\x01\x0a\x00\x00'
seed gap-and-repeat '\x09\x02\x00\x00\x00\x00\x00\x29\x02\x00\x00\x00\x00\x00\x48\x02\x02\x00\x10\x00\x00'
seed smaller-blocks '\x0d\x00\x00\x00\x00\x00\x00\x0b\x00\x02\x00\x00\x00\x00\x4a\x00\x03\x00\x14\x00\x00'
