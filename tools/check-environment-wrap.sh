#!/bin/sh
# Checks that every call of the environment and passwd look-ups in a built plug-in goes through
# the strict UTF-8 check of plugin/HostEnvironmentCheck.cpp.
#
# Usage: tools/check-environment-wrap.sh PLUGIN.so   (OBJDUMP may name the tool; default objdump)
# The plug-in is linked with --wrap for these functions, so a call of the C library's own entry
# (through the PLT) may come only from the __wrap_ function of the same name; any other caller
# (a JUCE function, one of the plug-in's) reads raw bytes. Also fails when no wrapper is there.
# Prints each call of a look-up with its caller; exits 1 on a call that bypasses the check.
set -eu

so=${1:?usage: check-environment-wrap.sh PLUGIN.so}
objdump=${OBJDUMP:-objdump}

"$objdump" -d --no-show-raw-insn "$so" | awk '
    /^[0-9a-f]+ <.*>:$/ { caller = $2; sub(/^</, "", caller); sub(/>:$/, "", caller); next }
    /(call|jmp)[a-z]*[ \t].*<(getenv|secure_getenv|getpwuid|getpwnam|getpwuid_r|getpwnam_r)@plt>/ {
        callee = $NF; sub(/^</, "", callee); sub(/@plt>$/, "", callee)
        printf "%s -> %s\n", caller, callee
        if (caller == "__wrap_" callee) wrapped[callee] = 1; else bypass++
    }
    END {
        if (!("getenv" in wrapped) || !("getpwuid" in wrapped)) { print "the wrappers of getenv and getpwuid are missing"; exit 1 }
        if (bypass > 0) { printf "%d call(s) bypass the check\n", bypass; exit 1 }
    }
'
