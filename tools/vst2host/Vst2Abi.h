#pragma once

// The fst VST2 header, without the warnings it gives under clang's -Wpedantic.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpedantic"
#endif
// Unnumbered fst opcodes stay usable without a deprecation warning per use.
#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/vst2.x/aeffectx.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
