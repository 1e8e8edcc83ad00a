#!/bin/sh
# Writes the sample files sox contributes to the seed corpora: 16-bit WAV files of 1, 2, 6 and
# 8 channels (more than two get sox's extensible format chunk and a "fact" chunk), WAV files of
# other sample widths (refused by the plug-in, so the seeds reach the refusals), a float WAV
# with its 18-byte format chunk, and headerless files of every raw type. Small (the fuzzer
# mutates every byte), repeatable (no dither, fixed random numbers).
# Usage: sox-files.sh SOX OUTDIR
set -eu
SOX="$1"
OUT="$2"
mkdir -p "$OUT"
cd "$OUT"

gen() { "$SOX" -R -D -r 8000 -n "$@"; }

gen -b 16 -c 1 sox-mono.wav synth 200s sine 440
gen -b 16 -c 2 sox-stereo.wav synth 300s sine 440 sine 660
gen -b 16 -c 6 sox-six.wav synth 100s sine 200 sine 300 sine 400 sine 500 sine 600 sine 700
gen -b 16 -c 8 sox-eight.wav synth 64s whitenoise
gen -b 8 -c 2 sox-8bit.wav synth 100s sine 440
gen -b 24 -c 2 sox-24bit.wav synth 100s sine 440
gen -e floating-point -b 32 -c 1 sox-float.wav synth 100s sine 440

gen -c 2 -t raw -e unsigned-integer -b 8 sox-stereo.i08 synth 200s sine 440 sine 660
gen -c 2 -t raw -e signed-integer -b 16 sox-stereo.i16 synth 200s sine 440 sine 660
gen -c 1 -t raw -e signed-integer -b 16 sox-mono.i16 synth 301s sine 440
gen -c 2 -t raw -e signed-integer -b 32 sox-stereo.i32 synth 150s sine 440 sine 660
gen -c 2 -t raw -e floating-point -b 32 sox-stereo.f32 synth 150s sine 440 sine 660
gen -c 2 -t raw -e floating-point -b 64 sox-stereo.f64 synth 100s sine 440 sine 660
gen -c 3 -t raw -e floating-point -b 64 sox-three.f64 synth 50s whitenoise
touch stamp
