#!/usr/bin/env bash
# Seeds of the Lottie fuzzer: the sample documents and a small image sequence.
#   lottie_seeds.sh SEED_FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
find "$here/../fixtures/lottie" -name '*.json' -exec cp {} "$1/" \;
cat >"$1/sequence.json" <<'DOC'
{"fr":10,"w":8,"h":8,"assets":[{"id":"a","u":"","p":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="},
{"id":"b","u":"images/","p":"b.png"}],"layers":[{"ind":2,"refId":"b","ks":{"p":{"k":[1,2]},"a":{"k":[0,0]},"s":{"k":[100,100,100]}}},
{"ind":1,"refId":"a","ks":{"p":{"a":0,"k":[3,4]},"a":{"k":[1,1]},"r":{"a":1,"k":[{"t":0,"s":[0]},{"t":9}]}}}]}
DOC
