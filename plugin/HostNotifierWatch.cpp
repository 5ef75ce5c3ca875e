#include "Quavel.h"

// JUCE's VST2 client tells the host about a latency change through a juce::AsyncUpdater of its
// own, out of the processor's reach. The plug-in is linked with --wrap for
// AsyncUpdater::triggerAsyncUpdate (plugin/CMakeLists.txt), so that every trigger from outside
// juce_events' own object comes here first: the processor keeps the client's notifier, to cancel
// what it has queued before the client is destroyed (Quavel's destructor).

extern "C" void __real__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (juce::AsyncUpdater* self);
extern "C" void __wrap__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (juce::AsyncUpdater* self);

extern "C" void __wrap__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (juce::AsyncUpdater* self)
{
    Quavel::noteTriggeredUpdater (*self);
    __real__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (self);
}
