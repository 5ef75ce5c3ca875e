#!/usr/bin/env bash
# Runs each libFuzzer target of a QUAVEL_FUZZ=ON build.
#
#   tools/run-fuzz.sh BUILD_DIR                 the CI check: repeatable, the same on any machine
#   tools/run-fuzz.sh BUILD_DIR --seconds S     a longer search, bounded by time (S per target)
#
# The CI check first replays every stored input of tests/fuzz/regressions/<target>, then runs a
# fixed number of inputs (QUAVEL_FUZZ_RUNS, sized to about a minute per target on a 2-core
# machine under AddressSanitizer) from a fixed seed (QUAVEL_FUZZ_SEED, default 1) on a fresh
# corpus: the seed inputs the target writes (a default and a changed state, made by the real
# processor) and the hand-made seeds of tests/fuzz/corpus/<target>. Its verdict depends on the
# code alone, not on the machine's speed.
#
# The time-bounded search starts from BUILD_DIR/fuzz/<target>/corpus, which keeps what every
# search finds, with a random seed unless QUAVEL_FUZZ_SEED is set; run it before you stop.
#
# Either way, any crashing, hanging or out-of-memory input is copied to
# tests/fuzz/regressions/<target>/, where the unit test
# FuzzRegressions.EveryStoredInputLeavesAHealthyProcessor replays it too, and the script fails.
set -euo pipefail

usage ()
{
    echo "usage: $0 BUILD_DIR [--seconds SECONDS]" >&2
    exit 2
}

[[ $# -eq 1 || ( $# -eq 3 && "$2" == "--seconds" ) ]] || usage

build=$(cd "$1" && pwd)
seconds=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0

# Inputs per target for the CI check: about a minute each on a 2-core machine under ASan.
declare -A runs=([chunk]="${QUAVEL_FUZZ_RUNS:-120000}" [preset]="${QUAVEL_FUZZ_RUNS:-24000}")

for target in chunk preset; do
    exe="$build/tests/fuzz/quavel_fuzz_$target"

    if [[ ! -x "$exe" ]]; then
        echo "missing $exe: configure the build with -DQUAVEL_FUZZ=ON (see tests/fuzz/CMakeLists.txt)" >&2
        exit 2
    fi

    work="$build/fuzz/$target"
    artifacts="$work/artifacts"
    regressions="$root/tests/fuzz/regressions/$target"
    mkdir -p "$work" "$artifacts" "$regressions"
    rm -f "$artifacts"/*

    limits=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/")
    rc=0

    if [[ -z "$seconds" ]]; then
        corpus="$work/ci-corpus"
        rm -rf "$corpus"
        mkdir -p "$corpus"
        QUAVEL_FUZZ_WRITE_SEED="$corpus" "$exe" >/dev/null 2>&1

        shopt -s nullglob
        stored=("$regressions"/*)
        shopt -u nullglob

        echo "fuzzing $target: ${#stored[@]} stored inputs, then ${runs[$target]} runs from seed ${QUAVEL_FUZZ_SEED:-1}"
        : >"$work/log.txt"

        if [[ ${#stored[@]} -gt 0 ]]; then
            "$exe" "${limits[@]}" "${stored[@]}" >>"$work/log.txt" 2>&1 || rc=$?
        fi

        if [[ $rc -eq 0 ]]; then
            "$exe" -seed="${QUAVEL_FUZZ_SEED:-1}" -runs="${runs[$target]}" "${limits[@]}" \
                "$corpus" "$root/tests/fuzz/corpus/$target" >>"$work/log.txt" 2>&1 || rc=$?
        fi
    else
        corpus="$work/corpus"
        mkdir -p "$corpus"
        QUAVEL_FUZZ_WRITE_SEED="$corpus" "$exe" >/dev/null 2>&1

        echo "fuzzing $target for $seconds s"
        "$exe" -seed="${QUAVEL_FUZZ_SEED:-0}" -max_total_time="$seconds" "${limits[@]}" \
            "$corpus" "$root/tests/fuzz/corpus/$target" >"$work/log.txt" 2>&1 || rc=$?
    fi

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
        grep -E "stat::number_of_executed_units|stat::new_units_added|stat::average_exec_per_sec" "$work/log.txt" | sed "s/^/  $target /"
    fi
done

exit $status
