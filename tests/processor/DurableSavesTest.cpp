#include "ScopedSyncRecorder.h"
#include "StateTestSupport.h"
#include "XmlFileWriter.h"

#include <functional>

namespace fs = std::filesystem;

namespace
{
/** One kind of save: where it writes, what stood there before (nothing when empty), and the
    save itself, true when it reports success. */
struct Save
{
    const char* what;
    fs::path target;
    std::string older;
    std::function<bool()> save;
};
} // namespace

/** The saves a user makes, each into a folder of its own: a new preset, a preset saved over an
    older one, and a settings file replaced as the settings store replaces it. */
class DurableSaves : public QuavelTest
{
protected:
    Quavel q;

    std::vector<Save> saves()
    {
        const auto newPreset = presetsFolder() / "New" / "Fresh.zbp";
        const auto savedOver = presetsFolder() / "Over" / "Warm.zbp";
        const auto settings = settingsFolder() / "Quavel.zbs";
        return {
            {"a new preset", newPreset, {}, [this, newPreset]
             { return q.saveNewPresetFile (juce::File (newPreset.string())) == Quavel::NewPresetSave::saved; }},
            {"a preset saved over an older one", savedOver, std::string (xmlDeclaration) + "<Older/>", [this, savedOver]
             { return q.savePresetFile (juce::File (savedOver.string())).wasOk(); }},
            {"a settings file", settings, std::string (xmlDeclaration) + "<ZEMBROT_SETTINGS/>", [settings]
             {
                 juce::XmlElement xml ("ZEMBROT_SETTINGS");
                 xml.setAttribute ("WindowSize", 100);
                 return XmlFileWriter::write (xml, juce::File (settings.string()));
             }},
        };
    }

    static void prepare (const Save& s)
    {
        fs::create_directories (s.target.parent_path());
        fs::remove (s.target);

        if (!s.older.empty())
            writeFile (s.target, s.older);
    }
};

TEST_F (DurableSaves, APresetOrSettingsFileIsOnTheDiskBeforeItTakesItsNameAndItsFolderAfter)
{
    for (const auto& s : saves())
    {
        SCOPED_TRACE (s.what);
        prepare (s);
        const ScopedSyncRecorder syncs (s.target);

        ASSERT_TRUE (s.save());
        EXPECT_NE (readFile (s.target), s.older);
        syncs.expectSyncedBeforeAndFolderAfterNaming();
    }
}

TEST_F (DurableSaves, ASaveWhoseSyncFailsIsReportedAsFailedAndLeavesNoTemporaryFile)
{
    struct Failure
    {
        const char* what;
        int failingCall;
        bool isNamed;
    };
    // The new file's sync comes first, before it has the name; the folder's after.
    const Failure failures[] = {
        {"the new file cannot be synced", 0, false},
        {"the folder cannot be synced", 1, true},
    };

    for (const auto& s : saves())
    {
        for (const auto& f : failures)
        {
            SCOPED_TRACE (std::string (s.what) + ", " + f.what);
            prepare (s);
            const ScopedSyncRecorder syncs (s.target, f.failingCall);

            EXPECT_FALSE (s.save());
            EXPECT_GT ((int) syncs.calls().size(), f.failingCall);
            const auto entries = filesIn (s.target.parent_path());
            EXPECT_FALSE (ScopedSyncRecorder::holdsATemporaryFile (entries)) << "a temporary file is left behind";

            if (!f.isNamed)
            {
                EXPECT_EQ (fs::exists (s.target), !s.older.empty());

                if (!s.older.empty())
                {
                    EXPECT_EQ (readFile (s.target), s.older);
                }
            }
        }
    }
}
