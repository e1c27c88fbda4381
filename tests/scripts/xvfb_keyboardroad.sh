#!/bin/bash
# Runs the keyboard-only pattern test (the X server's own keys, through
# xdotool) under a virtual X server, where the window focus is real.
# Usage: xvfb_keyboardroad.sh [...]; TARVEL_BINARY_DIR names the build. Exit
# 77: skipped.

set -u

for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

fail() {
    echo "FAIL: $*"
    exit 1
}

binary="${TARVEL_BINARY_DIR:?the build directory}/tests/tst_keyboardroadx"
[ -x "$binary" ] || fail "$binary is missing"

work=$PWD
: "${XDG_CONFIG_HOME:=$work/config}"
export XDG_CONFIG_HOME
export HOME=${HOME:-$work/home}
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION

# The pattern dialog is about 1130 pixels wide at the least.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "$binary" > "$work/keyboardroad.out" 2>&1
rc=$?
cat "$work/keyboardroad.out"
[ "$rc" -eq 0 ] || fail "tst_keyboardroadx ended with status $rc"
grep -q "^SKIP" "$work/keyboardroad.out" && fail "tst_keyboardroadx skipped under the X server"

echo "PASS: a pattern was made and saved with the X server's keyboard alone"
exit 0
