#include "Quavel.h"

// JUCE's VST2 client tells the host about a latency change through a juce::AsyncUpdater of its
// own, out of the processor's reach. The plug-in is linked with --wrap for
// AsyncUpdater::triggerAsyncUpdate (plugin/CMakeLists.txt). The build links with lld where it is
// installed (cmake/Linker.cmake), else with GNU ld; either redirects the references that reach it
// as references to the symbol, and neither inlines anything across objects. So every trigger
// compiled in another object than juce_events' own comes here: JUCE's VST2 client (whose host
// notifier calls it from the client's object), but also JUCE's other modules and the plug-in's
// own code, on any thread. Calls inside juce_events' object are bound by the compiler and never
// seen. The processor keeps only the first trigger while it tells JUCE a latency on the calling
// thread (the client's notifier), to cancel what it has queued before the client is destroyed
// (Quavel's destructor).

extern "C" void __real__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (juce::AsyncUpdater* self);
extern "C" void __wrap__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (juce::AsyncUpdater* self);

extern "C" void __wrap__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (juce::AsyncUpdater* self)
{
    Quavel::noteTriggeredUpdater (*self);
    __real__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (self);
}
