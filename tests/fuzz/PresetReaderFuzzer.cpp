// Feeds arbitrary bytes to the preset-file reader (and the same bytes as clipboard text) and
// checks that the processor stays healthy.
#include "FuzzProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& fuzz = FuzzProcessor::get();

    fuzz.writeSeedsIfAsked ([&fuzz] (const std::string& folder)
                            {
        fuzz.processor().savePresetFile (juce::File (juce::String (folder + "/default.zbp")));
        fuzz.setDistinctState();
        fuzz.processor().savePresetFile (juce::File (juce::String (folder + "/distinct.zbp"))); });

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& fuzz = FuzzProcessor::get();
    fuzz.resetState();
    FuzzInputs::restorePreset (fuzz.processor(), fuzz.folder() + "/input.zbp", data, size);

    if (!FuzzInputs::processorIsHealthy (fuzz.processor()))
        __builtin_trap();

    return 0;
}
