#include "Quavel.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** An editor that keeps the processor it was made on. */
struct RecordingEditor : juce::AudioProcessorEditor
{
    explicit RecordingEditor (Quavel& on)
        : juce::AudioProcessorEditor (on),
          madeOn (on)
    {
        setSize (48, 60);
    }

    Quavel& madeOn;
};
} // namespace

// JUCE's client asks hasEditor when it builds the plug-in and createEditorIfNeeded when the host
// opens the editor: the editor comes from the factory the processor was built with, made on that
// processor, one at a time; a processor built without one has none, and asking for it is safe.
TEST (EditorFactory, TheEditorComesFromTheFactoryGivenAtConstructionAndWithoutOneThereIsNone)
{
    TempDataFolder dataFolder;

    {
        Quavel withoutFactory;
        EXPECT_FALSE (withoutFactory.hasEditor());
        EXPECT_EQ (withoutFactory.createEditorIfNeeded(), nullptr);
        EXPECT_EQ (withoutFactory.getActiveEditor(), nullptr);
    }

    int made = 0;
    Quavel processor ([&made] (Quavel& on) -> juce::AudioProcessorEditor*
                      {
                          ++made;
                          return new RecordingEditor (on); });
    EXPECT_TRUE (processor.hasEditor());

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto* recording = dynamic_cast<RecordingEditor*> (editor.get());
    ASSERT_NE (recording, nullptr);
    EXPECT_EQ (&recording->madeOn, &processor);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
    EXPECT_EQ (processor.createEditorIfNeeded(), editor.get());
    EXPECT_EQ (made, 1);
}
