#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tavrin
{
/**
    Opens web addresses in the desktop's browser without a shell: only http:// and https://
    addresses made of the characters an address may hold are handed, as one argument, to
    "xdg-open" through juce::ChildProcess. Anything else opens nothing. startProcess is the
    seam that tests replace; by default it starts the child process. With httpsOnly set, plain
    http:// addresses open nothing either. Message thread only.
*/
class LinkLauncher
{
public:
    /** Starts a program with this argument list (no shell); returns whether it started. */
    using ProcessStarter = std::function<bool (const juce::StringArray& arguments)>;

    LinkLauncher();

    /** True for an http:// or https:// address with a host and only the characters of
        RFC 3986 (letters, digits, -._~:/?#[]@!$&'()*+,;= and %), at most 2048 long. */
    static bool isOpenableLink (const juce::String& link);

    /** Whether open would hand this link on: openable, and https:// when httpsOnly is set. */
    bool canOpen (const juce::String& link) const;

    /** Hands a link that canOpen to {"xdg-open", link}; returns whether a process was started. */
    bool open (const juce::String& link) const;

    /** Starts the program as a juce::ChildProcess and keeps it until it has ended. */
    static bool startChildProcess (const juce::StringArray& arguments);

    ProcessStarter startProcess;
    /** Refuse plain http:// (for links that come from outside, such as the news file). */
    bool httpsOnly = false;
};
} // namespace tavrin
