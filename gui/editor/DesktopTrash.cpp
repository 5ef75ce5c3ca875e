#include "DesktopTrash.h"

namespace
{
constexpr int maxNameAttempts = 1000;

/** The path as a trash record writes it: percent-encoded except for "/" and unreserved characters. */
juce::String encodePath (const juce::String& path)
{
    juce::String encoded;
    const juce::String plain ("-._~/");

    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;

        if ((byte < 128 && juce::CharacterFunctions::isLetterOrDigit ((char) byte)) || plain.containsChar ((juce::juce_wchar) byte))
            encoded << (char) byte;
        else
            encoded << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }
    return encoded;
}
} // namespace

juce::File DesktopTrash::getTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File ("~/.local/share/Trash");
}

bool DesktopTrash::moveToTrash (const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    const auto trash = getTrashFolder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (!files.createDirectory() || !info.createDirectory())
        return false;

    // The first free name, "Take.zbp", then "Take (2).zbp" and so on, free both as a file and
    // as a record. The record is written first and holds the name against other moves meanwhile.
    juce::File target, record;

    for (int n = 1; n <= maxNameAttempts; ++n)
    {
        const auto name = n == 1 ? file.getFileName() : file.getFileNameWithoutExtension() + " (" + juce::String (n) + ")" + file.getFileExtension();
        target = files.getChildFile (name);
        record = info.getChildFile (name + ".trashinfo");

        if (!target.exists() && !record.exists())
            break;
    }

    const auto text = juce::String ("[Trash Info]\nPath=") + encodePath (file.getFullPathName()) + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    if (target.exists() || record.exists() || !record.replaceWithText (text, false, false, "\n"))
        return false;

    if (file.moveFileTo (target))
        return true;

    record.deleteFile();
    return false;
}
