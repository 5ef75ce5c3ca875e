#include "ToolkitDemoComponent.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace widgettest;

TEST (ToolkitDemo, OpensOnScreenLogsMenuMessagesAndSavesItsScreenshot)
{
    ToolkitDemoComponent demo;
    demo.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    demo.setVisible (true);
    ASSERT_TRUE (guitest::pumpUntil ([&]
                                     { return demo.isShowing(); }));

    tavrin::TavrinKnob::contextMenuResult (tavrin::WidgetMenuIds::knobBase, &demo.gainKnob);
    pumpMessages();
    EXPECT_EQ (demo.logLine.getText(), "Gain: LockParameterUpdate");
    EXPECT_TRUE (demo.gainKnob.lockIcon.isShowing());

    tavrin::TavrinButton::contextMenuResult (tavrin::WidgetMenuIds::buttonBase + tavrin::WidgetMenuIds::lockAllOffset, &demo.powerToggle);
    pumpMessages();
    EXPECT_EQ (demo.logLine.getText(), "Power: LockParameterAll");
    EXPECT_TRUE (demo.powerToggle.lockIcon.isShowing());
    EXPECT_TRUE (demo.vectorKnob.lockIcon.isShowing());

    // A value bubble and the value entry, so the screenshot shows them too.
    demo.gainKnob.mouseDown (mouseEvent (demo.gainKnob, 30.0f, 30.0f, juce::ModifierKeys (left)));
    demo.gainKnob.mouseUp (mouseEvent (demo.gainKnob, 30.0f, 30.0f, juce::ModifierKeys (left)));
    demo.frequencyKnob.showPopupDisplay (true);
    demo.vectorKnob.showEditPopup();
    pumpMessages (400); // lets the bubble and the value entry fade in for the picture; only the file is checked

    const auto image = demo.createComponentSnapshot (demo.getLocalBounds());
    ASSERT_TRUE (guitest::saveScreenshot (image, "toolkit-demo"));
    EXPECT_TRUE (guitest::screenshotFolder().getChildFile ("toolkit-demo.png").existsAsFile());
}
} // namespace
