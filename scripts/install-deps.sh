#!/usr/bin/env bash
# Installs the Debian packages Plovex builds and tests with. Installs nothing when all are present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config lld
  qt6-base-dev libgl-dev
  libasound2-dev
  libgnutls28-dev ca-certificates
  openssl
  libgtest-dev libgmock-dev
  libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  dbus playerctl
  desktop-file-utils xdg-utils appstream
  dpkg-dev file man-db
  g++-multilib
  libxcb1-dev
  lame sox mpg123
  libflac-dev libvorbis-dev libopusfile-dev
  flac vorbis-tools opus-tools
  python3-mutagen id3v2
  fonts-droid-fallback
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
