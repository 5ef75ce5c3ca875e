/*
 * Keeps two XML settings documents, one for the product and one shared by the maker. Each is read
 * from its file under the maker's data folder on first use and written back only when its text has
 * changed. Document gathers one document's element, its unreadable flag and the text last seen on
 * disk, along with its path and root tag, so load, save and loaded serve both documents. Getters
 * and setters go through loaded, and setters save at once only when asked. The folder helpers
 * build paths below the data folder; when there is none, every path is empty and the settings stay
 * in memory.
 */
#include "SettingsStore.h"

#include "BoundedXmlReader.h"
#include "DataFolders.h"
#include "RegularFile.h"
#include "StateKeys.h"
#include "XmlFileWriter.h"
#include "NumberText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace keys = SettingsKeys;

namespace
{
// Numbers in settings files are read without JUCE's overflowing digit loops.
double readDouble (const juce::XmlElement& element, const juce::String& key, double defaultValue)
{
    // An absent attribute gives the default; a present one is always read as a number by
    // NumberText.
    return element.hasAttribute (key) ? NumberText::readDouble (element.getStringAttribute (key)) : defaultValue;
}

int readInt (const juce::XmlElement& element, const juce::String& key, int defaultValue)
{
    return element.hasAttribute (key) ? NumberText::readInt (element.getStringAttribute (key)) : defaultValue;
}

/** A new element with the same tag, the attributes in alphabetical order ignoring case and
    every child (elements and text) carried over unchanged. */
std::unique_ptr<juce::XmlElement> withSortedAttributes (juce::XmlElement& source)
{
    std::vector<std::pair<juce::String, juce::String>> attributes;

    for (int i = 0; i < source.getNumAttributes(); ++i)
        attributes.emplace_back (source.getAttributeName (i), source.getAttributeValue (i));

    // stable_sort keeps attribute names that differ only in case in their original order.
    std::stable_sort (attributes.begin(), attributes.end(), [] (const auto& a, const auto& b)
                      { return a.first.compareIgnoreCase (b.first) < 0; });

    auto sorted = std::make_unique<juce::XmlElement> (source.getTagName());

    for (const auto& [name, value] : attributes)
        sorted->setAttribute (name, value);

    // Children are detached without being deleted and then moved, so source is left without
    // children.
    while (auto* child = source.getFirstChildElement())
    {
        source.removeChildElement (child, false);
        sorted->addChildElement (child);
    }

    return sorted;
}

/** path below folder, or empty when there is no folder (no usable data home): an empty
    path names no file, so nothing is read, created or written for it. */
juce::String below (const juce::String& folder, const juce::String& path)
{
    return folder.isEmpty() ? juce::String() : folder + path;
}
} // namespace

// Spaces are removed from both names, so "a b" becomes "ab" in every folder and file name built
// from them.
SettingsStore::SettingsStore (const juce::String& product, const juce::String& maker)
    : productName (product.removeCharacters (" ")),
      makerName (maker.removeCharacters (" "))
{
}

juce::String SettingsStore::dataFolder() const
{
    return DataFolders::dataFolder (makerName);
}

juce::String SettingsStore::presetsFolder() const
{
    return DataFolders::ensureFolder (below (dataFolder(), keys::presetsSubPath + productName));
}

juce::String SettingsStore::samplesFolder() const
{
    // Unlike most of the other folders, this one is not created here; resolveSamplesFolder creates
    // it.
    return below (dataFolder(), keys::samplesSubPath + productName);
}

juce::String SettingsStore::settingsFolder() const
{
    return DataFolders::ensureFolder (below (dataFolder(), keys::settingsFolder));
}

juce::String SettingsStore::languagesFolder (bool makerWide) const
{
    // The maker-wide folder is the languages folder itself; otherwise the product name is
    // appended.
    return DataFolders::ensureFolder (below (dataFolder(), keys::languagesFolder + (makerWide ? juce::String() : productName)));
}

juce::String SettingsStore::tempFolder() const
{
    return DataFolders::ensureFolder (below (dataFolder(), keys::tempFolder));
}

juce::String SettingsStore::newsFolder() const
{
    // The news folder sits below the temp folder, so an empty data folder leaves it empty too.
    return DataFolders::ensureFolder (below (tempFolder(), keys::newsFolder));
}

juce::String SettingsStore::productSettingsFile() const
{
    return below (settingsFolder(), "/" + productName + keys::settingsExtension);
}

juce::String SettingsStore::globalSettingsFile() const
{
    return below (settingsFolder(), "/" + makerName + keys::settingsExtension);
}

juce::String SettingsStore::newsFile() const
{
    return below (newsFolder(), "/" + productName + keys::newsExtension);
}

SettingsStore::Document SettingsStore::productDocument()
{
    // A fresh Document is built on each call from this store's product members, the file path, and
    // a root tag made of productName plus the root suffix.
    return {productSettings, productFileUnreadable, productTextOnDisk, productSettingsFile(), productName + keys::productRootSuffix};
}

SettingsStore::Document SettingsStore::globalDocument()
{
    return {globalSettings, globalFileUnreadable, globalTextOnDisk, globalSettingsFile(), keys::globalRoot};
}

