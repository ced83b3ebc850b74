# Sourced by the scripts: gives GL programs a display. Uses the one in $DISPLAY when it
# answers, otherwise starts Xvfb on a free display number and stops it afterwards.
_qz_display_pid=""

start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n=91
  while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
  Xvfb ":${n}" -screen 0 1920x1200x24 -nolisten tcp >/tmp/qz-xvfb-${n}.log 2>&1 &
  _qz_display_pid=$!
  export DISPLAY=":${n}"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then echo "Xvfb did not start" >&2; return 1; fi
    sleep 0.05
  done
  export LIBGL_ALWAYS_SOFTWARE=1
}

stop_display() {
  if [ -n "$_qz_display_pid" ]; then
    kill "$_qz_display_pid" 2>/dev/null || true
    wait "$_qz_display_pid" 2>/dev/null || true
    _qz_display_pid=""
  fi
}
