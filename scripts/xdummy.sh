# Sourced by scripts: a headless X server with two monitors (Xorg's dummy driver), for tests
# of full-screen and multi-monitor windows. Xvfb gives GLFW one monitor only.
#   start_xdummy   starts it on a free display number and exports DISPLAY (returns 1 if it
#                  cannot start: not root, or no Xorg); stop_xdummy stops it again.
# Monitors: primary 1280x960 at (0, 0), second 1024x768 at (1280, 0).
_qz_xdummy_pid=""
_qz_xdummy_dir=""
_qz_xdummy_saved_display=""

_qz_xdummy_config() {
    cat <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices"    "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch"      "true"
EndSection
Section "Device"
    Identifier "dummydev"
    Driver     "dummy"
    VideoRam   256000
    Option     "Monitor-DUMMY0" "mon0"
    Option     "Monitor-DUMMY1" "mon1"
EndSection
Section "Monitor"
    Identifier  "mon0"
    HorizSync   5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x960_60" 101.25 1280 1360 1488 1696 960 963 967 996 -hsync +vsync
    Option   "PreferredMode" "1280x960_60"
    Option   "Primary"  "true"
    Option   "Position" "0 0"
EndSection
Section "Monitor"
    Identifier  "mon1"
    HorizSync   5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1024x768_60" 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync
    Option   "PreferredMode" "1024x768_60"
    Option   "Enable"   "true"
    Option   "Position" "1280 0"
EndSection
Section "Screen"
    Identifier   "dummyscreen"
    Device       "dummydev"
    Monitor      "mon0"
    DefaultDepth 24
    SubSection "Display"
        Depth   24
        Virtual 2304 960
    EndSubSection
EndSection
CONF
}

start_xdummy() {
    [ -z "$_qz_xdummy_pid" ] || return 0
    if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/lib/xorg/Xorg ]; then
        echo "xdummy: needs root and Xorg (xserver-xorg-core, xserver-xorg-video-dummy)" >&2
        return 1
    fi
    local n=190
    while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
    _qz_xdummy_dir=$(mktemp -d /tmp/qz-xdummy.XXXXXX)
    _qz_xdummy_config >"$_qz_xdummy_dir/xorg.conf"
    /usr/lib/xorg/Xorg ":${n}" -config "$_qz_xdummy_dir/xorg.conf" -noreset -nolisten tcp \
        -sharevts -novtswitch vt7 -logfile "$_qz_xdummy_dir/Xorg.log" \
        </dev/null >"$_qz_xdummy_dir/Xorg.out" 2>&1 &
    _qz_xdummy_pid=$!
    local tries=0
    until xdpyinfo -display ":${n}" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 600 ] || ! kill -0 "$_qz_xdummy_pid" 2>/dev/null; then
            echo "xdummy: Xorg did not start (see $_qz_xdummy_dir/Xorg.log)" >&2
            stop_xdummy
            return 1
        fi
        sleep 0.05
    done
    _qz_xdummy_saved_display="${DISPLAY:-}"
    export DISPLAY=":${n}"
    export LIBGL_ALWAYS_SOFTWARE=1
}

stop_xdummy() {
    if [ -n "$_qz_xdummy_pid" ]; then
        kill "$_qz_xdummy_pid" 2>/dev/null || true
        wait "$_qz_xdummy_pid" 2>/dev/null || true
        _qz_xdummy_pid=""
        if [ -n "$_qz_xdummy_saved_display" ]; then
            export DISPLAY="$_qz_xdummy_saved_display"
        else
            unset DISPLAY
        fi
    fi
    if [ -n "$_qz_xdummy_dir" ]; then
        rm -rf "$_qz_xdummy_dir"
        _qz_xdummy_dir=""
    fi
}
