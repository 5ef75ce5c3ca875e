#include "../fuzz/FuzzInputs.h"
#include "StateTestSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

/** A copy of some bytes whose last byte is the last one before a page that may not be touched:
    a read one byte past the end faults in every build, not only under a sanitizer. */
class GuardedBytes
{
public:
    explicit GuardedBytes (const std::string& bytes)
    {
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        const auto dataPages = std::max<size_t> (1, (bytes.size() + page - 1) / page);
        mappedSize = (dataPages + 1) * page;
        auto* mapped = mmap (nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (mapped == MAP_FAILED)
            return;

        base = static_cast<uint8_t*> (mapped);

        if (mprotect (base + dataPages * page, page, PROT_NONE) != 0)
            return;

        start = base + dataPages * page - bytes.size();
        std::memcpy (start, bytes.data(), bytes.size());
        guarded = true;
    }

    ~GuardedBytes()
    {
        if (base != nullptr)
            munmap (base, mappedSize);
    }

    GuardedBytes (const GuardedBytes&) = delete;
    GuardedBytes& operator= (const GuardedBytes&) = delete;

    bool isGuarded() const { return guarded; }
    const uint8_t* data() const { return start; }

private:
    uint8_t* base = nullptr;
    uint8_t* start = nullptr;
    size_t mappedSize = 0;
    bool guarded = false;
};
} // namespace

using FuzzRegressions = QuavelTest;

TEST_F (FuzzRegressions, EveryStoredInputLeavesAHealthyProcessor)
{
    const auto folder = regressionsFolder();
    ASSERT_FALSE (folder.empty()) << "tests/fuzz/regressions not found from " << __FILE__;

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

    // Each input replays in a child process of its own (a fresh run of this binary up to the
    // replay), so that a fault fails that input's check and the rest still run.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto& target : targets)
    {
        ASSERT_TRUE (fs::is_directory (folder / target.name)) << target.name;

        for (const auto& input : inputsIn (folder / target.name))
        {
            SCOPED_TRACE (input.string());
            const auto bytes = readFile (input);
            EXPECT_EXIT (
                {
                    // Ends at a guard page, as the fuzzer's buffer ends where its input does:
                    // a read one byte past the end faults here in every build.
                    const GuardedBytes guarded (bytes);

                    if (!guarded.isGuarded())
                        std::_Exit (2);

                    bool healthy = false;
                    {
                        Quavel q;
                        q.prepareToPlay (48000.0, 64);
                        target.replay (q, guarded.data(), bytes.size(), presetPath);
                        healthy = FuzzInputs::processorIsHealthy (q);
                    }
                    std::_Exit (healthy ? 0 : 1);
                },
                testing::ExitedWithCode (0),
                "")
                << "exit 1: the processor came out unhealthy; exit 2: no guard page could be set up";
        }
    }
}
