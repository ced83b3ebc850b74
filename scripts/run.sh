#!/usr/bin/env bash
# Sets up, builds and runs the program. When no PipeWire daemon is reachable, starts a private
# one for this run (in its own runtime folder) and prints the command that feeds the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log
# The program and the sender tool only; scripts/test.sh builds the rest.
cmake --build build -j "$(nproc)" --target qzmapper qz_spout_sender

daemon=""
runtime=""
stop_daemon() {
  if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi
  if [ -n "$runtime" ]; then rm -rf "$runtime"; fi
}
trap stop_daemon EXIT
if ! pw-cli info 0 >/dev/null 2>&1; then
  runtime=$(mktemp -d /tmp/qz-pipewire-XXXXXX)
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
  unset PIPEWIRE_REMOTE
  pipewire >"$runtime/pipewire.log" 2>&1 &
  daemon=$!
  for _ in $(seq 1 600); do
    pw-cli info 0 >/dev/null 2>&1 && break
    sleep 0.1
  done
  echo "run: started a private PipeWire daemon in $runtime"
fi
name=$(sed -n 's:.*<NAME>\(.*\)</NAME>.*:\1:p' bin/data/settings/spout_settings.xml 2>/dev/null | head -n 1)
echo "run: feed the program with (in another shell):"
echo "  XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-} build/tools/qz_spout_sender --name '${name:-qz test pattern}'"
echo "  or: XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-} gst-launch-1.0 videotestsrc is-live=true ! video/x-raw,format=BGRx,width=1920,height=1080,framerate=60/1 ! pipewiresink mode=provide stream-properties='p,node.name=\"${name:-NAME}\"'"

source scripts/display.sh
start_display
status=0
build/bin/qzmapper || status=$?
stop_display
exit $status
