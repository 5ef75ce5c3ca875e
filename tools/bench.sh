#!/bin/sh
# Times Quavel at each Oversampling setting against a peer graphic equaliser, side by side.
#
# Usage: tools/bench.sh [QUAVEL.so] [quavel-host bench options...]
#   QUAVEL.so  the built plug-in; default: the first Quavel.so found under ./build
#   options    passed to every run, after the defaults --rate 48000 --block 256 --seconds 10 --repeat 3,
#              e.g. tools/bench.sh build/Quavel_artefacts/Release/VST/Quavel.so --seconds 5
# The quavel-host tool is taken from $QUAVEL_HOST, else from PATH, else the first one found under ./build.
# For each setting the peer and Quavel run one after the other, so drift in machine load hits both.
# Prints: setting, Quavel realtime factor, peer realtime factor, ratio Quavel/peer (above 1: Quavel is cheaper).
#
# Before that, the editor of each (quavel-host editor-bench, under X11: $DISPLAY, else a private
# xvfb-run): the first open in a process, a later open (median of three), each as the time until
# the window shows the editor's first pixels, and the process's CPU time per second with the editor
# open and idle for 5 s, beside the targets. A plug-in without an editor reads "n/a".
# BENCH_PARTS="editor audio" (the default) chooses the parts, e.g. BENCH_PARTS=editor tools/bench.sh.
#
# Every run loads the plug-ins in a data folder of its own with notifications off (quavel-host
# bench and editor-bench make one), so a user's Init preset or settings change nothing measured,
# and, as root, in a private network namespace with only loopback up (tools/private-network.sh),
# so that no run reaches the network.
set -eu

. "$(dirname "$0")/private-network.sh"

peer=/usr/lib/vst/lsp-plugins/graph-equalizer-x16-stereo.so

# Peer settings: five of the sixteen band gains (g_2, g_5, g_8, g_11, g_14, spread over the range) moved
# to +6, -6, +6, -6, +6 dB, so the equaliser is filtering rather than sitting flat. The indices are looked
# up by name below. The gain control maps 0..1 linearly onto -36..+36 dB (0.25 reads "-18.00 dB",
# 0.75 "18.00 dB"), so +6 dB is 0.5 + 6/72 = 0.583333 and -6 dB is 0.416667; both read back as
# "6.00 dB" and "-6.00 dB" in the set lines printed below.
peer_bands="g_2=0.583333 g_5=0.416667 g_8=0.583333 g_11=0.416667 g_14=0.583333"

# Quavel's Oversampling is host parameter 11: five choices at these normalised values.
oversampling_index=11
oversampling_settings="OFF=0 2X=0.25 4X=0.5 8X=0.75 16X=1"

if [ ! -f "$peer" ]; then
    echo "bench.sh: no peer at $peer (apt-get install lsp-plugins-vst)" >&2
    exit 1
fi

quavel=""
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    quavel=$1
    shift
fi
if [ -z "$quavel" ]; then
    quavel=$(find build -name Quavel.so -type f 2>/dev/null | head -n 1)
fi
if [ -z "$quavel" ] || [ ! -f "$quavel" ]; then
    echo "bench.sh: no Quavel.so (pass its path as the first argument)" >&2
    exit 1
fi

host=${QUAVEL_HOST:-$(command -v quavel-host || find build -name quavel-host -type f -perm -u+x 2>/dev/null | head -n 1)}
if [ -z "$host" ]; then
    echo "bench.sh: no quavel-host (build it, or set QUAVEL_HOST)" >&2
    exit 1
fi

defaults="--rate 48000 --block 256 --seconds 10 --repeat 3"

private_network_check "the benchmarks" >&2

# quavel-host in the private network namespace, when there is one.
host_run() {
    in_private_network "$host" "$@"
}

peer_sets=""
for band in $peer_bands; do
    name=${band%%=*}
    index=$(host_run info "$peer" 2>/dev/null | awk -F '\t' -v n="$name" '$1 == "param" && $3 == n { print $2 }')
    if [ -z "$index" ]; then
        echo "bench.sh: the peer has no parameter $name" >&2
        exit 1
    fi
    peer_sets="$peer_sets --set $index=${band#*=}"
done

