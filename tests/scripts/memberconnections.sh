#!/bin/bash
# The program's own sources connect through member pointers and functors, so
# that a signal or slot that does not exist fails to compile; a connection or
# queued call named by string would only fail when it is run.
# Usage: memberconnections.sh [...]; the sources are found beside this script.

set -u

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src" && pwd) || exit 1
found=$(grep -rnE --include='*.cpp' --include='*.h' \
    '\b(SIGNAL|SLOT|METHOD)\(|invokeMethod\([^,]+, *"' "$src")
if [ -n "$found" ]; then
    echo "FAIL: named by string under src/ (use a member pointer, QOverload or a functor):"
    echo "$found"
    exit 1
fi
echo "PASS: no string connections under $src"
