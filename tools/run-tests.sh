#!/usr/bin/env bash
# Builds everything and runs the whole test suite through CTest.
set -uo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh || exit 1

# The house layout (.clang-format) is part of the build's checks.
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror; then
    echo "clang-format: the files above differ from .clang-format"
    echo "0 passed, 1 failed"
    exit 1
fi
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAVEL_BUILD_TESTS=ON || exit 1
cmake --build build/tests || exit 1

# The suite runs in a private network namespace with only loopback up, so no test can reach
# any other address. That needs root; without it the suite runs on the normal network.
. tools/private-network.sh
private_network_check "the tests"

log=$(mktemp)
# One virtual X display (24-bit, with GLX) for the tests that need one: the GUI tests, the clipboard.
in_private_network xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
    ctest --test-dir build/tests --output-on-failure -j "$(nproc)" --timeout 600 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")
rm -f "$log"

if [ -n "$summary" ]; then
    echo "$((total - failed)) passed, $failed failed"
else
    echo "0 passed, 1 failed"
    status=1
fi
exit "$status"
