#!/usr/bin/env bash
# Sets up, builds and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log
cmake --build build -j "$(nproc)"
if [ ! -x build/bin/qzmapper ]; then
  echo "run: everything is built; the program itself does not exist yet."
  exit 0
fi
source scripts/display.sh
start_display
build/bin/qzmapper
status=$?
stop_display
exit $status
