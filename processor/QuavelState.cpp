#include "Quavel.h"

#include "BoundedXmlReader.h"
#include "RegularFile.h"
#include "StateKeys.h"
#include "XmlFileWriter.h"
#include "NumberText.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int parameterNameLength = 50;
constexpr size_t presetCheckBytes = 4096;

juce::String stateTag (const juce::AudioProcessor& processor)
{
    return processor.getName().removeCharacters (" ") + StateKeys::tagSuffix;
}

bool isStateElement (const juce::AudioProcessor& processor, const juce::XmlElement* xml)
{
    // Any letter case, as hand-edited or older files may have it.
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (stateTag (processor));
}

/** Each byte as a signed 8-bit value widened to 32 bits, in lowercase hex without leading
    zeros or separators ("<" is "3c", a line feed "a", 0x80 "ffffff80"). */
juce::String markerHex (const char* bytes, int numBytes)
{
    juce::String hex;
    hex.preallocateBytes ((size_t) numBytes * 8);

    for (int i = 0; i < numBytes; ++i)
        hex << juce::String::toHexString ((int) (int8_t) bytes[i]);

    return hex;
}

/** Whether the first bytes of file, in markerHex form, contain marker in that form. Only a
    regular file is read (RegularFile): a pipe or a device at the path fails the check. */
bool passesPresetCheck (const juce::File& file, const char* marker)
{
    juce::MemoryBlock head;

    if (RegularFile::read (file, presetCheckBytes, false, head) != RegularFile::Outcome::read || head.isEmpty())
        return false;

    return markerHex (static_cast<const char*> (head.getData()), (int) head.getSize()).contains (markerHex (marker, (int) std::strlen (marker)));
}
} // namespace

juce::XmlElement Quavel::createStateXml() const
{
    juce::XmlElement xml (stateTag (*this));

    for (auto* parameter : getParameters())
    {
        if (parameter == nullptr)
            continue;

        const auto key = parameter->getName (parameterNameLength).removeCharacters (" ");

        if (auto* choice = dynamic_cast<const tavrin::TavrinParameterChoice*> (parameter))
            xml.setAttribute (key, choice->choices[juce::roundToInt (choice->value.load())]);
        else
            xml.setAttribute (key, (double) parameter->getValue());
    }

    xml.setAttribute (StateKeys::circuitView, circuitView ? 1 : 0);
    xml.setAttribute (StateKeys::version, StateKeys::versionText);
    return xml;
}

void Quavel::restoreStateFromXml (const juce::XmlElement* xml, bool honourLock)
{
    // The fade drops before the first value changes and restarts after the last, whatever
    // the element holds.
    requestStateFade();

    if (isStateElement (*this, xml))
    {
        circuitView = xml->getBoolAttribute (StateKeys::circuitView, false);
        const auto locked = getLockedParameterNames();

        for (auto* parameter : getParameters())
        {
            if (parameter == nullptr)
                continue;

            const auto name = parameter->getName (parameterNameLength);
            const auto key = name.removeCharacters (" ");

            if (honourLock && (key == ParameterNames::dspBypass || locked.contains (name)))
                continue;

            double value = 0.0;

            if (auto* choice = dynamic_cast<tavrin::TavrinParameterChoice*> (parameter))
                value = choice->getValueForText (xml->getStringAttribute (key));
            else
                value = xml->hasAttribute (key) ? NumberText::readDouble (xml->getStringAttribute (key)) : (double) parameter->getDefaultValue();

            if (!std::isfinite (value))
                value = parameter->getDefaultValue();

            // Clamped here already (in double, before the narrowing to float), so the host is
            // told the value the parameter really takes.
            value = juce::jlimit (0.0, 1.0, value);

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost ((float) value);
            parameter->endChangeGesture();
        }
    }

    requestStateFade();
}

void Quavel::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = createStateXml();
    xml.setAttribute (StateKeys::parameterLock, getLockedParameterText());
    xml.setAttribute (StateKeys::preset, getPresetName());
    copyXmlToBinary (xml, destData);
}

void Quavel::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = BoundedXmlReader::parseBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    setPresetName (xml->getStringAttribute (StateKeys::preset));

    juce::StringArray locked;
    locked.addTokens (xml->getStringAttribute (StateKeys::parameterLock), StateKeys::lockSeparator, "");
    setLockedParameterNames (locked);

    restoreStateFromXml (xml.get(), false);
}

void Quavel::copyStateToClipboard()
{
    // JUCE's X11 clipboard needs a display; without one there is no clipboard to write.
    if (juce::Desktop::getInstance().isHeadless())
        return;

    juce::SystemClipboard::copyTextToClipboard (createStateXml().toString());
}

