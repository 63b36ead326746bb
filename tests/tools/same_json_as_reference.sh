#!/usr/bin/env bash
# The analyser against the same analyser built for another machine (in a cross build, this
# machine's own): on the same files with the same options both must write the same JSON, byte
# for byte, so every final value, every block's values, the statistics, loudness and
# reference comparisons are bit for bit the same.
#
#   same_json_as_reference.sh REFERENCE_ANALYSER ANALYSER DEMO_MIX
set -euo pipefail

reference=${1:?usage: same_json_as_reference.sh REFERENCE_ANALYSER ANALYSER DEMO_MIX}
analyser=${2:?usage: same_json_as_reference.sh REFERENCE_ANALYSER ANALYSER DEMO_MIX}
demo=${3:?usage: same_json_as_reference.sh REFERENCE_ANALYSER ANALYSER DEMO_MIX}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The demo mix (44.1 kHz, 16 bits) and made-up signals in every lossless format the analyser
# reads, at other rates and sample sizes, mono and stereo.
cp "$demo" "$work/demo-mix.wav"
sox -R -n -r 48000 -b 24 -c 2 "$work/noise-48k.wav" synth 8 pinknoise sine 45 gain -3
sox -R -n -r 96000 -b 32 -e floating-point -c 1 "$work/sweep-96k.wav" synth 6 sine 20:200 gain -6
sox -R -n -r 44100 -b 16 -c 2 "$work/brown-44k.aiff" synth 6 brownnoise brownnoise gain -6
sox -R -n -r 32000 -b 24 -c 2 "$work/tones-32k.flac" synth 6 square 70 sine 90 gain -9
files=(demo-mix.wav noise-48k.wav sweep-96k.wav brown-44k.aiff tones-32k.flac)

runs=(
    "--json --blocks --stats"
    "--json --blocks --mode plano --reaction lenta --gain -2.5 --block 37"
    "--json --blocks --mode extremo --reaction rapida --gain 6 --block 4096 --loudness"
    "--json --stats --loudness --reference demo-mix.wav"
)

failures=0
for options in "${runs[@]}"; do
    # From the work folder, so that the file names in the JSON are the same.
    # shellcheck disable=SC2086
    (cd "$work" && "$reference" --quiet --jobs 1 $options "${files[@]}" >reference.json)
    # shellcheck disable=SC2086
    (cd "$work" && "$analyser" --quiet --jobs 1 $options "${files[@]}" >analysed.json)

    if cmp -s "$work/reference.json" "$work/analysed.json"; then
        echo "same_json: ok: $options ($(wc -c <"$work/reference.json") bytes)"
    else
        echo "same_json: FAIL: $options: the JSON differs from the reference's:" >&2
        diff <(tr ',' '\n' <"$work/reference.json") <(tr ',' '\n' <"$work/analysed.json") | head -20 >&2 || true
        failures=$((failures + 1))
    fi
done

exit $((failures != 0))
