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
         "$share/metainfo/$id.metainfo.xml"; do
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
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
grep -q "<release version=\"$(sed -n 's/^project(Ohmvista VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")\"" \
  "$share/metainfo/$id.metainfo.xml" || { echo "metainfo release is not the program's version"; exit 1; }
echo "install ok"
