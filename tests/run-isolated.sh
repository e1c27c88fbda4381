#!/bin/sh
# Runs one test in a fresh temporary directory with isolated settings.
# The directory is removed afterwards unless the test failed.
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-test.XXXXXX") || exit 1
chmod 755 "$dir"
mkdir -p "$dir/config" "$dir/home"
export XDG_CONFIG_HOME="$dir/config" HOME="$dir/home" TARVEL_TEST_DIR="$dir"
cd "$dir" || exit 1
"$@"
rc=$?
if [ "$rc" -eq 0 ] || [ "$rc" -eq 77 ]; then
    rm -rf "$dir"
else
    echo "test directory kept: $dir"
fi
exit $rc
