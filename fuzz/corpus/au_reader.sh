#!/usr/bin/env bash
# Seeds for fuzz_au_reader: short AU files that sox writes in every encoding it offers (with
# the annotation it puts between header and data), a little-endian one with the other magic
# sox uses (refused), the byte-swapped form ("dns.") that libsndfile writes, and the hand-made
# broken headers of the reader tests.
set -euo pipefail
out=${1:?usage: au_reader.sh OUTDIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

tone() {  # tone NAME CHANNELS ARGS... : 24 frames of a two-tone signal
  local name=$1 channels=$2
  shift 2
  sox -D -n -r 8000 -c "$channels" "$@" -t au "$out/$name.au" synth 24s sine 440 sine 1000 2>/dev/null
}
tone s8 1 -e signed-integer -b 8
tone s16 2 -e signed-integer -b 16
tone s24 1 -e signed-integer -b 24
tone s32 2 -e signed-integer -b 32
tone f32 2 -e floating-point -b 32
tone f64 1 -e floating-point -b 64
tone alaw 1 -e a-law
tone ulaw 2 -e u-law
tone s16le 2 -e signed-integer -b 16 -L  # little-endian with the other magic: refused

sox -D -n -r 8000 -c 2 -b 16 "$out/dns.wav" synth 24s sine 440 2>/dev/null
sndfile-convert -endian=little -float32 "$out/dns.wav" "$out/dns-float.au" >/dev/null
sndfile-convert -endian=little "$out/dns.wav" "$out/dns.au" >/dev/null
rm "$out/dns.wav"

cp "$here/../../tests/data/au/"* "$out/"
