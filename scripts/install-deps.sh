#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when some are missing.
set -euo pipefail
pkgs=(g++ cmake ninja-build qt6-base-dev qt6-svg-dev libgl-dev
      firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-common firebird3.0-utils
      firebird3.0-server qtkeychain-qt6-dev iproute2
      libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth poppler-utils fonts-dejavu-core
      appstream qt6-translations-l10n
      libqrencode-dev libxlsxwriter-dev libzip-dev zbar-tools qpdf)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root, or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
