/*
 * Lays out, paints and drives the about box. resized centres the panel and calls buildContents,
 * which recreates the logo and places each label and the hidden bubble relative to panelX and
 * panelY, so show runs resized before fading in. mouseDown sends each click one of three ways:
 * logo-band clicks step eggClicks through the eggSteps table, bubble clicks fade the bubble out,
 * and any other click counts towards clicksToHide. The window and the bubble have separate
 * animators, so their fades run independently.
 */
#include "AboutWindow.h"

#include "AboutTexts.h"
#include "PanelStyle.h"
#include "TavrinTypefaces.h"

namespace
{
namespace texts = AboutTexts;

// The logo band: clicks with panelY + 10 < y <= panelY + 59 count towards the bubble.
constexpr int logoBandTop = 10;
// The band is 49 units high. A click at panelY + 10 is outside it and one at panelY + 59 is
// inside. The logo, drawn from 11 to 11 + 48 = 59, fills the band exactly.
constexpr int logoBandBottom = 59;
constexpr int logoY = 11, logoHeight = 48;
constexpr int nameY = 73, versionY = 93, lineHeight = 20;
// Each credit pair sits 45 units below the one before. Credit 2's heading is at 125 + 2 * 45 = 215
// and its line at 141 + 2 * 45 = 231.
constexpr int firstHeadingY = 125, firstCreditLineY = 141, creditStep = 45, creditHeight = 22;
constexpr int noticeGap = 37, noticeHeight = 42;
constexpr int bubbleInset = 15, bubbleY = 77, bubbleHeight = 40;
constexpr float nameFontHeight = 16.0f, versionFontHeight = 12.0f, textFontHeight = 14.0f;

/** What a click on the logo band does at these counts (and only these). */
struct EggStep
{
    // The eggClicks value at which this step fires. The test is equality and eggClicks resets only
    // in show, so each step fires once per showing, and counts past the last step do nothing.
    int clicks;
    // True only for the step that makes the bubble visible. That step leaves the bubble's text
    // unchanged.
    bool fadesIn;
    // Null for the fade-in step, which never reads it.
    const char* text;
};

// buildContents sets bubbleFirst as the bubble's text, so the bubble that fades in at 4 clicks
// shows that text.
constexpr EggStep eggSteps[] = {
    {4, true, nullptr},
    {6, false, texts::bubbleMonkey},
    {8, false, texts::bubbleHammock},
    {10, false, texts::bubbleQuestion},
    {38, false, texts::bubbleAnswerComing},
    {42, false, texts::bubbleAnswer},
};

juce::Font regular (float height)
{
    return tavrin::TavrinTypefaces::makeFont (tavrin::TavrinTypefaces::openSansRegular(), height);
}

juce::Font bold (float height)
{
    return tavrin::TavrinTypefaces::makeFont (tavrin::TavrinTypefaces::openSansBold(), height);
}
} // namespace

// The window starts hidden. The listener forwards the bubble's clicks to mouseDown, and the
// destructor removes it.
AboutWindow::AboutWindow()
{
    setAlwaysOnTop (true);
    setVisible (false);
    bubble.addMouseListener (this, false);
}

AboutWindow::~AboutWindow()
{
    bubble.removeMouseListener (this);
}

void AboutWindow::show (int clicks)
{
    // resized runs first, so the panel is centred on the current size and the bubble is back to
    // its first text before the window appears.
    resized();
    animator.fadeIn (this, fadeMs);
    // hideClicks reaches 1 on the first counted click, so any value of 1 or less hides on that
    // click.
    clicksToHide = clicks;
    hideClicks = 0;
    eggClicks = 0;
    // Hides a bubble left visible from the previous showing. eggClicks was reset just before, so
    // the egg steps start over.
    fadeOutBubble();
}

