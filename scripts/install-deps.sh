#!/usr/bin/env bash
# Installs every Debian package that building, testing and running need, only when missing.
set -euo pipefail

PKGS=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang clang-format libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev libqt6opengl6-dev libgl-dev
  qt6-qpa-plugins
  qt6-translations-l10n # Qt's own texts (OK/Cancel, edit menus, calendar) in Chinese
  # libraries
  libicu-dev libssl-dev zlib1g-dev libxlsxwriter-dev libbenchmark-dev sqlite3
  libfreexl-dev libzip-dev # the workbook reader: .xls through FreeXL, .xlsx through libzip
  libxss-dev # the screen lock: idle time of the X session
  # fonts and display
  fonts-noto-cjk xvfb xauth x11-utils imagemagick xdotool # xdotool: trying the windows by hand under Xvfb
  # test peers
  python3 python3-aiosmtpd python3-gammu openssl
  python3-openpyxl python3-xlsxwriter python3-xlwt # independent writers of the workbook fixtures
  icu-devtools # uconv: an independent pinyin reading of goods names
  python3-lxml # reads the GB2312 settings xml back (expat refuses multi-byte encodings)
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
