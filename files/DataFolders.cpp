#include "DataFolders.h"

#include "CheckedEnvironment.h"
#include "FolderReader.h"

juce::String DataFolders::resolveDataFolderPath (const juce::String& makerName)
{
    // With no usable XDG_DATA_HOME and no usable home there is no data folder: nothing is
    // created anywhere, and the callers keep their settings in memory.
    const auto dataHome = CheckedEnvironment::dataHome();
    return dataHome.isNotEmpty() ? dataHome + "/" + makerName : juce::String();
}

juce::String DataFolders::dataFolder (const juce::String& makerName)
{
    return ensureFolder (resolveDataFolderPath (makerName));
}

juce::String DataFolders::resolveLink (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return path;

    // The link's target is read as bytes: one that is not strict UTF-8 is left to the system
    // to follow, and the link's own path is kept.
    const juce::File folder (path);
    const auto target = FolderReader::linkTargetOf (folder.getFullPathName());

    if (target.isEmpty())
        return folder.getFullPathName();

    const auto targetPath = target.startsWithChar ('/') ? target : folder.getParentDirectory().getFullPathName() + "/" + target;
    return juce::File (targetPath).getFullPathName();
}

juce::String DataFolders::ensureFolder (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return path;

    const juce::File folder (resolveLink (path));

    if (!folder.exists())
        folder.createDirectory();

    return folder.getFullPathName();
}