void Quavel::pasteStateFromClipboard()
{
    const bool hasClipboard = !juce::Desktop::getInstance().isHeadless();
    pasteStateFromText (hasClipboard ? juce::SystemClipboard::getTextFromClipboard() : juce::String());
}

void Quavel::pasteStateFromText (const juce::String& text)
{
    const auto xml = BoundedXmlReader::parse (text);
    restoreStateFromXml (xml.get(), false);
}

juce::Result Quavel::savePresetFile (const juce::File& file)
{
    // XmlFileWriter replaces the file only with the complete new text, so an older file at
    // that path can never pass the check in place of a failed write.
    return writePresetFile (file, true) == NewPresetSave::saved ? juce::Result::ok() : juce::Result::fail (StateKeys::saveErrorText);
}

Quavel::NewPresetSave Quavel::saveNewPresetFile (const juce::File& file)
{
    return writePresetFile (file, false);
}

Quavel::NewPresetSave Quavel::writePresetFile (const juce::File& file, bool mayReplace)
{
    const auto outcome = XmlFileWriter::write (createStateXml(), file, mayReplace, [this, &file]
                                               {
                                                   if (beforePresetTakesItsName != nullptr)
                                                       beforePresetTakesItsName (file); });

    if (outcome == XmlFileWriter::Outcome::nameTaken)
        return NewPresetSave::nameTaken;

    if (outcome == XmlFileWriter::Outcome::written && passesPresetCheck (file, StateKeys::presetSaveMarker))
        return NewPresetSave::saved;

    return NewPresetSave::failed;
}

bool Quavel::loadPresetFile (const juce::String& fullPath)
{
    // A relative path would resolve against the host's working folder.
    if (!juce::File::isAbsolutePath (fullPath))
        return false;

    const juce::File file (fullPath);

    if (!passesPresetCheck (file, StateKeys::presetLoadMarker))
        return false;

    bool fileHasContent = false;
    const auto xml = BoundedXmlReader::parseFile (file, fileHasContent);
    const bool isPreset = isStateElement (*this, xml.get());

    restoreStateFromXml (xml.get(), true);

    if (isPreset)
        setPresetName (fullPath);

    return isPreset;
}

void Quavel::loadDefaultPreset()
{
    // Without a data folder (no usable home) there is no Init preset, not one at "/Init.zbp".
    const auto presetsFolder = settings.presetsFolder();
    const juce::File initPreset (presetsFolder.isEmpty() ? juce::String() : presetsFolder + "/" + StateKeys::initPresetFile);

    if (presetsFolder.isNotEmpty() && initPreset.existsAsFile() && loadPresetFile (initPreset.getFullPathName()))
    {
        // From now on "default" means the Init preset's value.
        for (auto* parameter : getParameters())
        {
            if (auto* f = dynamic_cast<tavrin::TavrinParameterFloat*> (parameter))
                f->defaultValue = f->convertFrom0to1 (f->getValue());
            else if (auto* c = dynamic_cast<tavrin::TavrinParameterChoice*> (parameter))
                c->defaultValue = (float) c->getIndex();
            else if (auto* b = dynamic_cast<tavrin::TavrinParameterBool*> (parameter))
                b->defaultValue = b->getValue();
        }

        return;
    }

    for (auto* parameter : getParameters())
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void Quavel::loadGuiSettings()
{
    namespace keys = SettingsKeys;

    settings.loadGlobalSettings (true);
    leftHandedMouse = settings.getGlobalBool (keys::leftHandedMouse, false);
    accelerateGui = settings.getGlobalBool (keys::accelerateGui, false);

    // JUCE reads "nan" as NaN; like any other text that is no number it counts as 0.
    const auto readNumber = [this] (const char* key, double defaultValue)
    {
        const double value = settings.getProductDouble (key, defaultValue);
        return std::isnan (value) ? 0.0 : value;
    };

    settings.loadProductSettings (true);
    windowScale = juce::jlimit (keys::minWindowScale, keys::maxWindowScale, readNumber (keys::windowSize, 1.0));

    const auto adjustment = [&] (const char* key)
    {
        return (float) juce::jlimit (-keys::maxImageAdjustment, keys::maxImageAdjustment, readNumber (key, 0.0));
    };

    brightness = adjustment (keys::brightness);
    contrast = adjustment (keys::contrast);

    // Derived at once, on this thread, so the first editor opens with the adjusted panel;
    // skipped when the shared store already holds images for these values.
    const bool isAdjusted = brightness != 0.0f || contrast != 0.0f;
    const bool isDerived = sharedData->getBrightness() == brightness && sharedData->getContrast() == contrast;

    if (isAdjusted && !isDerived)
        sharedData->startProcessing (brightness, contrast, {});
}
