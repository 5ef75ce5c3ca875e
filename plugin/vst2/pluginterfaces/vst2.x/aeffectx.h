#pragma once

// The VST2 interface JUCE's client is compiled against: the fst headers, with the host
// opcodes that fst leaves unnumbered given their classic numbers. fst numbers every opcode it
// has not pinned down as 100000 plus its line in fst.h, so without this the client would send
// hosts "IO changed" (after every latency change) and "update display" under numbers no host
// knows. Only the opcodes JUCE's client sends are named here; it is included inside JUCE's
// namespace Vst2, so the constants land there too.
#define FST2VST 1
#include <pluginterfaces/fst/fst.h>

static constexpr AudioMasterOpcodesX quavelClassicIoChanged = static_cast<AudioMasterOpcodesX> (13);
static constexpr AudioMasterOpcodesX quavelClassicVendorSpecific = static_cast<AudioMasterOpcodesX> (35);
static constexpr AudioMasterOpcodesX quavelClassicUpdateDisplay = static_cast<AudioMasterOpcodesX> (42);

#define audioMasterIOChanged quavelClassicIoChanged
#define audioMasterVendorSpecific quavelClassicVendorSpecific
#define audioMasterUpdateDisplay quavelClassicUpdateDisplay
