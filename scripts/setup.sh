#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Sorvelin needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  juce-modules-source cmake g++ make ninja-build pkg-config ccache
  libgtest-dev libbenchmark-dev
  libmp3lame-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libjack-jackd2-dev
  fonts-inter ca-certificates
  xvfb xauth xdotool ffmpeg flac
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
