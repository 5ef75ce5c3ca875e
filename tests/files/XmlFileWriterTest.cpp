/*
 * Tests `XmlFileWriter::write`, which writes into a temporary file and gives it the target's name
 * only at the end. First, eight threads race to create one name with replacing off: exactly one
 * must report written, the rest must report the name taken, and the file must hold the winner's
 * XML. Second, the callback runs while only the temporary file exists. The test records the
 * listing at that moment and checks the temporary name: hidden, not ending in the target's
 * extension, within 255 bytes and strict UTF-8. Both tests also check that nothing but the target
 * is left behind.
 */
#include "FolderEntries.h"
#include "TempDataFolder.h"
#include "Utf8Text.h"
#include "XmlFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

TEST (XmlFileWriterNewName, OfWritersOfOneNewNameAtTheSameMomentOneTakesItAndTheOthersAreTold)
{
    TempDataFolder data;
    const auto folder = data.get() / "Race";
    std::filesystem::create_directories (folder);
    const juce::File target ((folder / "Same.zbp").string());
    // Eight writers over ten rounds give the race several chances to show up.
    constexpr int numWriters = 8;

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        // `deleteFile` also returns true when the file is already absent, so the first round
        // passes this as well.
        ASSERT_TRUE (target.deleteFile());
        // Each thread writes only its own slot, so the vector needs no lock. The `failed` start
        // value shows any writer that never stored a result.
        std::vector<XmlFileWriter::Outcome> outcomes (numWriters, XmlFileWriter::Outcome::failed);
        std::atomic<int> numReady{0};
        std::vector<std::thread> writers;

        for (int i = 0; i < numWriters; ++i)
            writers.emplace_back ([&, i]
                                  {
                                      juce::XmlElement xml ("Writer");
                                      xml.setAttribute ("n", i);
                                      // A spin barrier: no thread writes until all eight have
                                      // built their XML, so the writes start as close together as
                                      // possible.
                                      ++numReady;
                                      while (numReady.load() < numWriters)
                                          std::this_thread::yield();
                                      // `false` forbids replacing an existing file; the empty
                                      // callback does nothing mid-write.
                                      outcomes[(size_t) i] = XmlFileWriter::write (xml, target, false, {}); });

        for (auto& writer : writers)
            writer.join();

        const auto winner = std::find (outcomes.begin(), outcomes.end(), XmlFileWriter::Outcome::written);
        ASSERT_NE (winner, outcomes.end());
        // Seven `nameTaken` plus the `written` one found above account for all eight, so no writer
        // reported `failed`.
        EXPECT_EQ (std::count (outcomes.begin(), outcomes.end(), XmlFileWriter::Outcome::nameTaken), numWriters - 1);
        const auto written = juce::parseXML (target);
        ASSERT_NE (written, nullptr);
        // The attribute `n` is the writer's index, so the file must belong to the thread that was
        // told it won.
        EXPECT_EQ (written->getIntAttribute ("n", -1), (int) (winner - outcomes.begin())) << "the file is the one writer's that was told it took the name";
        EXPECT_EQ (filesIn (folder), std::vector<std::string>{"Same.zbp"}) << "no temporary file is left behind";
    }
}

TEST (XmlFileWriter, TheTemporaryFileIsHiddenAndDoesNotEndAsTheTargetDoesWhateverTheTargetsName)
{
    TempDataFolder data;
    const auto folder = data.get() / "Written";
    std::filesystem::create_directories (folder);

    struct Case
    {
        const char* what;
        std::string name;
        bool mayReplace;
    };
    std::string accented;

    // 120 two-byte characters make 240 bytes, or 244 with ".zbp", but only 124 characters. A
    // temporary name bounded by characters rather than bytes would show up here.
    for (int i = 0; i < 120; ++i)
        accented += "\xc3\xa9";

    // The 251-byte case is exactly 255 bytes with ".zbp", so the temporary name must fit that
    // limit without growing past it.
    const Case cases[] = {
        {"a preset", "Warm.zbp", true},
        {"a new preset", "Cold.zbp", false},
        {"a settings file", "Quavel.zbs", true},
        {"a name as long as a file name may be", std::string (251, 'x') + ".zbp", true},
        {"a long name of two-byte characters", accented + ".zbp", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = folder / c.name;
        std::vector<std::string> whileWritten;
        juce::XmlElement xml ("Written");
        xml.setAttribute ("name", juce::String::fromUTF8 (c.name.data(), (int) c.name.size()));
        // The callback runs before the file takes its name, so the listing it records shows the
        // temporary file alone.
        const auto outcome = XmlFileWriter::write (xml, juce::File (juce::String::fromUTF8 (target.c_str())), c.mayReplace, [&]
                                                   { whileWritten = filesIn (folder); });

        ASSERT_EQ (outcome, XmlFileWriter::Outcome::written);
        EXPECT_EQ (filesIn (folder), std::vector<std::string>{c.name}) << "no temporary file is left behind";
        // Removing the target lets the next case's listing start from an empty folder.
        std::filesystem::remove (target);

        // What a write cut short just before the file took its name would leave.
        ASSERT_EQ (whileWritten.size(), 1u);
        const auto& temporary = whileWritten[0];
        // The extension is taken from the last dot, e.g. ".zbp". The check below ignores case, so
        // a temporary name ending in ".ZBP" would also fail it.
        const auto extension = c.name.substr (c.name.rfind ('.'));
        EXPECT_EQ (temporary[0], '.') << temporary << " is hidden";
        EXPECT_FALSE (juce::String::fromUTF8 (temporary.data(), (int) temporary.size()).endsWithIgnoreCase (extension.c_str())) << temporary;
        EXPECT_LE (temporary.size(), 255u);
        EXPECT_TRUE (isStrictUtf8 (temporary.data(), temporary.size()));
    }
}
