/*
 * Tests pasting state text into the processor. Hostile texts must leave it working, checked by
 * expectOutcome against a baseline. A pasted state sets even locked parameters and takes the
 * CircuitView flag whatever the Version. A state copied through the system clipboard from one
 * instance pastes into another.
 */
#include "StateTestSupport.h"

using PasteFromText = QuavelTest;
using Clipboard = QuavelTest;

TEST_F (PasteFromText, HostileTextsLeaveAWorkingProcessor)
{
    Quavel q;
    q.prepareToPlay (48000.0, 256);
    setDistinctValues (q);
    const auto baseline = parameterValues (q);
    const auto baseText = q.createStateXml().toString().toStdString();

    for (const auto& c : hostileTexts (baseText))
    {
        SCOPED_TRACE (c.name);

        // Each case starts from the same baseline, so one case's partial paste cannot shift what
        // the next case is judged against.
        for (size_t i = 0; i < baseline.size(); ++i)
            q.getParameters()[(int) i]->setValueNotifyingHost (baseline[i]);

        // As JUCE's X11 clipboard hands the text over: its bytes unchanged in a juce::String.
        q.pasteStateFromText (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));
        expectOutcome (q, c, baseline);
    }
}

TEST_F (PasteFromText, IgnoresLocksAndReadsTheViewFlagAndAnyVersion)
{
    struct Case
    {
        const char* circuitView; // nullptr: attribute missing
        const char* version;
        bool isCircuitView;
    };
    // A missing CircuitView reads as false, as do "0", "false" and "2". An empty or absent Version
    // does not stop the paste.
    const Case cases[] = {
        {"1", "1.0.0", true},
        {"true", "0.9", true},
        {"Yes", nullptr, true},
        {" t", "1.0.0", true},
        {"0", "1.0.0", false},
        {"false", "", false},
        {nullptr, "2.0", false},
        {"2", "1.0.0", false},
    };

    Quavel q;
    q.setLockedParameterNames ({"Mix"});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.circuitView != nullptr ? c.circuitView : "missing");
        // The flag is set opposite to the expected result, and Mix and DSPBypass are set away from
        // the pasted values. Each expectation can then pass only if the paste really changed them.
        q.circuitView = !c.isCircuitView;
        set (q, "Mix", 0.9f);
        set (q, "DSPBypass", 1.0f);

        std::vector<std::pair<std::string, std::string>> attributes{{"Mix", "0.3"}, {"DSPBypass", "0.0"}};
        if (c.circuitView != nullptr)
            attributes.emplace_back ("CircuitView", c.circuitView);
        if (c.version != nullptr)
            attributes.emplace_back ("Version", c.version);

        q.pasteStateFromText (stateXml (attributes));

        EXPECT_EQ (q.circuitView.load(), c.isCircuitView);
        EXPECT_FLOAT_EQ (valueOf (q, "Mix"), 0.3f);
        EXPECT_FLOAT_EQ (valueOf (q, "DSPBypass"), 0.0f);
    }
}

// Needs an X display (JUCE's clipboard is the X selection); CTest runs it under xvfb-run.
TEST_F (Clipboard, CopiedStateOfOneInstancePastesIntoAnother)
{
    if (std::getenv ("DISPLAY") == nullptr || juce::Desktop::getInstance().isHeadless())
        GTEST_SKIP() << "no X display";

    Quavel source, target;
    setDistinctValues (source);
    source.circuitView = true;
    // Mix and Input are locked here, yet the target still ends with all of the source's values.
    target.setLockedParameterNames ({"Mix", "Input"});

    source.copyStateToClipboard();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), source.createStateXml().toString());

    target.pasteStateFromClipboard();

    EXPECT_EQ (parameterValues (target), parameterValues (source));
    EXPECT_TRUE (target.circuitView);

    // Text that is no state changes nothing.
    set (target, "Mix", 0.5f);
    const auto before = parameterValues (target);
    juce::SystemClipboard::copyTextToClipboard ("some text from another program");
    target.pasteStateFromClipboard();
    EXPECT_EQ (parameterValues (target), before);
}
