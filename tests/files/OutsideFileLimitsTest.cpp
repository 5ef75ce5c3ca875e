#include "BoundedXmlReader.h"
#include "ScopedFifo.h"
#include "SettingsStore.h"
#include "StateTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;

namespace
{
std::string settingsText (const std::string& root, const std::string& attributes)
{
    return std::string (xmlDeclaration) + "\n<" + root + " " + attributes + "/>\n";
}

/** The files the plug-in reads from its data folder, each with text that changes what it reads
    and a look at whether it was read. */
struct ReadFile
{
    const char* name;
    fs::path path;
    std::string text;
    /** Whether what the reader sees is what the text says. */
    std::function<bool()> isRead;
};

class OutsideFiles : public QuavelTest
{
protected:
    std::vector<ReadFile> readFiles()
    {
        const auto product = settingsFolder() / "Quavel.zbs";
        const auto preset = presetsFolder() / "Typed.zbp";

        // The maker-wide file is looked at through a store alone: a processor that could not
        // read it would download the news.
        return {
            {"per-product settings", product, settingsText ("Quavel_GLOBAL_SETTINGS", "WindowSize=\"1.5\""), []
             {
                 Quavel q;
                 return q.windowScale == 1.5;
             }},
            {"maker-wide settings", settingsFolder() / "Zembrot.zbs", settingsText ("ZEMBROT_GLOBAL_SETTINGS", "ZB-pn1=\"0\" ZB-LHMouse=\"true\""), []
             {
                 SettingsStore store ("Quavel", "Zembrot");
                 return store.getGlobalBool ("ZB-LHMouse", false);
             }},
            {"Init preset", presetsFolder() / "Init.zbp", stateXml ({{"Mix", "0.2"}}), []
             {
                 Quavel q;
                 return q.mixParam->getValue() == 0.2f;
             }},
            {"preset loaded by the user", preset, stateXml ({{"Mix", "0.2"}}), [preset]
             {
                 Quavel q;
                 return q.loadPresetFile (preset.string()) && q.mixParam->getValue() == 0.2f;
             }},
        };
    }

    /** Puts back the maker-wide file of the data folder (news off) and removes the others. */
    void resetFiles()
    {
        fs::remove (settingsFolder() / "Quavel.zbs");
        fs::remove_all (presetsFolder());
        writeFile (settingsFolder() / "Zembrot.zbs", settingsText ("ZEMBROT_GLOBAL_SETTINGS", "ZB-pn1=\"0\""));
    }
};

TEST_F (OutsideFiles, APipeWithAWriterAndTextInItIsRefusedWithoutAByteOfItRead)
{
    for (const auto& file : readFiles())
    {
        SCOPED_TRACE (file.name);
        resetFiles();
        const ScopedFifo fifo (file.path, std::chrono::seconds (60));
        ASSERT_TRUE (fifo.created());

        // Open for reading and writing: the writer never waits for a reader, and the test reads
        // its own bytes back at the end.
        const int writer = open (file.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE (writer, 0);
        ASSERT_EQ (write (writer, file.text.data(), file.text.size()), (ssize_t) file.text.size());

        EXPECT_FALSE (file.isRead());

        std::string left (file.text.size() + 1, '\0');
        const auto numLeft = read (writer, left.data(), left.size());
        close (writer);
        EXPECT_EQ (numLeft, (ssize_t) file.text.size()) << "the plug-in took bytes out of the pipe";
        EXPECT_EQ (left.substr (0, (size_t) std::max<ssize_t> (numLeft, 0)), file.text);
        EXPECT_FALSE (fifo.wasReaderStuck());
    }
}

TEST_F (OutsideFiles, AFileAtTheReadersBoundIsReadAndOneByteMoreIsRefused)
{
    const size_t bound = BoundedXmlReader::maxTextBytes;

    for (const auto& file : readFiles())
    {
        for (const size_t size : {bound, bound + 1})
        {
            SCOPED_TRACE (std::string (file.name) + ", " + std::to_string (size) + " bytes");
            resetFiles();
            // Blanks after the element keep the text valid XML at any length.
            ASSERT_LT (file.text.size(), size);
            writeFile (file.path, file.text + std::string (size - file.text.size(), ' '));
            ASSERT_EQ (fs::file_size (file.path), size);

            EXPECT_EQ (file.isRead(), size <= bound);
        }
    }
}
} // namespace
