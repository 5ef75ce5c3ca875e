#pragma once

#include "TavrinLabel.h"

/**
    A label beside a two-way switch. The labels left and right of a switch overlap where their
    letters are drawn, so each one takes clicks only on its own side of the switch's centre line;
    a click on the other side goes to the label beneath. Drawing keeps the whole bounds.
*/
class SwitchSideLabel : public TavrinLabel
{
public:
    enum class Side
    {
        any,
        left,
        right
    };

    /** centreX: the switch's centre line in the label's own coordinates. */
    SwitchSideLabel (Side clickSide, int centreX)
        : TavrinLabel ({}, {}), side (clickSide), centreLine (centreX) {}

    bool hitTest (int x, int y) override
    {
        switch (side)
        {
            case Side::left:
                return x < centreLine && TavrinLabel::hitTest (x, y);
            case Side::right:
                return x >= centreLine && TavrinLabel::hitTest (x, y);
            case Side::any:
                break;
        }
        return TavrinLabel::hitTest (x, y);
    }

private:
    Side side;
    int centreLine;
};
