#!/bin/bash
# Runs the main-road test (new library, new pattern, edit, copy, delete)
# under a virtual X server, where it also grabs the pattern dialog and the
# main window from the screen into $TARVEL_TEST_ARTIFACTS/mainroad.
# Usage: xvfb_mainroad.sh [...]; TARVEL_BINARY_DIR names the build. Exit 77:
# skipped.

set -u

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed"
    exit 77
fi

fail() {
    echo "FAIL: $*"
    exit 1
}

binary="${TARVEL_BINARY_DIR:?the build directory}/tests/tst_mainroad"
[ -x "$binary" ] || fail "$binary is missing"
artifacts="${TARVEL_TEST_ARTIFACTS:-$PWD/artifacts}/mainroad"
mkdir -p "$artifacts" || fail "cannot make $artifacts"
rm -f "$artifacts/pattern-dialog.png" "$artifacts/main-window.png"

work=$PWD
: "${XDG_CONFIG_HOME:=$work/config}"
export XDG_CONFIG_HOME
export HOME=${HOME:-$work/home}
# Qt's own file dialogs, which the test answers, not a desktop's.
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION

# The pattern dialog is about 1130 pixels wide at the least.
QT_QPA_PLATFORM=xcb TARVEL_SCREENSHOTS="$artifacts" \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$binary" > "$work/mainroad.out" 2>&1
rc=$?
cat "$work/mainroad.out"
[ "$rc" -eq 0 ] || fail "tst_mainroad ended with status $rc"

for shot in pattern-dialog main-window; do
    [ -s "$artifacts/$shot.png" ] || fail "no screenshot $artifacts/$shot.png"
done

echo "PASS: the main road ran on a real X server; screenshots in $artifacts"
exit 0
