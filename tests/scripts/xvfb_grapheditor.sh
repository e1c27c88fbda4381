#!/bin/bash
# Runs the graph editor test that uses the X server's own mouse (xdotool)
# under a virtual X server, keeping screenshots of the morphology dialog in
# $TARVEL_TEST_ARTIFACTS/grapheditor.
# Usage: xvfb_grapheditor.sh [...]; TARVEL_BINARY_DIR names the build. Exit 77:
# skipped.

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

binary="${TARVEL_BINARY_DIR:?the build directory}/tests/tst_grapheditorx"
[ -x "$binary" ] || fail "$binary is missing"
artifacts="${TARVEL_TEST_ARTIFACTS:-$PWD/artifacts}/grapheditor"
mkdir -p "$artifacts" || fail "cannot make $artifacts"
rm -f "$artifacts"/*.png

work=$PWD
: "${XDG_CONFIG_HOME:=$work/config}"
export XDG_CONFIG_HOME
export HOME=${HOME:-$work/home}
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION

QT_QPA_PLATFORM=xcb TARVEL_SCREENSHOTS="$artifacts" \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$binary" > "$work/grapheditor.out" 2>&1
rc=$?
cat "$work/grapheditor.out"
[ "$rc" -eq 0 ] || fail "tst_grapheditorx ended with status $rc"
grep -q "^SKIP" "$work/grapheditor.out" && fail "tst_grapheditorx skipped under the X server"

for shot in 1-head 2-head-and-tail 3-tail-dragged; do
    [ -s "$artifacts/$shot.png" ] || fail "no screenshot $artifacts/$shot.png"
done

echo "PASS: a two-region worm was built with the X server's mouse; screenshots in $artifacts"
exit 0
