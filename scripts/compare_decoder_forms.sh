#!/usr/bin/env bash
# Decodes every conformance stream with two builds of plovex-decode, plain and with the quality
# and half-rate options, and fails unless both give the same bytes. test.sh runs it on the
# ThreadSanitizer build, whose decoder has only the plain x86-64 bodies, against the main build,
# which takes its AVX2 bodies on a machine that has them: every form must give the same samples.
#   scripts/compare_decoder_forms.sh DECODER_A DECODER_B [VECTOR_DIR]
set -uo pipefail
a=${1:?usage: $0 DECODER_A DECODER_B [VECTOR_DIR]}
b=${2:?usage: $0 DECODER_A DECODER_B [VECTOR_DIR]}
vectors=${3:-../shared/vectors}
shopt -s nullglob
streams=("$vectors"/*.bit)
if [ ${#streams[@]} = 0 ]; then
  echo "decoder forms: no streams in $vectors, skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for f in "${streams[@]}"; do
  for o in "" --hq --half; do
    "$a" --raw $o "$f" "$work/a.raw" >/dev/null 2>&1; ra=$?
    "$b" --raw $o "$f" "$work/b.raw" >/dev/null 2>&1; rb=$?
    if [ $ra != $rb ] || { [ $ra = 0 ] && ! cmp -s "$work/a.raw" "$work/b.raw"; }; then
      echo "decoder forms differ: $(basename "$f") ${o:-(plain)}"
      failed=1
    fi
    rm -f "$work/a.raw" "$work/b.raw"
  done
done
[ $failed = 0 ] && echo "decoder forms: ${#streams[@]} streams x 3 option sets give the same bytes"
exit $failed
