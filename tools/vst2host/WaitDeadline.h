#pragma once

/** How long a wait for a condition lasts before it fails (a window mapped, a menu on the screen, a
    component modal, a setting on disk), in the test host, its stress checks and the tests alike.
    One figure for every build and machine: a wait ends as soon as its condition holds, so only a
    failure takes this long, and a loaded machine running a sanitizer build meets it with room. */
constexpr int waitDeadlineMs = 30000;
