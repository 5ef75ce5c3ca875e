#pragma once

#include <juce_core/juce_core.h>

/**
    The plug-in's one reader of the environment and of the user's passwd entry. Every value
    is outside bytes: it becomes text only when it is strict UTF-8 (isStrictUtf8), and a value
    that is not counts as unset, since JUCE 7.0.5 overflows on the juce::String it would make.

    A path variable counts only when it is also absolute ('/' first, no leading blanks: the
    XDG base-directory rules ignore relative values, and a relative one would resolve against
    the host's working folder). The home folder is HOME when that is a usable path naming an
    existing folder, else the home of the user's passwd entry on the same terms, else empty:
    the plug-in then has no home and creates nothing below one.

    Reads the environment on every call and keeps nothing. Any thread (getenv and
    getpwuid_r are safe while nobody sets variables, which the plug-in never does).
*/
class CheckedEnvironment
{
public:
    /** The variable as text, or empty when it is unset or not strict UTF-8. */
    static juce::String text (const char* name);

    /** The variable when it is strict UTF-8 and an absolute path, else empty. Not checked on
        disk: XDG_DATA_HOME may name a folder still to be made. */
    static juce::String absolutePath (const char* name);

    /** The home folder (see above), or empty when there is no usable one. */
    static juce::String homeFolder();

    /** XDG_DATA_HOME when it is an absolute path, else the home folder's ".local/share",
        else empty. */
    static juce::String dataHome();

    /** The same checks on bytes read elsewhere (a passwd field): text when they are strict
        UTF-8 and an absolute path, else empty. nullptr gives empty. */
    static juce::String absolutePathOf (const char* bytes);

private:
    static juce::String passwdHome();
    static bool isExistingFolder (const juce::String& path);
};
