#!/usr/bin/env bash
# Builds every tested variant and runs its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
jobs=$(nproc)
root=$(pwd)

build() {  # build DIR cmake-args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
}
run_tests() {  # run_tests DIR [ctest-args...]
  local dir=$1; shift
  echo "== tests in $dir"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 900 "$@"
}

for cpu in generic popc pext; do
  build "build-test/x64-$cpu" -DTALVERO_EDITION=quorel -DTALVERO_BITS=64 -DTALVERO_CPU=$cpu
  run_tests "build-test/x64-$cpu"
done

# 32-bit builds run the perft smoke test and the black-box dialogues (their option listings differ).
build build-test/w32-popc -DTALVERO_EDITION=quorel -DTALVERO_BITS=32 -DTALVERO_CPU=popc
run_tests build-test/w32-popc

# The standard edition differs only in limits and options: check its dialogues in both word sizes.
build build-test/std-x64 -DTALVERO_EDITION=standard -DTALVERO_BITS=64 -DTALVERO_CPU=popc -DTALVERO_TESTS=ON
run_tests build-test/std-x64 -R "^(uci_|perft_smoke)"
build build-test/std-w32 -DTALVERO_EDITION=standard -DTALVERO_BITS=32 -DTALVERO_CPU=generic
run_tests build-test/std-w32 -R "^(uci_|perft_smoke)"

# Sanitizers catch memory faults and races that a plain build hides.
build build-test/asan -DTALVERO_CPU=generic -DTALVERO_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo
TALVERO_TEST_SCALE=0.1 run_tests build-test/asan
build build-test/tsan -DTALVERO_CPU=generic -DTALVERO_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
TALVERO_TEST_SCALE=0.1 TSAN_OPTIONS="halt_on_error=1" run_tests build-test/tsan -R "[Cc]oncurrency"
