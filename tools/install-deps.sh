#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need,
# only when one is missing (runs unattended, as root or through sudo).
# bzip2 and xz-utils are for the sample benchmark's compression workload;
# minimal Debian installations lack both. iw and iputils-ping are the commands
# the harness's wireless check runs. libsystemd-dev gives the bus library the
# programs hear suspend notices through; dbus-daemon runs the private message
# bus that tests send those notices on.
# libxcb1-dev: the screen size and composition queries talk xcb.
set -euo pipefail
packages=(cmake g++ make pkg-config libwxgtk3.2-dev libxml2-dev libxml2-utils libcrypto++-dev
          googletest libgtest-dev libbenchmark-dev libx11-dev libxcb1-dev xvfb xauth bzip2 xz-utils
          iw iputils-ping iproute2 libsystemd-dev dbus-daemon)
# The second compiler with its sanitizer and libFuzzer run-times, and the
# symboliser for their reports (tools/run-fuzz.sh); xdotool answers the
# programs' message boxes in the tests that start them; openbox is the window
# manager that the window tests start on their private X server.
packages+=(clang libclang-rt-14-dev llvm xdotool openbox)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
