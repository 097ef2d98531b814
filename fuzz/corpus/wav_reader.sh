#!/usr/bin/env bash
# Seeds for fuzz_wav_reader: short WAV files that sox writes in every sample format and
# layout it offers (plain and extensible format blocks, 1 to 6 channels, a few refused
# encodings), plus the hand-made broken headers of the reader tests.
set -euo pipefail
out=${1:?usage: wav_reader.sh OUTDIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

tone() {  # tone NAME CHANNELS ARGS... : 24 frames of a two-tone signal
  local name=$1 channels=$2
  shift 2
  sox -D -n -r 8000 -c "$channels" "$@" "$out/$name.wav" synth 24s sine 440 sine 1000 2>/dev/null
}
tone u8 1 -e unsigned-integer -b 8
tone s16 2 -e signed-integer -b 16
tone s24x 2 -e signed-integer -b 24
tone s32 1 -t wavpcm -e signed-integer -b 32
tone f32 2 -e floating-point -b 32
tone f64 1 -e floating-point -b 64
tone alaw 1 -e a-law
tone ulaw 2 -e u-law
tone s16x6 6 -e signed-integer -b 16
tone ima 1 -e ima-adpcm
tone msadpcm 1 -e ms-adpcm

cp "$here/../../tests/data/wav/"*.wav "$out/"
