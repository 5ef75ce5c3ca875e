#pragma once

#include "FuzzInputs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

/**
    The one processor a fuzz target feeds, created once in a data folder of its own below the
    system's temporary folder (removed at exit), prepared at 48 kHz / 64.

    With QUAVEL_FUZZ_WRITE_SEED=DIR set, the target writes its seed inputs into DIR (through
    writeSeeds, from the real processor) and exits instead of fuzzing.
*/
class FuzzProcessor
{
public:
    static FuzzProcessor& get()
    {
        // Never destroyed: JUCE's singletons may go first at exit.
        static auto* instance = new FuzzProcessor();
        return *instance;
    }

    Quavel& processor() { return *quavel; }
    const std::string& folder() const { return dataFolder; }

    /** Puts the processor back into the same state before each input, so that runs repeat. */
    void resetState() { quavel->setStateInformation (baseline.getData(), (int) baseline.getSize()); }

    /** Calls write (seedFolder) when seeds were asked for, then exits. */
    template <typename Writer>
    void writeSeedsIfAsked (Writer&& write)
    {
        if (const char* seedFolder = std::getenv ("QUAVEL_FUZZ_WRITE_SEED"))
        {
            std::filesystem::create_directories (seedFolder);
            write (std::string (seedFolder));
            std::exit (0);
        }
    }

    /** A distinct value for every parameter, a lock list, a preset path and the CIRCUIT view. */
    void setDistinctState()
    {
        const auto& parameters = quavel->getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost ((float) (i + 1) / 25.0f);

        quavel->circuitView = true;
        quavel->setLockedParameterNames ({"Mix", "Band 63 Hz"});
        quavel->setPresetName ("/home/someone/presets/Warm.zbp");
    }

private:
    FuzzProcessor()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quavel-fuzz-XXXXXX").string();

        if (mkdtemp (pattern.data()) != nullptr)
            dataFolder = pattern;

        setenv ("XDG_DATA_HOME", dataFolder.c_str(), 1);

        // No news download from a fuzzed processor.
        const auto settings = std::filesystem::path (dataFolder) / "Zembrot" / "Settings";
        std::filesystem::create_directories (settings);
        std::ofstream (settings / "Zembrot.zbs") << "<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"0\"/>\n";
        std::atexit ([]
                     { std::error_code ignored; std::filesystem::remove_all (get().dataFolder, ignored); });

        juceRuntime = new juce::ScopedJuceInitialiser_GUI();
        quavel = new Quavel();
        quavel->prepareToPlay (48000.0, 64);
        quavel->getStateInformation (baseline);
    }

    juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
    Quavel* quavel = nullptr;
    juce::MemoryBlock baseline;
    std::string dataFolder;
};
