#!/usr/bin/env bash
# Seeds for the information-text fuzzer: webpmux's own text for every sample
# WebP file, written into the folder given.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for file in "$here"/../fixtures/webp/*.webp; do
  webpmux -info "$file" >"$1/$(basename "$file" .webp).txt" 2>&1 || true
done
