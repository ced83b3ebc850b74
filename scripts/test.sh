#!/usr/bin/env bash
# Sets up, builds and runs every test. GL tests run under Xvfb (Mesa's software
# OpenGL) when there is no display; under CI a sanitizer build runs the CPU tests too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/deps.sh

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

status=0
# Under CI the sources must match the committed .clang-format (scripts/format.sh formats them).
if [ "${CI:-}" = "true" ]; then
  bash scripts/format.sh --check || status=1
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_WERROR=$werror >build.configure.log
cmake --build build -j "$jobs"

# shellcheck source=scripts/display.sh
source scripts/display.sh
start_display

ctest --test-dir build --output-on-failure -j "$jobs" || status=$?

# Multi-monitor tests again on a two-monitor display (Xorg's dummy driver; needs root).
# shellcheck source=scripts/xdummy.sh
source scripts/xdummy.sh
if start_xdummy; then
  ctest --test-dir build --output-on-failure -j "$jobs" -L monitors --no-tests=error || status=$?
  stop_xdummy
else
  echo "test: no two-monitor display; the multi-monitor tests ran on one monitor (skipped)"
fi

if [ "${CI:-}" = "true" ] || [ "${QZ_SANITIZE_TESTS:-}" = "1" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_BUILD_BENCH=OFF -DQZ_WERROR=$werror >build-asan.configure.log
  cmake --build build-asan -j "$jobs"
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L cpu || status=$?
fi

stop_display
exit $status
