#!/bin/sh
# Writes the sample files the stream tests play, with sox: 16-bit WAV files as sox writes them
# (six channels get its extensible format chunk and a "fact" chunk ahead of the data), the same
# samples again as headerless 16-bit files so that every target can read what the WAV holds,
# and headerless files of every raw type. Repeatable: no dither, fixed seed.
# Usage: make-fixtures.sh SOX OUTDIR
set -eu
SOX="$1"
OUT="$2"
mkdir -p "$OUT"
cd "$OUT"

gen() { "$SOX" -R -D -r 8000 -n "$@"; }

# channels frames name
wav() {
    noises="whitenoise pinknoise brownnoise whitenoise pinknoise brownnoise"
    set -- "$1" "$2" "$3" $(echo $noises | cut -d' ' -f1-"$1")
    ch="$1"; frames="$2"; name="$3"; shift 3
    gen -b 16 -c "$ch" "$name.wav" synth "${frames}s" "$@"
    "$SOX" -D "$name.wav" -t raw -e signed-integer -b 16 "$name.pcm16"
}
wav 1 1000 wav_mono_1000
wav 2 1000 wav_stereo_1000
wav 2 900  wav_stereo_900
wav 6 1000 wav_6ch_1000

# Raw files: stereo, every type.
gen -c 2 -t raw -e signed-integer -b 16 raw_stereo_1000.i16 synth 1000s whitenoise pinknoise
gen -c 2 -t raw -e signed-integer -b 16 raw_stereo_900.i16 synth 900s whitenoise pinknoise
gen -c 2 -t raw -e unsigned-integer -b 8 raw_stereo_1000.i08 synth 1000s whitenoise pinknoise
gen -c 2 -t raw -e signed-integer -b 32 raw_stereo_1000.i32 synth 1000s whitenoise pinknoise
gen -c 2 -t raw -e floating-point -b 32 raw_stereo_1000.f32 synth 1000s whitenoise pinknoise
gen -c 2 -t raw -e floating-point -b 64 raw_stereo_1000.f64 synth 1000s whitenoise pinknoise
touch stamp
