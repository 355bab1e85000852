#!/usr/bin/env bash
# Installs everything the project needs to build, run and test, from
# Debian's packages (Debian 12). Runs apt-get as root (through sudo when
# started as another user).
set -euo pipefail
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config ca-certificates clang-format \
    clang libclang-rt-14-dev llvm \
    qt6-base-dev qt6-translations-l10n libgl-dev libvulkan-dev fonts-noto-cjk xvfb xauth \
    libicu-dev zlib1g-dev libcurl4-openssl-dev libpsl-dev publicsuffix libboost-regex-dev \
    libgtest-dev libbenchmark-dev libcpp-httplib-dev openssl \
    desktop-file-utils appstream help2man hyperfine librsvg2-bin gettext locales \
    nodejs python3-html5lib >/dev/null
