#!/usr/bin/env bash
# Builds the default variant (Quorel edition, 64-bit, best processor variant of this machine) and runs it.
# The engine is optimised with a profile: an instrumented build searches the bench positions once,
# then the final build uses the counts. Nothing is redone while the sources stay unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
profile=$(pwd)/build/pgo-profile
cmake -S . -B build/pgo-generate -DCMAKE_BUILD_TYPE=Release -DTALVERO_TESTS=OFF \
  -DTALVERO_PGO=generate -DTALVERO_PGO_DIR="$profile" >/dev/null
cmake --build build/pgo-generate -j "$(nproc)" --target talvero >/dev/null
if [ ! "$profile/complete" -nt build/pgo-generate/talvero ]; then
  rm -rf "$profile"
  build/pgo-generate/talvero bench 16 1 10 >/dev/null 2>&1
  touch "$profile/complete"
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTALVERO_PGO=use -DTALVERO_PGO_DIR="$profile" >/dev/null
cmake --build build -j "$(nproc)" --target talvero talvero-perft
exec build/talvero "$@"
