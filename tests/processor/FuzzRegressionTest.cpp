#include "../fuzz/FuzzInputs.h"
#include "StateTestSupport.h"

namespace fs = std::filesystem;

namespace
{
/** tests/fuzz/regressions of this checkout. __FILE__ is absolute, or (with ccache's base
    folder) relative to the build folder, where the compiler ran: the parent of the test
    binary's folder. */
fs::path regressionsFolder()
{
    const fs::path thisFile (__FILE__);
    std::vector<fs::path> candidates{thisFile};

    if (thisFile.is_relative())
    {
        std::error_code error;
        const auto binary = fs::read_symlink ("/proc/self/exe", error);

        if (!error)
            candidates.insert (candidates.begin(), binary.parent_path().parent_path() / thisFile);

        candidates.push_back (fs::current_path() / thisFile);
    }

    for (const auto& file : candidates)
    {
        const auto folder = file.parent_path().parent_path() / "fuzz" / "regressions";

        if (fs::is_directory (folder))
            return fs::weakly_canonical (folder);
    }

    return {};
}

std::vector<fs::path> inputsIn (const fs::path& folder)
{
    std::vector<fs::path> inputs;

    for (const auto& entry : fs::directory_iterator (folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            inputs.push_back (entry.path());

    std::sort (inputs.begin(), inputs.end());
    return inputs;
}
} // namespace

using FuzzRegressions = QuavelTest;

TEST_F (FuzzRegressions, EveryStoredInputLeavesAHealthyProcessor)
{
    const auto folder = regressionsFolder();
    ASSERT_FALSE (folder.empty()) << "tests/fuzz/regressions not found from " << __FILE__;

    Quavel q;
    q.prepareToPlay (48000.0, 64);
    juce::MemoryBlock baseline;
    q.getStateInformation (baseline);
    const auto presetPath = (dataFolder.get() / "input.zbp").string();

    struct Target
    {
        const char* name;
        void (*replay) (Quavel&, const uint8_t* data, size_t size, const std::string& presetPath);
    };
    const Target targets[] = {
        {"chunk", [] (Quavel& p, const uint8_t* data, size_t size, const std::string&)
         { FuzzInputs::restoreChunk (p, data, size); }},
        {"preset", [] (Quavel& p, const uint8_t* data, size_t size, const std::string& path)
         { FuzzInputs::restorePreset (p, path, data, size); }},
    };

    for (const auto& target : targets)
    {
        ASSERT_TRUE (fs::is_directory (folder / target.name)) << target.name;

        for (const auto& input : inputsIn (folder / target.name))
        {
            SCOPED_TRACE (input.string());
            q.setStateInformation (baseline.getData(), (int) baseline.getSize());
            // In a buffer of exactly its size, as the fuzzer hands an input over, so that a
            // read one byte past the end is the sanitizer's to see.
            const auto bytes = readFile (input);
            const std::vector<uint8_t> exact (bytes.begin(), bytes.end());
            target.replay (q, exact.data(), exact.size(), presetPath);
            EXPECT_TRUE (FuzzInputs::processorIsHealthy (q));
        }
    }
}
