#!/usr/bin/env bash
# Assembles the seed corpus of every fuzz target from the shipped language files, the test
# projects and fuzz/seeds, into one folder per target below the folder given (emptied first).
# Inputs of the rules and image targets are the parameter file, a line "@@@@", the rules file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: seed-corpus.sh OUTPUT_FOLDER}"
rm -rf "$out"
mkdir -p "$out"/{fuzz_language_file,fuzz_settings_file,fuzz_parameter_file,fuzz_rules_file,fuzz_image_compiler}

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
