#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks what apt needs to install it
# on a clean machine. Argument: build folder.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/ohmvista_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6printsupport6 libqt6svg6 libfbclient2 firebird3.0-server-core fonts-dejavu-core libqt6keychain1; do
  grep -q "\b$p\b" <<<"$depends" || { echo "Depends lacks $p: $depends"; exit 1; }
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/ohmvista ./usr/share/applications/de.morlex.ohmvista.desktop \
         ./usr/share/icons/hicolor/scalable/apps/de.morlex.ohmvista.svg \
         ./usr/share/metainfo/de.morlex.ohmvista.metainfo.xml ./usr/share/ohmvista/hilfe/index.html \
         ./usr/share/man/man1/ohmvista.1.gz ./usr/share/doc/ohmvista/copyright \
         ./usr/share/doc/ohmvista/changelog.Debian.gz; do
  grep -qxF "$f" <<<"$files" || { echo "package lacks $f"; exit 1; }
done
# Debian's package checker, where it is installed: no error, and none of the warnings about
# the package's documentation and description
if command -v lintian >/dev/null; then
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
  if grep -E '^E: |^W: [^ ]+ (no-manual-page|extended-description-line-too-long|no-copyright-file|no-changelog)' <<<"$report"; then
    echo "lintian finds errors or warnings"
    exit 1
  fi
fi
echo "package ok: $(basename "$deb")"
