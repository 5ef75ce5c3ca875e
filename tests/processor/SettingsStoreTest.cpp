/*
 * Tests how the settings store reads, clamps and saves its two XML settings files, a per-product
 * one and a maker-wide one, both in the fixture's temporary settings folder. Each test writes a
 * file with the helpers below, builds a processor or a SettingsStore, and then checks the values
 * in memory and the bytes, inode or sync calls left on disk. Many cases cover files that must not
 * be written, such as unreadable, unopenable, pipe or dangling-link files, or saves that change
 * nothing. The table of settings documents runs the same case once through each file's own load,
 * set and save calls.
 */
#include "ScopedFifo.h"
#include "ScopedSyncRecorder.h"
#include "SettingsStore.h"
#include "StateTestSupport.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;

namespace
{
// Builds a settings file text: the declaration, then a root element with the attributes in the
// given order, self-closing when body is empty. For example, root "R" with {{"a","1"}} gives the
// declaration, a newline and <R a="1"/>. Values and body are pasted in unescaped, so callers pass
// already-escaped XML (see the &amp; in the maker-wide test).
std::string settingsXml (const std::string& root, const std::vector<std::pair<std::string, std::string>>& attributes,
                         const std::string& body = {})
{
    std::string text = std::string (xmlDeclaration) + "\n<" + root;

    for (const auto& [key, value] : attributes)
        text += " " + key + "=\"" + value + "\"";

    return body.empty() ? text + "/>\n" : text + ">" + body + "</" + root + ">\n";
}

// Lists attribute names in the element's own order, so tests can check the order a save wrote, not
// just the set of names.
std::vector<std::string> attributeNames (const juce::XmlElement& xml)
{
    std::vector<std::string> names;

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.push_back (xml.getAttributeName (i).toStdString());

    return names;
}

// Returns 0 when stat fails. Tests compare inodes before and after a save: a different inode means
// the file was replaced by another one rather than left in place.
ino_t inodeOf (const fs::path& path)
{
    struct stat status = {};
    return ::stat (path.c_str(), &status) == 0 ? status.st_ino : 0;
}

/** One of the two settings documents, reached through the store's own calls for it. */
struct SettingsDocument
{
    const char* name;
    const char* fileName;
    std::function<void (SettingsStore&)> load;
    std::function<void (SettingsStore&, const char* key, double value, bool saveNow)> set;
    std::function<void (SettingsStore&)> save;
};

// One row per settings file so that a test loop runs identical cases against both. The bool passed
// to each load call differs between the rows and is kept as the store expects it.
const SettingsDocument settingsDocuments[] = {
    {"per-product", "Quavel.zbs", [] (SettingsStore& s)
     { s.loadProductSettings (true); },
     [] (SettingsStore& s, const char* key, double value, bool saveNow)
     { s.setProductDouble (key, value, saveNow); },
     [] (SettingsStore& s)
     { s.saveProductSettings(); }},
    {"maker-wide", "Zembrot.zbs", [] (SettingsStore& s)
     { s.loadGlobalSettings (false); },
     [] (SettingsStore& s, const char* key, double value, bool saveNow)
     { s.setGlobalDouble (key, value, saveNow); },
     [] (SettingsStore& s)
     { s.saveGlobalSettings(); }},
};

// Returns -1 both when the file does not parse and when the key is absent, so a test expecting a
// real value fails either way.
double storedValue (const fs::path& path, const char* key)
{
    const auto saved = juce::parseXML (juce::String (readFile (path)));
    return saved == nullptr ? -1.0 : saved->getDoubleAttribute (key, -1.0);
}
} // namespace

using SettingsFiles = QuavelTest;

