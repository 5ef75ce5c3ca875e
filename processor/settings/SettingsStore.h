#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    One owner's view of the maker's data folder: the product and maker names, the folder and
    file paths below it, and the two settings documents once loaded: the per-product file
    ("<product>.zbs") and the maker-wide file ("<maker>.zbs") that every plug-in of the maker
    shares. Values are attributes of each document's root element.

    Each owner has its own store; stores share only what is on disk. A load rereads the file
    and drops unsaved changes; a set without saveNow changes only the element in memory. A
    save writes only when the text it would write differs from what the store last read from
    the file or wrote into it: a save that changes nothing replaces no file and syncs nothing,
    and leaves whatever another owner wrote there since as it is.
    Loading and saving keep whatever else the file holds (child elements, text), and a file
    that exists but cannot be read is never overwritten, so nothing that the maker's other
    plug-ins or the user stored there is lost. Only a regular file is read or replaced: a
    pipe or a device at a settings path reads as unreadable and is left alone.

    Without a data folder (no usable home: every path is empty) nothing is read or written,
    and the documents keep what was set in memory for the store's life.

    Message thread. The path functions only read the two names and create folders, so any
    thread may call them.
*/
class SettingsStore
{
public:
    /** Spaces are removed from both names. Reads no file. */
    SettingsStore (const juce::String& product, const juce::String& maker);

    juce::String dataFolder() const;
    juce::String presetsFolder() const;
    /** Path only: not created. */
    juce::String samplesFolder() const;
    juce::String settingsFolder() const;
    juce::String languagesFolder (bool makerWide) const;
    juce::String tempFolder() const;
    juce::String newsFolder() const;
    /** The settings folder is created, the file not. */
    juce::String productSettingsFile() const;
    juce::String globalSettingsFile() const;
    /** The folders are created, the file not. */
    juce::String newsFile() const;

    /** Rereads the per-product file (created empty when missing) into productSettings; a
        missing, empty or unreadable file gives a new element "<product>_GLOBAL_SETTINGS".
        With sortAttributes the attributes are put in alphabetical order ignoring case. */
    juce::XmlElement* loadProductSettings (bool sortAttributes);
    /** Writes productSettings to its file, loading it first when null. */
    void saveProductSettings();

    double getProductDouble (const juce::String& key, double defaultValue);
    juce::String getProductString (const juce::String& key, const juce::String& defaultValue);
    int getProductInt (const juce::String& key, int defaultValue);
    bool getProductBool (const juce::String& key, bool defaultValue);
    void setProductDouble (const juce::String& key, double value, bool saveNow);
    void setProductString (const juce::String& key, const juce::String& value, bool saveNow);
    void setProductInt (const juce::String& key, int value, bool saveNow);

    /** As loadProductSettings, for the maker-wide file and "ZEMBROT_GLOBAL_SETTINGS". */
    juce::XmlElement* loadGlobalSettings (bool sortAttributes);
    void saveGlobalSettings();

    bool getGlobalBool (const juce::String& key, bool defaultValue);
    int getGlobalInt (const juce::String& key, int defaultValue);
    double getGlobalDouble (const juce::String& key, double defaultValue);
    /** Stored as the integer 1 or 0. */
    void setGlobalBool (const juce::String& key, bool value, bool saveNow);
    void setGlobalDouble (const juce::String& key, double value, bool saveNow);

    /** Rereads the per-product file and returns "CustomSamplesPath"; a value holding "||" is
        cut before it, stored and saved. */
    juce::String getCustomSamplesPath();
    /** The custom samples path when it is absolute (a link replaced by its target, not
        created), otherwise samplesFolder (a link replaced by its target, created). */
    juce::String resolveSamplesFolder();
    /** resolveSamplesFolder, created when missing. */
    juce::String ensureSamplesFolder();

    juce::String productName;
    juce::String makerName;
    std::unique_ptr<juce::XmlElement> productSettings;
    std::unique_ptr<juce::XmlElement> globalSettings;

private:
    /** One settings document and what the last load or save learnt about its file. */
    struct Document
    {
        std::unique_ptr<juce::XmlElement>& element;
        bool& fileUnreadable;
        /** The file's bytes as last read or written by this store. */
        juce::MemoryBlock& textOnDisk;
        juce::String path;
        juce::String rootName;
    };

    Document productDocument();
    Document globalDocument();
    static juce::XmlElement* load (Document document, bool sortAttributes);
    static void save (Document document);
    static juce::XmlElement& loaded (Document document);

    bool productFileUnreadable = false;
    bool globalFileUnreadable = false;
    juce::MemoryBlock productTextOnDisk;
    juce::MemoryBlock globalTextOnDisk;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
};
