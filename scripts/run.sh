#!/usr/bin/env bash
# Sets up, builds and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log
# The program and the sender tool only; scripts/test.sh builds the rest.
cmake --build build -j "$(nproc)" --target qzmapper qz_spout_sender
source scripts/display.sh
start_display
status=0
build/bin/qzmapper || status=$?
stop_display
exit $status