// Each case writes the files anew, builds a processor, and checks how stored texts map to values.
// As the cases show, WindowSize is held to 0.5..2.0 (3.5 gives 2.0, 0.1 gives 0.5), Brightness and
// Contrast to -0.5..0.5 (inf gives 0.5). The flags read "1", "true", "Yes" and " t" as true, and
// "0", "false" and "2" as false.
TEST_F (SettingsFiles, ConstructionReadsBothFilesWithTheirClamps)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> product, global;
        double windowScale;
        float brightness, contrast;
        bool leftHanded, accelerated;
    };
    const Case cases[] = {
        {"no values stored, the product file missing", {}, {}, 1.0, 0.0f, 0.0f, false, false},
        {"values in range", {{"WindowSize", "1.25"}, {"Brightness", "0.5"}, {"Contrast", "-0.5"}}, {{"ZB-LHMouse", "1"}, {"ZB-AccelerateGUI", "0"}}, 1.25, 0.5f, -0.5f, true, false},
        {"values beyond the ranges", {{"WindowSize", "3.5"}, {"Brightness", "-0.9"}, {"Contrast", "0.7"}}, {{"ZB-LHMouse", "true"}, {"ZB-AccelerateGUI", "Yes"}}, 2.0, -0.5f, 0.5f, true, true},
        {"texts that are no numbers", {{"WindowSize", "abc"}, {"Brightness", "nan"}, {"Contrast", "x1"}}, {{"ZB-LHMouse", "false"}, {"ZB-AccelerateGUI", " t"}}, 0.5, 0.0f, 0.0f, false, true},
        {"small scale, infinite adjustments", {{"WindowSize", "0.1"}, {"Brightness", "inf"}, {"Contrast", "-inf"}}, {{"ZB-LHMouse", "0"}, {"ZB-AccelerateGUI", "2"}}, 0.5, 0.5f, -0.5f, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears both files so that no case sees what the one before it wrote.
        fs::remove_all (settingsFolder());

        // The first case writes no product file, to check that a missing file is created at
        // construction.
        if (!c.product.empty())
            writeFile (settingsFolder() / "Quavel.zbs", settingsXml ("Quavel_GLOBAL_SETTINGS", c.product));
        // The maker-wide file always turns the news download off: no test contacts the server.
        auto global = c.global;
        global.emplace_back ("ZB-pn1", "0");
        writeFile (settingsFolder() / "Zembrot.zbs", settingsXml ("ZEMBROT_GLOBAL_SETTINGS", global));

        Quavel q;
        EXPECT_DOUBLE_EQ (q.windowScale, c.windowScale);
        EXPECT_FLOAT_EQ (q.brightness, c.brightness);
        EXPECT_FLOAT_EQ (q.contrast, c.contrast);
        EXPECT_EQ (q.leftHandedMouse, c.leftHanded);
        EXPECT_EQ (q.accelerateGui, c.accelerated);

        // A missing file is created empty.
        EXPECT_TRUE (fs::is_regular_file (settingsFolder() / "Quavel.zbs"));
        EXPECT_TRUE (fs::is_regular_file (settingsFolder() / "Zembrot.zbs"));
        if (c.product.empty())
        {
            // A file created for a missing one holds zero bytes rather than an empty XML document.
            EXPECT_EQ (fs::file_size (settingsFolder() / "Quavel.zbs"), 0u);
        }
    }
}

