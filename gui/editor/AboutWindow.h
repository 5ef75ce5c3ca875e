#pragma once

#include "TavrinBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/**
    The about box: a child of the plug-in window that covers it (without dimming it) and draws
    a centred rounded panel of 240 x 360 with the maker's logo, the product name, the version
    line, four credits and the maker's notice. A click outside the logo band fades it out once
    clicksToHide clicks have been counted; clicks on the logo band are counted separately and,
    at fixed counts, bring up a speech bubble and change its text.

    The owner adds it as a hidden child the size of the window and calls show (1) from the
    options menu's about item. Message thread only.
*/
class AboutWindow : public juce::Component
{
public:
    static constexpr int fadeMs = 35;
    static constexpr int bubbleFadeMs = 300;

    AboutWindow();
    ~AboutWindow() override;

    /** Lays out and rebuilds the contents, fades in over 35 ms, resets the click counts and
        fades out a visible bubble. */
    void show (int clicksToHide);

    /** Fades out over 35 ms unless already transparent. */
    void hide();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Centres the panel (2 units lower) and rebuilds the contents. */
    void resized() override;

    /** The painted panel and the logo band (clicks there count towards the bubble). */
    juce::Rectangle<int> getPanelBounds() const { return {panelX, panelY, panelWidth, panelHeight}; }
    bool isInLogoBand (juce::Point<int> position) const;

    const tavrin::TavrinBubble& getBubble() const { return bubble; }
    tavrin::TavrinBubble& getBubble() { return bubble; }
    const juce::Drawable* getLogo() const { return logo.get(); }
    const juce::Label& getNameLabel() const { return nameLabel; }
    const juce::Label& getVersionLabel() const { return versionLabel; }
    const juce::Label& getCreditLabel (int index) const { return creditLabels[(size_t) index]; }
    const juce::Label& getNoticeLabel() const { return noticeLabel; }
    int getEggClicks() const { return eggClicks; }
    bool isFading() const { return animator.isAnimating(); }

private:
    void buildContents();
    void placeLabel (juce::Label& label, int y, int height, const juce::Font& font, const juce::String& text);
    void setBubbleText (const char* text);
    void fadeOutBubble();

    std::unique_ptr<juce::Drawable> logo;
    juce::Label nameLabel, versionLabel;
    std::array<juce::Label, 8> creditLabels;
    juce::Label noticeLabel;
    tavrin::TavrinBubble bubble;
    juce::ComponentAnimator bubbleAnimator;
    juce::ComponentAnimator animator;
    const int panelWidth = 240, panelHeight = 360;
    int panelX = 1, panelY = 1;
    int hideClicks = 0;
    int clicksToHide = 1;
    int eggClicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