// Returns the new element, which the document owns; the pointer stays valid until the next load of
// the same document.
juce::XmlElement* SettingsStore::load (Document document, bool sortAttributes)
{
    // Without a data folder there is no file to reread: the settings live in memory only.
    if (document.path.isEmpty())
    {
        if (document.element == nullptr)
            document.element = std::make_unique<juce::XmlElement> (document.rootName);

        return document.element.get();
    }

    const juce::File file (document.path);
    // The file is created empty first, so a missing file is handled like an empty one.
    // fileHasContent then tells an empty file apart from one that failed to parse.
    RegularFile::createEmpty (file);

    bool fileHasContent = false;
    auto element = BoundedXmlReader::parseFile (file, fileHasContent, document.textOnDisk);

    // A file with content that does not parse is left alone by later saves.
    document.fileUnreadable = element == nullptr && fileHasContent;

    if (element == nullptr)
        element = std::make_unique<juce::XmlElement> (document.rootName);

    if (sortAttributes)
        element = withSortedAttributes (*element);

    // Each load replaces the stored element, so pointers from an earlier load or from loaded no
    // longer point at the stored document.
    document.element = std::move (element);
    return document.element.get();
}

void SettingsStore::save (Document document)
{
    // A document not yet loaded is read with sorted attributes first, which also sets
    // fileUnreadable.
    if (document.element == nullptr)
        load (document, true);

    if (document.element == nullptr || document.fileUnreadable)
        return;

    // Text the file already holds is not written again: a save that changes nothing costs the
    // host no sync, and keeps what another owner stored since this store read the file. A file
    // that reads the same but is laid out otherwise (unsorted, another writer's) is rewritten.
    auto text = XmlFileWriter::textOf (*document.element);

    if (text == document.textOnDisk)
        return;

    // A failed write leaves the old file, and the next save tries again.
    if (XmlFileWriter::write (*document.element, juce::File (document.path)))
        document.textOnDisk = std::move (text);
}

juce::XmlElement& SettingsStore::loaded (Document document)
{
    // First use reads the file with sorted attributes; later calls reuse the element in memory.
    if (document.element == nullptr)
        load (document, true);

    return *document.element;
}

juce::XmlElement* SettingsStore::loadProductSettings (bool sortAttributes)
{
    return load (productDocument(), sortAttributes);
}

void SettingsStore::saveProductSettings()
{
    save (productDocument());
}

double SettingsStore::getProductDouble (const juce::String& key, double defaultValue)
{
    return readDouble (loaded (productDocument()), key, defaultValue);
}

juce::String SettingsStore::getProductString (const juce::String& key, const juce::String& defaultValue)
{
    return loaded (productDocument()).getStringAttribute (key, defaultValue);
}

int SettingsStore::getProductInt (const juce::String& key, int defaultValue)
{
    return readInt (loaded (productDocument()), key, defaultValue);
}

bool SettingsStore::getProductBool (const juce::String& key, bool defaultValue)
{
    return loaded (productDocument()).getBoolAttribute (key, defaultValue);
}

void SettingsStore::setProductDouble (const juce::String& key, double value, bool saveNow)
{
    // A setter only changes memory unless saveNow is set, and saveProductSettings writes only when
    // the text differs from the file.
    loaded (productDocument()).setAttribute (key, value);

    if (saveNow)
        saveProductSettings();
}

void SettingsStore::setProductString (const juce::String& key, const juce::String& value, bool saveNow)
{
    loaded (productDocument()).setAttribute (key, value);

    if (saveNow)
        saveProductSettings();
}

void SettingsStore::setProductInt (const juce::String& key, int value, bool saveNow)
{
    loaded (productDocument()).setAttribute (key, value);

    if (saveNow)
        saveProductSettings();
}

juce::XmlElement* SettingsStore::loadGlobalSettings (bool sortAttributes)
{
    return load (globalDocument(), sortAttributes);
}

void SettingsStore::saveGlobalSettings()
{
    save (globalDocument());
}

bool SettingsStore::getGlobalBool (const juce::String& key, bool defaultValue)
{
    return loaded (globalDocument()).getBoolAttribute (key, defaultValue);
}

int SettingsStore::getGlobalInt (const juce::String& key, int defaultValue)
{
    return readInt (loaded (globalDocument()), key, defaultValue);
}

double SettingsStore::getGlobalDouble (const juce::String& key, double defaultValue)
{
    return readDouble (loaded (globalDocument()), key, defaultValue);
}

void SettingsStore::setGlobalBool (const juce::String& key, bool value, bool saveNow)
{
    // Booleans are written as 1 or 0, which getBoolAttribute reads back as true or false.
    loaded (globalDocument()).setAttribute (key, value ? 1 : 0);

    if (saveNow)
        saveGlobalSettings();
}

void SettingsStore::setGlobalDouble (const juce::String& key, double value, bool saveNow)
{
    loaded (globalDocument()).setAttribute (key, value);

    if (saveNow)
        saveGlobalSettings();
}

juce::String SettingsStore::getCustomSamplesPath()
{
    // The product file is reread on every call, which replaces the element in memory, so unsaved
    // product changes are dropped.
    loadProductSettings (true);
    auto path = getProductString (keys::customSamplesPath, {});

    // A stored path that holds the end marker is cut just before the marker, and the shortened
    // path is saved at once.
    if (path.contains (keys::customSamplesPathEnd))
    {
        path = path.upToFirstOccurrenceOf (keys::customSamplesPathEnd, false, false);
        setProductString (keys::customSamplesPath, path, true);
    }

    return path;
}

juce::String SettingsStore::resolveSamplesFolder()
{
    const auto custom = getCustomSamplesPath();

    // A relative path would resolve against whatever the host's working folder is.
    if (juce::File::isAbsolutePath (custom))
        return DataFolders::resolveLink (custom);

    // Without an absolute custom path, the product's folder below the data folder is created and
    // returned.
    return DataFolders::ensureFolder (samplesFolder());
}

juce::String SettingsStore::ensureSamplesFolder()
{
    const auto path = resolveSamplesFolder();
    const juce::File folder (path);

    // A custom path may name a folder that does not exist yet, and it is created here.
    if (!folder.exists())
        folder.createDirectory();

    return path;
}