// Other plugins share the maker-wide file, so a save must keep attributes and children it does not
// know. The expected order shows the existing attributes sorted without regard to case (A, b,
// ZB-...), while the newly set ZB-AccelerateGUI comes last. Children, the text node between them
// and the escaped &amp; (read back as "a & b") all survive in order.
TEST_F (SettingsFiles, SavingTheMakerWideFileKeepsEverythingOtherPluginsStored)
{
    const auto path = settingsFolder() / "Zembrot.zbs";
    const std::string body = "<OtherPlugin level=\"3\"><Deep note=\"a &amp; b\"/></OtherPlugin>note to self<Second/>";
    writeFile (path, settingsXml ("ZEMBROT_GLOBAL_SETTINGS", {{"b", "2"}, {"ZB-LHMouse", "true"}, {"A", "1"}, {"ZB-Other", "x y"}}, body));

    SettingsStore store ("Quavel", "Zembrot");
    store.loadGlobalSettings (true);
    EXPECT_TRUE (store.getGlobalBool ("ZB-LHMouse", false));
    // Each set saves at once (third argument true), so the file is read back after the second save
    // without an explicit save call.
    store.setGlobalBool ("ZB-LHMouse", false, true);
    store.setGlobalBool ("ZB-AccelerateGUI", true, true);

    const auto saved = juce::parseXML (juce::String (readFile (path)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "ZEMBROT_GLOBAL_SETTINGS");
    EXPECT_EQ (attributeNames (*saved), (std::vector<std::string>{"A", "b", "ZB-LHMouse", "ZB-Other", "ZB-AccelerateGUI"}));
    EXPECT_EQ (saved->getStringAttribute ("A"), "1");
    EXPECT_EQ (saved->getStringAttribute ("b"), "2");
    EXPECT_EQ (saved->getStringAttribute ("ZB-Other"), "x y");
    EXPECT_EQ (saved->getStringAttribute ("ZB-LHMouse"), "0");
    EXPECT_EQ (saved->getStringAttribute ("ZB-AccelerateGUI"), "1");

    ASSERT_EQ (saved->getNumChildElements(), 3);
    const auto* other = saved->getChildElement (0);
    EXPECT_EQ (other->getTagName(), "OtherPlugin");
    EXPECT_EQ (other->getStringAttribute ("level"), "3");
    ASSERT_NE (other->getChildByName ("Deep"), nullptr);
    EXPECT_EQ (other->getChildByName ("Deep")->getStringAttribute ("note"), "a & b");
    EXPECT_EQ (saved->getChildElement (1)->getText(), "note to self");
    EXPECT_EQ (saved->getChildElement (2)->getTagName(), "Second");
}

// Reloading and saving sorts the product file's attributes (b, A, c becomes A, b, c) and keeps a
// root element of any name.
TEST_F (SettingsFiles, ReloadSortsTheAttributesOfTheProductFile)
{
    const auto path = settingsFolder() / "Quavel.zbs";
    writeFile (path, settingsXml ("SomeOtherRoot", {{"b", "2"}, {"A", "1"}, {"c", "3"}}));

    SettingsStore store ("Quavel", "Zembrot");
    store.loadProductSettings (true);
    store.saveProductSettings();

    const auto saved = juce::parseXML (juce::String (readFile (path)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "SomeOtherRoot") << "an existing root is kept whatever its name";
    EXPECT_EQ (attributeNames (*saved), (std::vector<std::string>{"A", "b", "c"}));
}

// The store is built without an explicit load, so construction itself reads the maker-wide file.
// The flag reads as its default false because the text does not parse. The immediate save must
// then leave the file's bytes untouched, or the user's unparseable content would be lost.
TEST_F (SettingsFiles, AFileThatCannotBeReadIsNeverOverwritten)
{
    const auto path = settingsFolder() / "Zembrot.zbs";

    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"cut short inside the children", "<ZEMBROT_GLOBAL_SETTINGS ZB-LHMouse=\"1\"><OtherPlugin level=\"3\"/><Other"},
        {"document type with entities", std::string (xmlDeclaration) + "<!DOCTYPE z [<!ENTITY a \"1\">]><ZEMBROT_GLOBAL_SETTINGS ZB-LHMouse=\"&a;\"/>"},
        {"text only", "I keep my notes here"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeFile (path, c.text);

        SettingsStore store ("Quavel", "Zembrot");
        EXPECT_FALSE (store.getGlobalBool ("ZB-LHMouse", false));
        store.setGlobalBool ("ZB-LHMouse", true, true);

        // Byte-for-byte comparison: even a reformatted rewrite of the same content counts as an
        // overwrite.
        EXPECT_EQ (readFile (path), c.text);
    }

    // An empty file is no loss: it is written.
    writeFile (path, "");
    // An empty file, unlike the texts above, is replaced by a full document with the new root and
    // value.
    SettingsStore store ("Quavel", "Zembrot");
    store.setGlobalBool ("ZB-LHMouse", true, true);
    const auto saved = juce::parseXML (juce::String (readFile (path)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "ZEMBROT_GLOBAL_SETTINGS");
    EXPECT_EQ (saved->getStringAttribute ("ZB-LHMouse"), "1");
}

// The file is over 200 bytes while the size limit is 64, so any write of the new text stops short.
// The old file still being whole shows that the save does not truncate and rewrite the file in
// place.
TEST_F (SettingsFiles, AFailedWriteLeavesTheOldFileWhole)
{
    const auto path = settingsFolder() / "Zembrot.zbs";
    const auto text = settingsXml ("ZEMBROT_GLOBAL_SETTINGS", {{"ZB-Other", std::string (200, 'x')}});
    writeFile (path, text);

    SettingsStore store ("Quavel", "Zembrot");
    store.loadGlobalSettings (true);
    {
        // The limit ends with the scope, so the read below is not cut short.
        ScopedFileSizeLimit limit (64);
        store.setGlobalBool ("ZB-LHMouse", true, true);
    }

    EXPECT_EQ (readFile (path), text);
}

// A stored samples path is cut at the first "||", so "/music/clips||x" becomes "/music/clips".
// Reading the file right after construction shows that the cut value is also written back.
TEST_F (SettingsFiles, CustomSamplesPathIsCutAtTheDoubleBarAndStored)
{
    const auto path = settingsFolder() / "Quavel.zbs";
    writeFile (path, settingsXml ("Quavel_GLOBAL_SETTINGS", {{"CustomSamplesPath", "/music/clips||x"}}));

    SettingsStore store ("Quavel", "Zembrot");
    EXPECT_EQ (store.getCustomSamplesPath(), "/music/clips");
    EXPECT_EQ (store.resolveSamplesFolder(), "/music/clips");

    const auto saved = juce::parseXML (juce::String (readFile (path)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("CustomSamplesPath"), "/music/clips");

    // A relative custom path is not followed.
    store.setProductString ("CustomSamplesPath", "clips", true);
    // With a relative path the store falls back to the Samples folder under the maker folder,
    // named for the product, and creates it.
    EXPECT_EQ (fs::path (store.resolveSamplesFolder().toStdString()), makerFolder() / "Samples" / "Quavel");
    EXPECT_TRUE (fs::is_directory (makerFolder() / "Samples" / "Quavel"));
}

namespace
{
/** For one scope, file access of this thread is checked as for an ordinary user: as root, by
    setting the thread's file-system user to nobody (which also drops root's file capabilities
    for the thread); as any other user, nothing needs to change. */
class ScopedOrdinaryFileAccess
{
public:
    // setfsuid returns the previous file-system user id. Passing (uid_t)-1, which is no valid id,
    // only queries it, so for non-root users the constructor changes nothing and the destructor
    // need not restore.
    ScopedOrdinaryFileAccess()
        : previous (setfsuid (geteuid() == 0 ? nobody : (uid_t) -1))
    {
    }

    ~ScopedOrdinaryFileAccess()
    {
        if (geteuid() == 0)
            setfsuid (previous);
    }

    // Id used as the unprivileged file-system user while running as root.
    static constexpr uid_t nobody = 65534;

private:
    uid_t previous;
};
} // namespace

// The file exists but cannot be opened for reading, so the store cannot know its content. A save
// must neither create a fresh document over it nor replace it by a rename, and the bytes read back
// afterwards must equal the original.
TEST_F (SettingsFiles, AFileThatExistsButCannotBeOpenedIsKeptByteIdentical)
{
    const auto path = settingsFolder() / "Zembrot.zbs";
    const auto text = settingsXml ("ZEMBROT_GLOBAL_SETTINGS", {{"ZB-LHMouse", "1"}, {"OtherPlugin-Theme", "dark"}});
    writeFile (path, text);

    // Write-only for its owner; the folders stay open to everyone, so that a save could replace it.
    fs::permissions (path, fs::perms::owner_write, fs::perm_options::replace);
    // Walks from the settings folder up to and including the data folder (the loop stops at its
    // parent), opening each folder to everyone. Under the nobody file-system user a rename into
    // the folder would then succeed, so only the store's own choice keeps the file.
    for (auto folder = settingsFolder(); folder != dataFolder.get().parent_path(); folder = folder.parent_path())
        fs::permissions (folder, fs::perms::all, fs::perm_options::replace);

    {
        ScopedOrdinaryFileAccess access;
        // Checked under the changed file-system user: as root without the switch the open would
        // succeed and the test would prove nothing.
        ASSERT_TRUE (std::ifstream (path).fail()) << "the test needs a file it cannot open";

        SettingsStore store ("Quavel", "Zembrot");
        EXPECT_FALSE (store.getGlobalBool ("ZB-LHMouse", false));
        store.setGlobalBool ("ZB-AccelerateGUI", true, true);
        store.saveGlobalSettings();
    }

    // Gives the owner read access back so readFile can compare the bytes.
    fs::permissions (path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ (readFile (path), text);
}

// A thousand children, tagged Plugin0..Plugin6 in turn (slot 8 is Plugin1), stand for a file that
// many plugins have filled. Each child must come back with its tag, slot and nested Window after
// one setting is saved.
TEST_F (SettingsFiles, AMakerWideFileFilledByOtherPluginsIsReadAndSavedWhole)
{
    const auto path = settingsFolder() / "Zembrot.zbs";
    std::string body;

    for (int i = 0; i < 1000; ++i)
        body += "<Plugin" + std::to_string (i % 7) + " slot=\"" + std::to_string (i) + "\"><Window w=\"640\"/></Plugin" + std::to_string (i % 7) + ">";

    writeFile (path, settingsXml ("ZEMBROT_GLOBAL_SETTINGS", {{"ZB-LHMouse", "1"}}, body));

    SettingsStore store ("Quavel", "Zembrot");
    EXPECT_TRUE (store.getGlobalBool ("ZB-LHMouse", false));
    store.setGlobalBool ("ZB-AccelerateGUI", true, true);

    const auto saved = juce::parseXML (juce::String (readFile (path)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("ZB-AccelerateGUI"), "1");
    EXPECT_EQ (saved->getStringAttribute ("ZB-LHMouse"), "1");
    ASSERT_EQ (saved->getNumChildElements(), 1000);

    for (int i = 0; i < 1000; ++i)
    {
        const auto* child = saved->getChildElement (i);
        ASSERT_EQ (child->getTagName(), "Plugin" + juce::String (i % 7));
        ASSERT_EQ (child->getIntAttribute ("slot"), i);
        ASSERT_NE (child->getChildByName ("Window"), nullptr);
    }
}

// A file holding only a UTF-8 byte-order mark reads as having no settings and, unlike an
// unreadable file, may be written, since it holds nothing to keep.
TEST_F (SettingsFiles, AFileHoldingOnlyAByteOrderMarkReadsAsEmptyAndIsWritten)
{
    const auto product = settingsFolder() / "Quavel.zbs";
    const auto global = settingsFolder() / "Zembrot.zbs";
    const std::string byteOrderMark = "\xef\xbb\xbf";
    writeFile (product, byteOrderMark);
    writeFile (global, byteOrderMark);

    {
        SettingsStore store ("Quavel", "Zembrot");
        EXPECT_FALSE (store.getGlobalBool ("ZB-LHMouse", false));
        // The default 1.0 is returned because the file gave no WindowSize.
        EXPECT_EQ (store.getProductDouble ("WindowSize", 1.0), 1.0);

        // The mark holds nothing that a save could lose.
        store.setGlobalBool ("ZB-pn1", false, true);
        store.setProductDouble ("WindowSize", 1.5, true);
    }

    const auto savedGlobal = juce::parseXML (juce::String (readFile (global)));
    ASSERT_NE (savedGlobal, nullptr);
    EXPECT_EQ (savedGlobal->getStringAttribute ("ZB-pn1"), "0");

    {
        // A new processor reads the 1.5 the store saved above.
        Quavel q;
        EXPECT_DOUBLE_EQ (q.windowScale, 1.5);
    }

    // Read at every construction: the processor starts with the defaults.
    writeFile (product, byteOrderMark);
    Quavel q;
    EXPECT_DOUBLE_EQ (q.windowScale, 1.0);
}

// A named pipe sits where a file is expected. Reading must not block waiting for a writer, and
// saving must not swap the pipe for a regular file. The per-product and preset cases go through a
// processor too, and saving a preset onto the pipe must report failure.
TEST_F (SettingsFiles, AFifoAtAFileThePluginReadsNeitherHangsItNorIsReplaced)
{
    struct Case
    {
        const char* name;
        fs::path path;
        bool isReadByTheProcessor;
    };
    // A pipe at the maker-wide path takes the place of the file that turns the news download
    // off, and a processor would then download: a store reads it alone.
    const Case cases[] = {
        {"per-product settings", settingsFolder() / "Quavel.zbs", true},
        {"Init preset", presetsFolder() / "Init.zbp", true},
        {"maker-wide settings", settingsFolder() / "Zembrot.zbs", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The product file is removed so the pipe can be created at its path in the first case;
        // the maker-wide file is rewritten each time with the news switch off, since its case puts
        // a pipe there instead.
        fs::remove (settingsFolder() / "Quavel.zbs");
        writeFile (settingsFolder() / "Zembrot.zbs", settingsXml ("ZEMBROT_GLOBAL_SETTINGS", {{"ZB-pn1", "0"}}));

        // Generous: a processor is built within it even under sanitizers on a loaded machine.
        const ScopedFifo fifo (c.path, std::chrono::seconds (60));
        ASSERT_TRUE (fifo.created());

        if (c.isReadByTheProcessor)
        {
            Quavel q;
            EXPECT_DOUBLE_EQ (q.windowScale, 1.0);
            EXPECT_TRUE (q.savePresetFile (juce::File (c.path.string())).failed());
        }

        SettingsStore store ("Quavel", "Zembrot");
        EXPECT_FALSE (store.getGlobalBool ("ZB-LHMouse", false));
        EXPECT_EQ (store.getProductDouble ("WindowSize", 1.0), 1.0);
        store.setGlobalBool ("ZB-LHMouse", true, true);
        store.setProductDouble ("WindowSize", 1.5, true);

        EXPECT_FALSE (fifo.wasReaderStuck()) << "a read waited for a writer";
        EXPECT_TRUE (ScopedFifo::isFifo (c.path)) << "a save replaced what is no regular file";
    }
}

// A symbolic link points at a file that does not exist. Neither loading nor saving may follow it,
// which would create the target, or replace it with a regular file. The values set stay readable
// from memory even though nothing was written.
TEST_F (SettingsFiles, ALinkThatLeadsNowhereIsNeitherFollowedNorReplacedAndTheSettingStaysInMemory)
{
    struct Case
    {
        const char* name;
        fs::path link;
        bool isReadByTheProcessor;
    };
    // A link at the maker-wide path hides the file that turns the news download off: a store
    // reads it alone.
    const Case cases[] = {
        {"per-product settings", settingsFolder() / "Quavel.zbs", true},
        {"maker-wide settings", settingsFolder() / "Zembrot.zbs", false},
    };
    const auto elsewhere = dataFolder.get() / "elsewhere";
    fs::create_directories (elsewhere);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove_all (settingsFolder());
        writeFile (settingsFolder() / "Zembrot.zbs", settingsXml ("ZEMBROT_GLOBAL_SETTINGS", {{"ZB-pn1", "0"}}));
        fs::remove (c.link);
        const auto target = elsewhere / "missing.zbs";
        fs::create_symlink (target, c.link);

        // True only while the path is still a link, still points at the same target, and that
        // target still does not exist.
        const auto isStillDangling = [&]
        {
            return fs::is_symlink (fs::symlink_status (c.link)) && fs::read_symlink (c.link) == target && !fs::exists (fs::symlink_status (target));
        };

        if (c.isReadByTheProcessor)
        {
            Quavel q;
            EXPECT_TRUE (isStillDangling()) << "construction";
        }

        SettingsStore store ("Quavel", "Zembrot");
        store.loadProductSettings (true);
        store.loadGlobalSettings (true);
        EXPECT_TRUE (isStillDangling()) << "load";

        store.setProductDouble ("WindowSize", 1.5, true);
        store.setGlobalBool ("ZB-LHMouse", true, true);
        EXPECT_TRUE (isStillDangling()) << "save";
        EXPECT_EQ (store.getProductDouble ("WindowSize", 1.0), 1.5);
        EXPECT_TRUE (store.getGlobalBool ("ZB-LHMouse", false));
        // A save that followed the link would have created a file in this folder.
        EXPECT_TRUE (fs::is_empty (elsewhere));
    }
}

// The saving store sets WindowSize to the value it already holds and then saves. Since nothing
// changed, no sync may be called, the inode must stay and the bytes must match. In the cases where
// a third store added "Other", rewriting from the saver's own copy would drop that attribute,
// which the byte comparison would catch.
TEST_F (SettingsFiles, ASaveThatChangesNothingNeitherReplacesNorSyncsTheFile)
{
    struct Case
    {
        const char* what;
        bool isSavedByTheWriter;
        bool isChangedByAnotherOwner;
    };
    // The saving store sets the value the file holds again, as the editor does at every close.
    const Case cases[] = {
        {"the store that wrote the file saves again", true, false},
        {"another store reads the file and saves", false, false},
        {"the writer saves after another owner changed the file", true, true},
        {"a store saves what it read before another owner changed the file", false, true},
    };

    for (const auto& d : settingsDocuments)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (d.name) + ": " + c.what);
            fs::remove_all (settingsFolder());
            const auto path = settingsFolder() / d.fileName;

            // The writer creates the file; the reader loads what the writer saved.
            SettingsStore writer ("Quavel", "Zembrot");
            d.set (writer, "WindowSize", 1.5, true);
            SettingsStore reader ("Quavel", "Zembrot");
            d.load (reader);

            if (c.isChangedByAnotherOwner)
            {
                SettingsStore other ("Quavel", "Zembrot");
                d.set (other, "Other", 7.0, true);
                ASSERT_EQ (storedValue (path, "Other"), 7.0);
            }

            // Taken after any change by the third store, so the comparison below expects that
            // change to be kept.
            const auto text = readFile (path);
            const auto inode = inodeOf (path);
            auto& saver = c.isSavedByTheWriter ? writer : reader;
            {
                const ScopedSyncRecorder syncs (path);
                d.set (saver, "WindowSize", 1.5, true);
                d.save (saver);
                EXPECT_TRUE (syncs.calls().empty()) << syncs.calls().size() << " syncs";
            }

            EXPECT_EQ (inodeOf (path), inode) << "the file was replaced";
            EXPECT_EQ (readFile (path), text);
        }
    }
}

// A changed value is written with syncs, checked by the recorder for their order against the
// naming of the new file. When the sync fails, the old value stays on disk. The next save without
// a new set still writes the pending value, since the store keeps it as unwritten.
TEST_F (SettingsFiles, AChangedSettingIsWrittenDurablyAndAFailedWriteIsTriedAgainAtTheNextSave)
{
    for (const auto& d : settingsDocuments)
    {
        SCOPED_TRACE (d.name);
        fs::remove_all (settingsFolder());
        const auto path = settingsFolder() / d.fileName;
        SettingsStore store ("Quavel", "Zembrot");
        d.set (store, "WindowSize", 1.5, true);

        {
            const ScopedSyncRecorder syncs (path);
            d.set (store, "WindowSize", 2.0, true);
            // Checked inside the scope, while the recorder still holds the calls.
            syncs.expectSyncedBeforeAndFolderAfterNaming();
        }
        EXPECT_EQ (storedValue (path, "WindowSize"), 2.0);

        // The new file's sync fails: the old file stays, and the same text is still to be written.
        {
            const ScopedSyncRecorder failing (path, 0);
            d.set (store, "WindowSize", 1.25, true);
        }
        // Still 2.0: the failed write did not reach the file.
        EXPECT_EQ (storedValue (path, "WindowSize"), 2.0);

        {
            const ScopedSyncRecorder syncs (path);
            d.save (store);
            syncs.expectSyncedBeforeAndFolderAfterNaming();
        }
        // The plain save wrote the 1.25 that failed before.
        EXPECT_EQ (storedValue (path, "WindowSize"), 1.25);
    }
}
