#!/usr/bin/env bash
# The whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded
# checks under ThreadSanitizer. Any sanitizer report fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh || exit 1
status=0

# Every suite runs in a private network namespace with only loopback up, as tools/run-tests.sh
# runs the tests (needs root; without it they run on the normal network).
. tools/private-network.sh
private_network_check "the sanitizer suites"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Reports inside Xlib, Mesa and fontconfig only, each with its reason in the file.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp"
export QUAVEL_STRESS_QUICK=1

configure ()
{
    local dir=$1 sanitizer=$2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DQUAVEL_SANITIZE="$sanitizer" -DQUAVEL_BUILD_TESTS=ON "${@:3}"
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test, then the fuzzers"
configure build/asan address -DQUAVEL_FUZZ=ON && cmake --build build/asan || exit 1
# The tests that draw through OpenGL load Mesa's driver, which Xlib unloads again before the
# leak check can name what it allocated: they run with every check but the leak check.
openGlTests='OpenGl|EachToggleIsWrittenUnderItsKey|stress\.editor-opengl'
in_private_network xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
    ctest --test-dir build/asan --output-on-failure -j "$(nproc)" --timeout 900 -E "$openGlTests" || status=1
ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" in_private_network xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
    ctest --test-dir build/asan --output-on-failure -j "$(nproc)" --timeout 900 -R "$openGlTests" || status=1
# The repeatable fuzz step: stored inputs, then a fixed number of runs from a fixed seed.
in_private_network tools/run-fuzz.sh build/asan || status=1

# The threaded checks: every stress check (the editor's included), the image store's passes
# (SharedDataThread), the news download against the loopback server (NewsDownload,
# NewsConcurrency), the closes during a stalled download and an unanswered name look-up
# (NewsShutdown), the latency notices of instances prepared on threads of their own
# (LatencyNotice), the editor's refresh against host automation (EditorHost) and the host's
# calls against blocks held in its callbacks or running on other threads (HostCallOrder), new
# layouts under blocks longer than the prepared size among them (HostLifecycle), and a latency
# told on the host's thread before the first block while JUCE's message thread tells it again
# (OfflineHostOrder). The editor
# closed with a box open (EditorBoxClose) types into the editor through XTest, which loses keys
# under ThreadSanitizer on a loaded machine; it runs in the Release and AddressSanitizer suites.
# The OpenGL check is left out here: JUCE 7.0.5's host-driven event loop re-assigns the message
# thread's id on every editor idle call, unsynchronised, while the OpenGL render thread reads it
# to take the message-manager lock. That race is inside the toolkit's client code; the check runs
# in the Release and AddressSanitizer suites.
threadedTests='stress\.|Thread|Concurr|NewsDownload|NewsShutdown|LatencyNotice|EditorHost\.|HostCallOrder\.|HostLifecycle\.|OfflineHostOrder\.'
echo "== ThreadSanitizer: the threaded checks"
configure build/tsan thread && cmake --build build/tsan || exit 1
in_private_network xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" --timeout 900 \
    -R "$threadedTests" -E "stress\.editor-opengl" || status=1

exit "$status"