void AboutWindow::hide()
{
    // An alpha of 0 means a fade-out has already finished, so a second fade-out is skipped.
    if (getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}

void AboutWindow::resized()
{
    // Centring uses integer division. A 500-wide, 600-high window gives panelX = (500 - 240) / 2 =
    // 130 and panelY = 120 + 2 = 122.
    panelX = (getWidth() - panelWidth) / 2;
    panelY = (getHeight() - panelHeight) / 2 + 2;
    buildContents();
}

void AboutWindow::placeLabel (juce::Label& label, int y, int height, const juce::Font& font, const juce::String& text)
{
    addAndMakeVisible (label);
    label.setBounds (panelX, panelY + y, panelWidth, height);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    label.setFont (font);
    label.setText (text, juce::dontSendNotification);
}

void AboutWindow::buildContents()
{
    // Assigning to the unique_ptr destroys the previous logo, so repeated layouts leave only one.
    // A null result means no logo is drawn.
    logo = PanelStyle::makeIcon (texts::logoIcon, findColour (juce::Label::textColourId));

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (juce::Rectangle<int> (panelX, panelY + logoY, panelWidth, logoHeight).toFloat(), juce::RectanglePlacement::centred);
    }

    placeLabel (nameLabel, nameY, lineHeight, bold (nameFontHeight), texts::productName);
    placeLabel (versionLabel, versionY, lineHeight, regular (versionFontHeight), juce::String ("Version ") + texts::version + " (build " + texts::buildId + ")");

    for (int i = 0; i < 4; ++i)
    {
        // Labels alternate heading and line: credit i uses indices 2i and 2i + 1. Credit 3's
        // heading is label 6 at y 260, and its line is label 7 at 276.
        placeLabel (creditLabels[(size_t) (2 * i)], firstHeadingY + i * creditStep, creditHeight, bold (textFontHeight), texts::credits[i][0]);
        placeLabel (creditLabels[(size_t) (2 * i + 1)], firstCreditLineY + i * creditStep, creditHeight, regular (textFontHeight), texts::credits[i][1]);
    }

    // The notice starts 37 units below the last credit line, at 141 + 135 + 37 = 313, and its 42
    // units end at 355, inside the 360-unit panel.
    placeLabel (noticeLabel, firstCreditLineY + 3 * creditStep + noticeGap, noticeHeight, regular (textFontHeight), texts::notice);

    // Adding the bubble does not make it visible; it stays hidden until the fourth logo click
    // fades it in.
    addChildComponent (bubble);
    bubble.setBounds (panelX + bubbleInset, panelY + bubbleY, panelWidth - 2 * bubbleInset, bubbleHeight);
    bubble.font = regular (textFontHeight);
    // Each rebuild resets the text to the first bubble text, even after a later egg step changed
    // it.
    setBubbleText (texts::bubbleFirst);
}

void AboutWindow::setBubbleText (const char* text)
{
    bubble.text = text;
    bubble.repaint();
}

void AboutWindow::fadeOutBubble()
{
    // A bubble faded out before stays invisible at its old alpha: only a visible one fades.
    if (bubble.isVisible() && bubble.getAlpha() > 0.0f)
    {
        bubbleAnimator.fadeOut (&bubble, bubbleFadeMs);
        bubble.sendChangeMessage();
    }
}

bool AboutWindow::isInLogoBand (juce::Point<int> p) const
{
    // The left, right and bottom edges are inclusive and the top edge is exclusive. For integers
    // this means y runs from panelY + 11 to panelY + 59.
    return p.x >= panelX && p.x <= panelX + panelWidth && p.y > panelY + logoBandTop && p.y <= panelY + logoBandBottom;
}

void AboutWindow::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the bubble arrive here too (this window listens to it), in its coordinates.
    const auto e = event.getEventRelativeTo (this);

    // The band is tested first, so egg clicks never count towards hiding the window.
    if (isInLogoBand (e.getPosition()))
    {
        ++eggClicks;

        // Every step whose count equals eggClicks runs. The 6th click changes the text, and the
        // 7th matches no step and does nothing.
        for (const auto& step : eggSteps)
        {
            if (step.clicks != eggClicks)
                continue;

            if (step.fadesIn)
            {
                bubbleAnimator.fadeIn (&bubble, bubbleFadeMs);
                bubble.sendChangeMessage();
            }
            else
            {
                setBubbleText (step.text);
            }
        }
        return;
    }

    // A click on the bubble only fades it out. It does not count towards hiding and does not touch
    // eggClicks.
    if (e.originalComponent == &bubble)
    {
        fadeOutBubble();
        return;
    }

    ++hideClicks;

    if (hideClicks >= clicksToHide && getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}

void AboutWindow::paint (juce::Graphics& g)
{
    // The panel is drawn one unit in on each side: 238 x 358 starting at (panelX + 1, panelY + 1).
    PanelStyle::paintPanel (g, juce::Rectangle<int> (panelX + 1, panelY + 1, panelWidth - 2, panelHeight - 2).toFloat());
}
