#pragma once

#include "EditorFixture.h"
#include "GuiTestSupport.h"
#include "TopBarTexts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

/** The editor on the desktop with its own HOME beside its data folder, and the top bar's seams
    replaced: no dialog, browser or message box of the desktop is ever shown. */
class TopBarFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        const auto home = dataFolder.get() / "home";
        std::filesystem::create_directories (home);
        previousHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        setenv ("HOME", home.c_str(), 1);
        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        setenv ("HOME", previousHome.c_str(), 1);
    }

    /** Opens the editor and replaces every seam of its window with a recorder. */
    void openWithSeams()
    {
        openEditor();
        EXPECT_TRUE (guitest::waitForPostedMessages());
        replaceSeams();
        heard();
    }

    void replaceSeams()
    {
        auto& w = window();
        w.hasDesktopSaveDialog = []
        { return true; };
        w.chooseSaveFile = [this] (const juce::File& initialFile, std::function<void (const juce::File&)> onChosen)
        {
            dialogInitialFile = initialFile;
            pendingChoice = std::move (onChosen);
        };
        w.confirm = [this] (const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
        {
            questions.add (title + ": " + message);
            pendingConfirm = std::move (onConfirm);
        };
        // The user reads the message and dismisses it at once.
        w.showErrorBox = [this] (const juce::String& title, const juce::String& message, std::function<void()> afterwards)
        {
            errors.add (title + ": " + message);

            if (afterwards != nullptr)
                afterwards();
        };
        w.linkLauncher.startProcess = [this] (const juce::StringArray& arguments)
        {
            launched.add (arguments.joinIntoString (" "));
            return true;
        };
    }

    std::filesystem::path presetsFolder() const { return dataFolder.get() / "Zembrot" / "Presets" / "Quavel"; }
    std::filesystem::path globalSettingsFile() const { return dataFolder.get() / "Zembrot" / "Settings" / "Zembrot.zbs"; }
    std::filesystem::path productSettingsFile() const { return dataFolder.get() / "Zembrot" / "Settings" / "Quavel.zbs"; }

    /** A preset file made by the processor itself, with "Mix" at mix. */
    juce::File makePreset (const std::filesystem::path& path, float mix)
    {
        const auto before = processor->mixParam->getValue();
        processor->mixParam->setValueNotifyingHost (mix);
        const juce::File file (path.string());
        EXPECT_TRUE (processor->savePresetFile (file).wasOk());
        processor->mixParam->setValueNotifyingHost (before);
        return file;
    }

    /** A click on a top-bar button, as its mouse-down gives it, and what follows it. */
    static void press (juce::Button& button)
    {
        button.triggerClick();
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }

    /** The item of a menu, by its path of texts ("Graphics", "Brightness", "+30%"). */
    static const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::StringArray& path, int level = 0)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.text != path[level])
                continue;

            if (level == path.size() - 1)
                return &item;

            if (item.subMenu != nullptr)
                return findItem (*item.subMenu, path, level + 1);
        }
        return nullptr;
    }

    /** The options menu as the options button builds it, and one item of it. */
    const juce::PopupMenu::Item* optionsItem (const juce::StringArray& path)
    {
        window().initMorePopupMenu();
        return findItem (window().optionsMenu, path);
    }

    void chooseOption (const juce::StringArray& path)
    {
        const auto* item = optionsItem (path);
        ASSERT_NE (item, nullptr) << path.joinIntoString (" > ");
        ASSERT_TRUE (item->action != nullptr);
        const auto action = item->action;
        action();
    }

    bool isOptionTicked (const juce::StringArray& path)
    {
        const auto* item = optionsItem (path);
        EXPECT_NE (item, nullptr) << path.joinIntoString (" > ");
        return item != nullptr && item->isTicked;
    }

    /** An attribute of a settings file's root, or "(none)". */
    static std::string settingsValue (const std::filesystem::path& file, const char* key)
    {
        auto xml = juce::parseXML (juce::File (file.string()));
        if (xml == nullptr || !xml->hasAttribute (key))
            return "(none)";
        return xml->getStringAttribute (key).toStdString();
    }

    juce::File dialogInitialFile;
    std::function<void (const juce::File&)> pendingChoice;
    std::function<void()> pendingConfirm;
    juce::StringArray questions, errors, launched;
    std::string previousHome;
};
