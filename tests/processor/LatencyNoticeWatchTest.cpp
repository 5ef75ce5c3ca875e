#include "Quavel.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** An updater that is only ever triggered, never delivered (no message loop runs here). */
struct Notifier : juce::AsyncUpdater
{
    void handleAsyncUpdate() override {}
};

/** Stands in for JUCE's VST2 client: on every latency change it triggers its host notifier and
    then an unrelated updater, telling the processor of each as the plug-in's link-time watch
    does (plugin/HostNotifierWatch.cpp). */
struct ClientStandIn : juce::AudioProcessorListener
{
    Notifier hostNotifier, unrelated;

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.latencyChanged)
            return;

        for (auto* updater : {&hostNotifier, &unrelated})
        {
            Quavel::noteTriggeredUpdater (*updater);
            updater->triggerAsyncUpdate();
        }
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
};

constexpr float oversampling4x = 0.5f;
} // namespace

TEST (LatencyNoticeWatch, EachInstancesCloseCancelsTheFirstNoticeItsOwnPrepareQueued)
{
    TempDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    ClientStandIn clientA, clientB;
    auto a = std::make_unique<Quavel>();
    auto b = std::make_unique<Quavel>();
    a->addListener (&clientA);
    b->addListener (&clientB);

    // Oversampled, so that the prepare changes the latency; each on a host thread of its own,
    // as hosts prepare.
    for (auto* q : {a.get(), b.get()})
        q->oversamplingParam->setValueNotifyingHost (oversampling4x);

    std::thread ([&]
                 { a->prepareToPlay (48000.0, 256); })
        .join();
    std::thread ([&]
                 { b->prepareToPlay (48000.0, 256); })
        .join();
    ASSERT_GT (a->getLatencySamples(), 0);

    for (auto* client : {&clientA, &clientB})
    {
        ASSERT_TRUE (client->hostNotifier.isUpdatePending());
        ASSERT_TRUE (client->unrelated.isUpdatePending());
    }

    a->removeListener (&clientA);
    a.reset();

    // A's close cancels A's host notice only: not the updater triggered after it, nor B's.
    EXPECT_FALSE (clientA.hostNotifier.isUpdatePending());
    EXPECT_TRUE (clientA.unrelated.isUpdatePending());
    EXPECT_TRUE (clientB.hostNotifier.isUpdatePending());

    b->removeListener (&clientB);
    b.reset();
    EXPECT_FALSE (clientB.hostNotifier.isUpdatePending());

    for (auto* client : {&clientA, &clientB})
        for (auto* updater : {&client->hostNotifier, &client->unrelated})
            updater->cancelPendingUpdate();
}
