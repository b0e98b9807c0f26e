#!/usr/bin/env bash
# Installs what the toolkit needs to build and test on Debian 12. Does nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev qt6-translations-l10n
  libgtest-dev
  libsqlite3-dev libsdl2-dev
  libcli11-dev nlohmann-json3-dev
  libboost-dev libssl-dev openssl curl
  clang clang-format libclang-rt-14-dev
  xvfb xauth
  help2man go-md2man man-db dpkg-dev lintian
  locales
  ser2net
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The system's error texts shown to the operator come from the C library in
# Brazilian Portuguese, which needs the pt_BR.UTF-8 locale generated.
if ! locale -a 2>/dev/null | grep -qix 'pt_BR\.utf8'; then
  echo "Generating the pt_BR.UTF-8 locale"
  $sudo_cmd sed -i 's/^# *\(pt_BR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR\.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  $sudo_cmd locale-gen >/dev/null
fi
