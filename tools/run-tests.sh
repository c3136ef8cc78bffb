#!/usr/bin/env bash
# Runs the CTest suite of one preset. The services some tests need are started here, for the run only:
# a private D-Bus session with an unlocked gnome-keyring (when those programs exist), whose keyring files live in
# a scratch folder that is removed afterwards, so the user's own keyring is never touched.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
jobs=${CTEST_JOBS:-$(nproc)}

if [[ -z "${FOLVARY_TEST_SESSION:-}" ]] && command -v dbus-run-session >/dev/null &&
   command -v gnome-keyring-daemon >/dev/null; then
    keyring_home=$(mktemp -d)
    trap 'rm -rf "$keyring_home"' EXIT
    export FOLVARY_TEST_SESSION=$keyring_home
    # Not exec: the trap removes the scratch folder once the session has ended.
    dbus-run-session -- bash "$0" "$preset"
    exit $?
fi

if [[ -n "${FOLVARY_TEST_SESSION:-}" ]]; then
    mkdir -p "$FOLVARY_TEST_SESSION/data" "$FOLVARY_TEST_SESSION/runtime"
    chmod 700 "$FOLVARY_TEST_SESSION/runtime"
    # The login keyring is created with this password and left unlocked; an empty password would make the daemon
    # ask through a prompt window, which a test machine does not have.
    if printf 'folvary-tests' | XDG_DATA_HOME="$FOLVARY_TEST_SESSION/data" \
        XDG_RUNTIME_DIR="$FOLVARY_TEST_SESSION/runtime" \
        gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
        # Tells the keyring tests that a keyring must be reachable.
        export FOLVARY_TEST_KEYRING=1
    else
        echo "run-tests: gnome-keyring-daemon did not start; the keyring tests will fail" >&2
    fi
fi

# Sanitizer builds: leaks and races inside system libraries are not ours to report.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

ctest --preset "$preset" -j "$jobs"
