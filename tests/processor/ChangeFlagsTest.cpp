/*
 * Checks the processor's two change flags: both are raised after construction and cleared by
 * prepareToPlay. After that, a change to any parameter raises parametersChanged, while only
 * Oversampling also raises oversamplingChanged. A second test pins the storage pointers and IDs to
 * the host's parameter indices.
 */
#include "Quavel.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

TEST (ChangeFlags, OversamplingRaisesBothFlagsAndEveryOtherParameterOnlyTheFirst)
{
    TempDataFolder dataFolder;
    Quavel processor;

    // Construction changed parameters, so both flags stand raised until the first prepare.
    EXPECT_TRUE (processor.parametersChanged.load());
    EXPECT_TRUE (processor.oversamplingChanged.load());
    processor.prepareToPlay (48000.0, 256);
    EXPECT_FALSE (processor.parametersChanged.load());
    EXPECT_FALSE (processor.oversamplingChanged.load());

    auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 22);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        SCOPED_TRACE (parameter->getName (50));
        // Both flags are lowered by hand before each change, so one parameter's result cannot
        // carry into the next check.
        processor.parametersChanged = false;
        processor.oversamplingChanged = false;

        // Jumping to 0.9 or 0.1, by which side of 0.5 the value sits, always moves the parameter;
        // for example, 0.2 goes to 0.9.
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.9f : 0.1f);

        EXPECT_TRUE (processor.parametersChanged.load());
        EXPECT_EQ (processor.oversamplingChanged.load(), parameter->getName (50) == "Oversampling");
    }
}

TEST (ChangeFlags, StoragePointersNameTheParametersTheHostSeesInItsOwnOrder)
{
    TempDataFolder dataFolder;
    Quavel processor;
    const auto& parameters = processor.getParameters();

    EXPECT_EQ (parameters[11], processor.oversamplingParam);
    EXPECT_EQ (parameters[15], processor.inputParam);
    EXPECT_EQ (parameters[1], processor.bandParams[0]);
    EXPECT_EQ (processor.bandParams[0]->getParameterID(), "Band315Hz");
    EXPECT_EQ (processor.noiseVolumeParam->getParameterID(), "NoiseVolume");
    EXPECT_EQ (processor.bandBypassParam->getParameterID(), "BandBypass");
    EXPECT_EQ (parameters[21], processor.dspBypassParam);
}
