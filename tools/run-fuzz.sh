#!/usr/bin/env bash
# Runs each libFuzzer target of a QUAVEL_FUZZ=ON build for a bounded time.
#
#   tools/run-fuzz.sh BUILD_DIR [SECONDS]     (SECONDS per target, default 60)
#
# Each target first writes its seed inputs (a default and a changed state, made by the real
# processor) into BUILD_DIR/fuzz/<target>/corpus, which also collects what the run finds; the
# hand-made seeds in tests/fuzz/corpus/<target> are read as well. Any crashing, hanging or
# out-of-memory input is copied to tests/fuzz/regressions/<target>/, where the unit test
# FuzzRegressions.EveryStoredInputLeavesAHealthyProcessor replays it, and the script fails.
set -euo pipefail

if [[ $# -lt 1 ]]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi

build=$(cd "$1" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0

for target in chunk preset; do
    exe="$build/tests/fuzz/quavel_fuzz_$target"

    if [[ ! -x "$exe" ]]; then
        echo "missing $exe: configure the build with -DQUAVEL_FUZZ=ON (see tests/fuzz/CMakeLists.txt)" >&2
        exit 2
    fi

    work="$build/fuzz/$target"
    corpus="$work/corpus"
    artifacts="$work/artifacts"
    regressions="$root/tests/fuzz/regressions/$target"
    mkdir -p "$corpus" "$artifacts" "$regressions"
    rm -f "$artifacts"/*

    QUAVEL_FUZZ_WRITE_SEED="$corpus" "$exe" >/dev/null 2>&1

    echo "fuzzing $target for $seconds s"
    rc=0
    # A fixed seed (QUAVEL_FUZZ_SEED, 0 for a random one) keeps a CI run repeatable.
    "$exe" -seed="${QUAVEL_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "$root/tests/fuzz/corpus/$target" >"$work/log.txt" 2>&1 || rc=$?

    shopt -s nullglob
    found=("$artifacts"/*)
    shopt -u nullglob

    if [[ $rc -ne 0 || ${#found[@]} -gt 0 ]]; then
        status=1
        echo "FAILED: $target (exit $rc); log: $work/log.txt" >&2
        tail -n 40 "$work/log.txt" >&2

        for input in "${found[@]}"; do
            cp "$input" "$regressions/"
            echo "stored $regressions/$(basename "$input")" >&2
        done
    else
        grep -E "stat::number_of_executed_units|stat::new_units_added" "$work/log.txt" | sed "s/^/  $target /"
    fi
done

exit $status
