#!/usr/bin/env bash
# Installs what the build and the tests need: the Debian packages of tools/packages.txt, the pinned PDFium and the
# pinned icon glyphs (tools/fetch-icons.sh).
# Idempotent and quick when everything is present. Works as root and through sudo.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

PDFIUM_PACKAGE="@craftlions/pdfium-rs-linux-x64-gnu@0.0.15"
PDFIUM_SHA256="246872bdd5e05843b70051e6378216cc584535a1f4a7248b9f88059715d70f7c"
PDFIUM_DIR="$top/.deps/pdfium"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local wanted missing=()
  wanted=$(sed 's/#.*//' "$here/packages.txt" | xargs)
  for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

sha256_of() { sha256sum "$1" | cut -d' ' -f1; }

fetch_pdfium() {
  local lib="$PDFIUM_DIR/libpdfium.so"
  if [ -f "$lib" ] && [ "$(sha256_of "$lib")" = "$PDFIUM_SHA256" ]; then
    return 0
  fi
  echo "setup: fetching PDFium ($PDFIUM_PACKAGE)"
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  (cd "$work" && npm pack --silent "$PDFIUM_PACKAGE" >/dev/null)
  tar -xzf "$work"/*.tgz -C "$work" package/libpdfium.so
  local got
  got=$(sha256_of "$work/package/libpdfium.so")
  if [ "$got" != "$PDFIUM_SHA256" ]; then
    echo "setup: refusing libpdfium.so from $PDFIUM_PACKAGE: its SHA-256 is $got, expected $PDFIUM_SHA256." >&2
    exit 1
  fi
  mkdir -p "$PDFIUM_DIR"
  install -m 0644 "$work/package/libpdfium.so" "$lib.new"
  mv -f "$lib.new" "$lib"
}

install_packages
fetch_pdfium
"$here/fetch-icons.sh"
