#!/usr/bin/env bash
# Prints one hash over everything vornc writes and says for the examples, the test
# fixtures and the compile fuzz corpus, each compiled as a program and assembly-only
# with --list --bin and the library files of lib/: a change that must keep the outputs byte-identical keeps it.
#
#   scripts/output-hash.sh [VORNC]      (default out/bin/vornc)
#   VORN_HASH_KEEP=DIR keeps the per-case manifest in DIR/manifest for a diff.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vornc=$(realpath "${1:-$root/out/bin/vornc}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$root/examples" "$root/tests/fixtures" "$root/lib" "$work/"
mkdir "$work/corpus"
for file in "$root"/fuzz/corpus/compile/*; do cp "$file" "$work/corpus/$(basename "$file").lumo"; done
find "$work" \( -name '*.obj' -o -name '*.TXT' -o -name '*.lst' -o -name '*.BIN' \) -delete

cd "$work"
manifest=$work/manifest
: >"$manifest"
while IFS= read -r source; do
  for mode in program --dat-only; do
    flags=(--list --bin -L lib)
    [ "$mode" = --dat-only ] && flags+=(--dat-only)
    set +e
    said=$("$vornc" "${flags[@]}" "$source" 2>&1)
    code=$?
    set -e
    base=${source%.lumo}
    outputs=$({ cat "$base.obj" "$base.TXT" "$base.lst" "$base.BIN" 2>/dev/null || true; } | md5sum | cut -d' ' -f1)
    printf '%s %s exit=%s said=%s out=%s\n' "$source" "$mode" "$code" \
      "$(printf '%s' "$said" | md5sum | cut -d' ' -f1)" "$outputs" >>"$manifest"
    rm -f "$base.lst" "$base.BIN"
  done
done < <(find examples fixtures corpus -name '*.lumo' | LC_ALL=C sort)

if [ -n "${VORN_HASH_KEEP:-}" ]; then mkdir -p "$VORN_HASH_KEEP" && cp "$manifest" "$VORN_HASH_KEEP/"; fi
echo "$(wc -l <"$manifest") cases: $(md5sum <"$manifest" | cut -d' ' -f1)"
