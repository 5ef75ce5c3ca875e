#!/bin/sh
# Checks that no weak symbol of the plug-in's code holds wide-vector (VEX-encoded: AVX, AVX2, FMA) code.
#
# Usage: tools/check-wide-code.sh LIBRARY.a|OBJECT...   (OBJDUMP and NM may name the tools; default
# objdump, nm). The static libraries that the plug-in links are what to give: the plug-in exports
# only its entry points, so in the built .so every weak symbol has already become a local one.
# The wide kernels run only after the processor reported AVX2 and FMA. A weak symbol (an inline
# function or template instantiation) is merged across files by the linker, so one copy built for
# AVX2 would serve callers on the baseline path too and crash an older processor.
# Prints each function with wide code and its symbol type; exits 1 if any of them is weak.
set -eu

[ "$#" -gt 0 ] || { echo "usage: check-wide-code.sh LIBRARY.a..." >&2; exit 2; }
objdump=${OBJDUMP:-objdump}
nm=${NM:-nm}

wide=$(mktemp)
trap 'rm -f "$wide"' EXIT

# Function headers read "ADDRESS <NAME>:"; instruction lines "ADDRESS:<tab>MNEMONIC OPERANDS".
"$objdump" -d --no-show-raw-insn "$@" | awk -F '\t' '
    /^[0-9a-f]+ <.*>:$/ { name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name); next }
    NF >= 2 && name != "" && $2 ~ /^v[a-z0-9]+( |$)/ && !(name in seen) { seen[name] = 1; print name }
' > "$wide"

"$nm" --defined-only "$@" | awk -v list="$wide" '
    BEGIN { while ((getline line < list) > 0) wide[line] = 1 }
    ($3 in wide) { printf "%s %s\n", $2, $3; if ($2 ~ /^[WwVvui]$/) weak++ }
    END { if (weak > 0) { printf "%d weak symbol(s) hold wide-vector code\n", weak; exit 1 } }
'
