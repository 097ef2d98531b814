#!/usr/bin/env bash
# Seeds for fuzz_aiff_reader: short AIFF and AIFC files that sox writes in every sample format
# it offers (with its comment chunk, format version and long compression names), plus the
# hand-made broken headers of the reader tests.
set -euo pipefail
out=${1:?usage: aiff_reader.sh OUTDIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

tone() {  # tone NAME TYPE CHANNELS ARGS... : 24 frames of a two-tone signal
  local name=$1 type=$2 channels=$3
  shift 3
  sox -D -n -r 8000 -c "$channels" "$@" -t "$type" "$out/$name.$type" synth 24s sine 440 sine 1000 2>/dev/null
}
tone s8 aiff 1 -e signed-integer -b 8
tone s16 aiff 2 -e signed-integer -b 16
tone s24 aiff 1 -e signed-integer -b 24
tone s32 aiff 2 -e signed-integer -b 32
tone f32 aifc 2 -e floating-point -b 32
tone f64 aifc 1 -e floating-point -b 64
tone s16x6 aiff 6 -e signed-integer -b 16

cp "$here/../../tests/data/aiff/"* "$out/"
