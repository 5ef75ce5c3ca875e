#pragma once

#include "GestureRecorder.h"
#include "GuiTestSupport.h"
#include "TempDataFolder.h"

#include "Quavel.h"
#include "QuavelEditor.h"
#include "QuavelEditorFactory.h"
#include "QuavelPluginWindow.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Runs the message loop for a while, so timers fire and async messages arrive. */
inline void pumpMessages (int milliseconds)
{
    guitest::pumpFor (milliseconds);
}

/** A processor in its own data folder, with an editor that is on the desktop (under Xvfb). */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<Quavel> (makeQuavelEditorFactory());
        recorder = std::make_unique<widgettest::GestureRecorder> (*processor);
    }

    void TearDown() override
    {
        closeEditor();
        recorder.reset();
        processor.reset();
    }

    /** What the host heard since the last clear, and clears it. */
    std::vector<std::string> heard()
    {
        auto events = std::move (recorder->events);
        recorder->events.clear();
        return events;
    }

    /** One gesture around one value, as the host hears it. */
    static std::vector<std::string> gesture (const juce::AudioProcessorParameter* p, float value)
    {
        const auto index = std::to_string (p->getParameterIndex());
        return {"begin " + index, "value " + index + " " + juce::String (value, 3).toStdString(), "end " + index};
    }

    /** Opens the editor as the host does, and puts it on the desktop so mouse events reach it. */
    void openEditor (bool onDesktop = true)
    {
        editor.reset (static_cast<QuavelEditor*> (processor->createEditor()));

        if (onDesktop)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
    }

    void closeEditor() { editor.reset(); }

    QuavelPluginWindow& window() { return *editor->window; }

    /** A child of the window by its component ID (the name in the layout tables). */
    juce::Component* child (const juce::String& id)
    {
        for (auto* c : window().getChildren())
            if (c->getComponentID() == id)
                return c;
        return nullptr;
    }

    /** A press and release at a point of the window (design units at scale 1), through the
        peer, so the component under the point takes it as from a real mouse. */
    void clickAt (juce::Point<int> point, int clicks = 1)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = editor->getLocalPoint (&window(), point).toFloat();
        for (int i = 0; i < clicks; ++i)
        {
            const auto time = juce::Time::currentTimeMillis();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 0.0f, 0.0f, time + 10);
        }
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }

    /** A press, moves and release from one point to another. */
    void dragFrom (juce::Point<int> from, juce::Point<int> to, int steps = 8)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto a = editor->getLocalPoint (&window(), from).toFloat();
        const auto b = editor->getLocalPoint (&window(), to).toFloat();
        const auto left = juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier);
        auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, a, left, 0.0f, 0.0f, time);
        for (int i = 1; i <= steps; ++i)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, a + (b - a) * ((float) i / (float) steps), left, 0.0f, 0.0f, time += 20);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, b, juce::ModifierKeys(), 0.0f, 0.0f, time + 20);
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }

    TempDataFolder dataFolder;
    std::unique_ptr<Quavel> processor;
    std::unique_ptr<QuavelEditor> editor;
    std::unique_ptr<widgettest::GestureRecorder> recorder;
};
