#!/bin/bash
# Starts the real program on a library under a virtual X server, leaves it
# through its own Exit shortcut and checks the library it remembered.
# Usage: xvfb_smoke.sh PATH_TO_tarvel [...]; run in an empty directory with
# XDG_CONFIG_HOME pointing into it. Exit 77: skipped.

set -u

tarvel=${1:?path of the tarvel program}
work=$PWD
: "${XDG_CONFIG_HOME:=$work/config}"
export XDG_CONFIG_HOME
export HOME=${HOME:-$work/home}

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

# A new library made by the program's own script, so every tab can read it.
statements="${TARVEL_BINARY_DIR:-}/src/resources/generated/newDbStatements"
[ -f "$statements" ] || fail "the new-library script $statements is missing"
library="$work/smoke.trd"
if command -v sqlite3 >/dev/null 2>&1; then
    sqlite3 "$library" < "$statements" || fail "sqlite3 could not make $library"
elif command -v python3 >/dev/null 2>&1; then
    python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.executescript(open(sys.argv[2]).read()); c.commit()' \
        "$library" "$statements" || fail "python3 could not make $library"
else
    fail "neither sqlite3 nor python3 is there to make a library"
fi

settings="$XDG_CONFIG_HOME/Kestrin Lab/Tarvel.conf"
rm -f "$settings"

# Runs inside the virtual display: start, find the window, press Alt+F4
# (the Exit shortcut) in it, and wait for the program to end on its own.
session='
    tarvel=$1 library=$2
    export QT_QPA_PLATFORM=xcb
    "$tarvel" "$library" > "$3/tarvel.out" 2>&1 &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^smoke\.trd - Tarvel\$" | head -n 1)
    if [ -z "$window" ]; then
        echo "no window titled \"smoke.trd - Tarvel\" appeared"
        kill "$pid" 2>/dev/null
        wait "$pid"
        exit 3
    fi
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not end after Alt+F4"
        kill "$pid"
        wait "$pid"
        exit 4
    fi
    wait "$pid"
    rc=$?
    [ "$rc" -eq 0 ] || { echo "the program ended with status $rc"; exit 5; }
'
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$session" session "$tarvel" "$library" "$work"
rc=$?
if [ "$rc" -ne 0 ]; then
    cat "$work/tarvel.out" 2>/dev/null
    fail "the session ended with status $rc"
fi

[ -f "$settings" ] || fail "no settings were written to $settings"
remembered=$(awk -F= '
    /^\[/ { section = $0; next }
    section == "[DB]" && $1 == "lastFile" { sub(/^[^=]*=/, ""); print; exit }
' "$settings")
[ "$remembered" = "$library" ] || {
    cat "$settings"
    fail "[DB] lastFile is \"$remembered\", expected \"$library\""
}
grep -qx 'maximized=false' "$settings" || fail "[LibraryWindow] maximized=false was not written"

echo "PASS: the program opened $library, left through Alt+F4 and remembered it"
exit 0
