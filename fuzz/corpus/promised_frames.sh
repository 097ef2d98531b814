#!/usr/bin/env bash
# Seeds for fuzz_promised_frames: short WAV, AIFF, AIFC and AU files that sox writes, and each
# cut short in the middle of its samples.
set -euo pipefail
out=${1:?usage: promised_frames.sh OUTDIR}
mkdir -p "$out"
for name in tone.wav tone.aif tone.au; do
  sox -D -n -r 8000 -c 2 -b 16 "$out/$name" synth 24s sine 440 2>/dev/null
done
sox -D -n -r 8000 -c 1 -t aifc "$out/tone-aifc.aif" synth 24s sine 440 2>/dev/null
for file in "$out"/tone*; do
  head -c $(( $(stat -c %s "$file") - 40 )) "$file" > "$file.cut"
done
