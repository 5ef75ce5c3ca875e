/*
 * Checks a link's scheme, host and characters, then hands it as one argument to a child process
 * through a replaceable starter. The default starter keeps each started process in a static list
 * and drops those that have ended on the next launch.
 */
#include "LinkLauncher.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrin
{
namespace
{
constexpr int maxLinkLength = 2048;
constexpr const char* opener = "xdg-open";

bool isAddressCharacter (juce::juce_wchar c)
{
    // The c < 128 test keeps letters and digits to ASCII, so other alphabets are refused.
    if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        return true;

    return juce::String ("-._~:/?#[]@!$&'()*+,;=%").containsChar (c);
}
} // namespace

LinkLauncher::LinkLauncher()
    : startProcess (startChildProcess)
{
}

bool LinkLauncher::isOpenableLink (const juce::String& link)
{
    if (link.isEmpty() || link.length() > maxLinkLength)
        return false;

    juce::String rest;

    if (link.startsWithIgnoreCase ("https://"))
        rest = link.substring (8);
    else if (link.startsWithIgnoreCase ("http://"))
        rest = link.substring (7);
    else
        return false;

    const int hostEnd = rest.indexOfAnyOf ("/?#");
    const auto host = hostEnd < 0 ? rest : rest.substring (0, hostEnd);

    if (host.isEmpty())
        return false;

    // The whole link, scheme included, is checked, so spaces, quotes and control characters refuse
    // it.
    for (auto p = link.getCharPointer(); !p.isEmpty(); ++p)
        if (!isAddressCharacter (*p))
            return false;

    return true;
}

bool LinkLauncher::canOpen (const juce::String& link) const
{
    return isOpenableLink (link) && (!httpsOnly || link.startsWithIgnoreCase ("https://"));
}

bool LinkLauncher::open (const juce::String& link) const
{
    if (!canOpen (link) || !startProcess)
        return false;

    return startProcess ({opener, link});
}

bool LinkLauncher::startChildProcess (const juce::StringArray& arguments)
{
    // Kept until they end, so that each finished child is reaped (isRunning waits on it).
    static std::vector<std::unique_ptr<juce::ChildProcess>> children;

    children.erase (std::remove_if (children.begin(), children.end(), [] (const auto& child)
                                    { return !child->isRunning(); }),
                    children.end());

    auto child = std::make_unique<juce::ChildProcess>();

    // A process that fails to start is not kept.
    if (!child->start (arguments, 0))
        return false;

    children.push_back (std::move (child));
    return true;
}
} // namespace tavrin
