#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (a no-op when they are present).
set -euo pipefail
packages="g++ g++-multilib cmake make libgtest-dev python3 libgaviotatb-dev gaviotatb zlib1g-dev"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing (run as root or install them with apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq $missing >/dev/null
