#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Sorvelin needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  juce-modules-source cmake g++ make ninja-build pkg-config ccache
  libgtest-dev libbenchmark-dev
  libmp3lame-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libjack-jackd2-dev jackd2
  fonts-inter ca-certificates shared-mime-info
  xvfb xauth xdotool x11-utils ffmpeg flac python3
  openbox  # a light window manager: the tests of window stacking run under one too
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# What to run by hand when this account cannot install packages itself.
explain() {
  {
    echo "$1"
    echo "Sorvelin needs these Debian packages: ${missing[*]}"
    echo "Install them as root (for example after 'su -'), then run this script again:"
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
  } >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
  exit 0
fi

command -v sudo >/dev/null 2>&1 || explain "This account is not root and sudo is not installed."

echo "Installing the missing packages through sudo: ${missing[*]}"
# sudo resets the environment, so the setting travels on the command itself.
sudo env DEBIAN_FRONTEND=noninteractive apt-get update \
  || explain "Installing through sudo failed (is this account allowed to use sudo?)."
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
  || explain "Installing through sudo failed."
