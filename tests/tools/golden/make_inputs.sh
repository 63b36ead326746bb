#!/usr/bin/env bash
# The audio the recorded outputs were made from, made again the same way: the demo mix,
# signals from sox (-R: the same samples on every run), the MP3 fixture, the fuzzers' audio
# corpus (files the analyser refuses or reads with care) and a few broken inputs.
#
#   make_inputs.sh PROJECT_ROOT WORK_DIR
set -euo pipefail

root=${1:?usage: make_inputs.sh PROJECT_ROOT WORK_DIR}
work=${2:?usage: make_inputs.sh PROJECT_ROOT WORK_DIR}
mkdir -p "$work/in" "$work/hostile"

cp "$root/examples/demo-mix.wav" "$work/in/demo-mix.wav"
cp "$root/tests/tools/fixtures/tone-50hz.mp3" "$work/in/tone-50hz.mp3"
sox -R -n -r 48000 -b 24 -c 2 "$work/in/noise-48k.wav" synth 3 pinknoise sine 45 gain -3
sox -R -n -r 96000 -b 32 -e floating-point -c 1 "$work/in/sweep-96k.wav" synth 3 sine 20:200 gain -6
sox -R -n -r 44100 -b 16 -c 2 "$work/in/brown-44k.aiff" synth 3 brownnoise brownnoise gain -6
sox -R -n -r 32000 -b 24 -c 2 "$work/in/tones-32k.flac" synth 3 square 70 sine 90 gain -9
sox -R -n -r 44100 -b 16 -c 1 "$work/in/loud-50hz.wav" synth 3 sine 50 gain -1
sox -R -n -r 8000 -b 16 -c 1 "$work/in/quiet-8k.wav" synth 3 sine 30 gain -40
sox -R -n -r 48000 -b 16 -c 2 "$work/in/silence.wav" trim 0 2
sox -R -n -r 48000 -b 16 -c 2 "$work/in/short.wav" synth 0.05 sine 60 gain -6
printf 'no es audio\n' >"$work/in/not-audio.wav"

cp "$root"/tests/fuzz/corpus/audio_file/* "$work/hostile/"
head -c 30000 "$work/in/noise-48k.wav" >"$work/hostile/cut-noise.wav"
head -c 20000 "$work/in/tones-32k.flac" >"$work/hostile/cut-tones.flac"
head -c 0 /dev/null >"$work/hostile/empty.wav"

printf '%s\n' in/demo-mix.wav in/tones-32k.flac in/missing.wav in/ >"$work/list.txt"
