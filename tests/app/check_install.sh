#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs from it.
# Arguments: build folder, source folder.
set -euo pipefail
build=$1
src=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
share=$prefix/usr/share
id=de.morlex.ohmvista
for f in "$prefix/usr/bin/ohmvista" "$share/ohmvista/hilfe/index.html" "$share/ohmvista/hilfe/hilfe.css" \
         "$share/applications/$id.desktop" "$share/icons/hicolor/scalable/apps/$id.svg" \
         "$share/metainfo/$id.metainfo.xml" "$share/man/man1/ohmvista.1.gz" \
         "$share/doc/ohmvista/copyright" "$share/doc/ohmvista/changelog.Debian.gz"; do
  [ -f "$f" ] || { echo "missing: ${f#$prefix}"; exit 1; }
done
[ -x "$prefix/usr/bin/ohmvista" ] || { echo "program not executable"; exit 1; }
if [ -f "$src/resources/ohmvista.rav" ]; then
  [ -f "$share/ohmvista/ohmvista.rav" ] || { echo "missing: /usr/share/ohmvista/ohmvista.rav"; exit 1; }
fi
desktop=$share/applications/$id.desktop
for line in 'Type=Application' 'Exec=ohmvista' "Icon=$id" 'Categories=Office;' 'Name[de]=Ohmvista' \
            'Comment[de]=Wiederholungsprüfungen elektrischer Geräte erfassen und Prüfprotokolle erstellen'; do
  grep -qxF "$line" "$desktop" || { echo "desktop entry lacks: $line"; exit 1; }
done
# what Debian's own tools say of the entry and the AppStream file
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
# the manual page reads without warnings and names every option the README shows
man=$share/man/man1/ohmvista.1.gz
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || { echo "manual page: $warnings"; exit 1; }
fi
page=$(zcat "$man")
for option in $(grep -E '^ +([A-Z_]+=[^ ]+ )*ohmvista ' "$src/README.md" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$page" || { echo "manual page lacks $option"; exit 1; }
done
grep -q 'ISC_PASSWORD' <<<"$page" || { echo "manual page lacks ISC_PASSWORD"; exit 1; }
# the package's version is the program's with a Debian revision
version=$(sed -n 's/^project(Ohmvista VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
zcat "$share/doc/ohmvista/changelog.Debian.gz" | sed -n 1p | grep -qF "ohmvista ($version-" \
  || { echo "changelog.Debian does not start with the program's version"; exit 1; }
grep -q "<release version=\"$(sed -n 's/^project(Ohmvista VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")\"" \
  "$share/metainfo/$id.metainfo.xml" || { echo "metainfo release is not the program's version"; exit 1; }
echo "install ok"
