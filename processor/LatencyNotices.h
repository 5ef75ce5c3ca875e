#pragma once

/** How often the processor has told JUCE a new latency on the calling thread while no block had
    run since its prepare (a chunk or a parameter set before the first block). JUCE then has the
    figure in the effect's initialDelay, and the plug-in's entry, which compares this count
    around such host calls, tells the host before the call returns. Any thread; lock-free. */
int latencyChangesToldOnThisThread() noexcept;
