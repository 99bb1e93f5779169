#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when some are missing.
set -euo pipefail
pkgs=(g++ cmake ninja-build qt6-base-dev qt6-svg-dev libgl-dev
      firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-common firebird3.0-utils
      firebird3.0-server qtkeychain-qt6-dev iproute2
      libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth poppler-utils fonts-dejavu-core
      appstream desktop-file-utils lintian qt6-translations-l10n
      libqrencode-dev libxlsxwriter-dev libzip-dev zbar-tools qpdf
      ccache locales)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The tests run in the German locale the users have.
german_locale() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
if [ ${#missing[@]} -eq 0 ] && german_locale; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -gt 0 ] && echo "Missing packages: ${missing[*]}" >&2
  german_locale || echo "The locale de_DE.UTF-8 is not generated (locale-gen)" >&2
  echo "Run this script as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! german_locale; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