realtime_factor() {
    sed -n 's/.*realtime_factor=\([0-9.]*\).*/\1/p' "$1"
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT

run() {
    if ! host_run bench "$@" > "$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
}

parts=${BENCH_PARTS:-editor audio}

echo "peer:   $peer"
echo "quavel: $quavel"

# Prints NAME's value from an editor-bench log, or n/a.
editor_figure() {
    value=$(sed -n "s/.*$2=\([-0-9.]*\).*/\1/p" "$1" | head -n 1)
    echo "${value:-n/a}"
}

editor_bench() {
    # A display reached over TCP (HOST:N) is out of reach from the private network namespace.
    case "${DISPLAY:-}" in
        :* | unix:*) display=given ;;
        "") display=own ;;
        *) if [ "$private_network" = yes ]; then display=own; else display=given; fi ;;
    esac

    if [ "$display" = given ]; then
        host_run editor-bench "$1" --idle-seconds 5 --reopens 3 > "$2" 2>&1 || true
    else
        in_private_network xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" "$host" editor-bench "$1" --idle-seconds 5 --reopens 3 > "$2" 2>&1 || true
    fi
}

report_missing() {
    if ! grep -q idle_cpu_percent "$1"; then
        echo "bench.sh: no editor figures for the $2: $(grep -v '^effect_name' "$1" | tail -n 1)" >&2
    fi
}

# Whether both figures are numbers and the awk condition on q (Quavel) and p (peer) holds.
verdict() {
    awk -v q="$1" -v p="$2" "BEGIN { if (q == \"n/a\" || p == \"n/a\") print \"n/a\"; else if ($3) print \"met\"; else print \"missed\" }"
}

if [ "${parts#*editor}" != "$parts" ]; then
    peer_log=$(mktemp)
    quavel_log=$(mktemp)
    editor_bench "$peer" "$peer_log"
    editor_bench "$quavel" "$quavel_log"
    report_missing "$peer_log" peer
    report_missing "$quavel_log" quavel

    q_first=$(editor_figure "$quavel_log" first_paint_ms)
    p_first=$(editor_figure "$peer_log" first_paint_ms)
    q_later=$(editor_figure "$quavel_log" later_paint_ms)
    p_later=$(editor_figure "$peer_log" later_paint_ms)
    q_idle=$(editor_figure "$quavel_log" idle_cpu_percent)
    p_idle=$(editor_figure "$peer_log" idle_cpu_percent)
    rm -f "$peer_log" "$quavel_log"

    echo
    printf '%-34s %10s %10s  %-34s %s\n' editor quavel peer target verdict
    printf '%-34s %10s %10s  %-34s %s\n' "first open in a process (ms)" "$q_first" "$p_first" "-" "-"
    printf '%-34s %10s %10s  %-34s %s\n' "later open (ms, median of 3)" "$q_later" "$p_later" "quavel <= peer's later open" \
        "$(verdict "$q_later" "$p_later" "q <= p")"
    printf '%-34s %10s %10s  %-34s %s\n' "idle CPU (% of one core, 5 s)" "$q_idle" "$p_idle" "quavel <= 2 and <= peer" \
        "$(verdict "$q_idle" "$p_idle" "q <= 2 && q <= p")"
fi

if [ "${parts#*audio}" = "$parts" ]; then
    exit 0
fi

echo
# shellcheck disable=SC2086 # options are word lists on purpose
host_run bench "$peer" --seconds 0.1 $peer_sets 2>/dev/null | grep '^set ' | sed 's/^/peer /'
host_run bench "$quavel" --seconds 0.1 --set $oversampling_index=0 2>/dev/null | grep '^set ' | sed 's/^/quavel /'
echo "runs: $defaults $*"
echo

printf '%-8s %14s %14s %12s\n' setting quavel_rtf peer_rtf quavel/peer
for setting in $oversampling_settings; do
    label=${setting%%=*}
    value=${setting#*=}

    # shellcheck disable=SC2086
    run "$peer" $defaults $peer_sets "$@"
    peer_rtf=$(realtime_factor "$log")

    # shellcheck disable=SC2086
    run "$quavel" $defaults --set "$oversampling_index=$value" "$@"
    quavel_rtf=$(realtime_factor "$log")

    printf '%-8s %14s %14s %12s\n' "$label" "$quavel_rtf" "$peer_rtf" \
        "$(awk -v q="$quavel_rtf" -v p="$peer_rtf" 'BEGIN { if (p > 0) printf "%.3f", q / p; else print "n/a" }')"
done
