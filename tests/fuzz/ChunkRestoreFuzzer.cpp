// Feeds arbitrary bytes to the host-chunk restore and checks that the processor stays healthy.
#include "FuzzProcessor.h"

#include <fstream>

// Runs once before any input. If seeds are asked for, `writeSeedsIfAsked` writes them and exits
// the process.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& fuzz = FuzzProcessor::get();

    fuzz.writeSeedsIfAsked ([&fuzz] (const std::string& folder)
                            {
        const auto writeChunk = [&] (const std::string& name)
        {
            juce::MemoryBlock chunk;
            fuzz.processor().getStateInformation (chunk);
            std::ofstream (folder + "/" + name, std::ios::binary).write (static_cast<const char*> (chunk.getData()), (std::streamsize) chunk.getSize());
        };

        // The default chunk must be taken before `setDistinctState` changes the shared processor.
        writeChunk ("default.chunk");
        fuzz.setDistinctState();
        writeChunk ("distinct.chunk"); });

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& fuzz = FuzzProcessor::get();
    // Each input starts from the same baseline state, so a crash depends only on that input.
    fuzz.resetState();
    FuzzInputs::restoreChunk (fuzz.processor(), data, size);

    // The trap stops the process, so the fuzzer keeps the current input as a failing case.
    if (!FuzzInputs::processorIsHealthy (fuzz.processor()))
        __builtin_trap();

    return 0;
}
