#pragma once

/** The fixed texts of the about box. */
namespace AboutTexts
{
constexpr const char* productName = "Quavel";
constexpr const char* version = "1.0.0";
/** Three characters, shown after the version. */
constexpr const char* buildId = "Z01";

/** Four headings, each with the line shown under it. */
constexpr const char* credits[4][2] = {
    {"Concept & Sound", "The Zembrot team"},
    {"Signal Processing", "Zembrot Audio Lab"},
    {"Panel & Artwork", "Zembrot Design"},
    {"Built With", "JUCE"},
};

/** The maker's notice, two lines. */
constexpr const char* notice = "Copyright 2026 Zembrot.\nAll rights reserved.";

/** The speech bubble's texts, by the number of clicks on the logo. */
constexpr const char* bubbleFirst = "You are uncommonly curious!";
constexpr const char* bubbleMonkey = "Look behind you,\na Three-Headed Monkey!";
constexpr const char* bubbleHammock = "Banana Hammock.";
constexpr const char* bubbleQuestion = "What happens if you\nclick it 42 times?";
constexpr const char* bubbleAnswerComing = "The answer is...";
constexpr const char* bubbleAnswer = "42";

constexpr const char* logoIcon = "zembrotlogo_svg";
} // namespace AboutTexts
