#!/usr/bin/env bash
# Fetches the pinned Material Design Icons package and keeps its glyph module (mdi.js) in .deps/mdi/, after checking
# the package against its pinned SHA-256. The build maps our icon keys onto it (src/ui/themes/icon_glyphs.txt).
# MDI_PACKAGE_FILE names a package file to check and use instead of fetching one; MDI_DIR another target folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

MDI_PACKAGE="@mdi/js@7.4.47"
MDI_SHA256="83c7da0af018050b208e61629bbfb549bfad2eed57482e0923eff2eeaeb12d93"
MDI_DIR=${MDI_DIR:-"$top/.deps/mdi"}

sha256_of() { sha256sum "$1" | cut -d' ' -f1; }

if [ -z "${MDI_PACKAGE_FILE:-}" ] && [ -f "$MDI_DIR/mdi.js" ] && [ -f "$MDI_DIR/package.tgz" ] &&
   [ "$(sha256_of "$MDI_DIR/package.tgz")" = "$MDI_SHA256" ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${MDI_PACKAGE_FILE:-}" ]; then
  cp "$MDI_PACKAGE_FILE" "$work/package.tgz"
else
  echo "setup: fetching the icon glyphs ($MDI_PACKAGE)"
  (cd "$work" && npm pack --silent "$MDI_PACKAGE" >/dev/null && mv -- *.tgz package.tgz)
fi
got=$(sha256_of "$work/package.tgz")
if [ "$got" != "$MDI_SHA256" ]; then
  echo "setup: refusing the icon package $MDI_PACKAGE: its SHA-256 is $got, expected $MDI_SHA256." >&2
  exit 1
fi
tar -xzf "$work/package.tgz" -C "$work" package/mdi.js package/LICENSE
mkdir -p "$MDI_DIR"
install -m 0644 "$work/package/LICENSE" "$MDI_DIR/LICENSE"
install -m 0644 "$work/package/mdi.js" "$MDI_DIR/mdi.js.new"
install -m 0644 "$work/package.tgz" "$MDI_DIR/package.tgz"
mv -f "$MDI_DIR/mdi.js.new" "$MDI_DIR/mdi.js"
