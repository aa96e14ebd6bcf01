#!/usr/bin/env bash
# Builds the default variant (Quorel edition, 64-bit, best processor variant of this machine) and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target talvero talvero-perft
exec build/talvero "$@"
