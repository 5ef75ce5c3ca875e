/*
 * Parses the editor and editor-bench command lines and drives a plug-in's editor through
 * EditorSession, printing results as key: value lines on stdout and errors on stderr.
 * parseEditorOptions gathers script text from --do and --script and checks every line with
 * parseStep before anything opens. runEditor opens the editor, optionally starts audio, settles,
 * parses each line again, runs it with runStep and prints new gestures after each step, then takes
 * an optional screenshot, closes and prints a summary. runEditorBench times the first open and
 * each reopen, then measures process CPU while idle; failures return 1 through reportFailure.
 */
#include "EditorCommands.h"

#include "EditorSession.h"
#include "Vst2Plugin.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Printed after a script line that parseStep rejects; it lists every verb of the verbs table.
const char* const editorScriptHelp = "script commands (separated by newlines or ';', '#' starts a comment; MODS: shift, ctrl, alt, joined by '+'):\n"
                                     "  wait MS | move X Y | click X Y [MODS] | rclick X Y [MODS] | dclick X Y [MODS]\n"
                                     "  drag X1 Y1 X2 Y2 [MODS] | wheel X Y STEPS [MODS] | key NAME [MODS] | type TEXT\n"
                                     "  set-param INDEX VALUE (0..1, from an automation thread) | shot PATH.png\n";

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int maxWaitMs = 600000;
constexpr int benchSettleMs = 500;
constexpr int reopenPauseMs = 300;

/** One script line, checked before the editor opens. */
struct ScriptStep
{
    // numbers holds the verb's whole numbers in order, text the key name, file name or typed text,
    // value the set-param value, and modifiers the ORed modifier bits.
    std::string verb;
    std::vector<int> numbers;
    std::string text;
    float value = 0.0f;
    int modifiers = EditorSession::noModifier;
};

struct Verb
{
    const char* name;
    int numNumbers;
    bool takesModifiers;
};

// A verb's whole numbers come first, then the key or file name for key and shot or the value for
// set-param, then one optional modifier word where takesModifiers is set; type takes the rest of
// its line.
const Verb verbs[] = {
    {"wait", 1, false},
    {"move", 2, false},
    {"click", 2, true},
    {"rclick", 2, true},
    {"dclick", 2, true},
    {"drag", 4, true},
    {"wheel", 3, true},
    {"key", 0, true},
    {"type", 0, false},
    {"set-param", 1, false},
    {"shot", 0, false},
};

// Accepts only a whole base-10 word from -1000000 to 1000000: "-5" gives -5, while "", "12x" and
// out-of-range words fail and leave value unchanged.
bool parseInt (const std::string& word, int& value)
{
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol (word.c_str(), &end, 10);

    if (word.empty() || *end != 0 || errno != 0 || parsed < -1000000 || parsed > 1000000)
        return false;

    value = static_cast<int> (parsed);
    return true;
}

// ORs each '+'-separated part into modifiers, so "shift+ctrl" sets both bits; any other part name
// fails.
bool parseModifiers (const std::string& word, int& modifiers)
{
    std::stringstream parts (word);
    std::string part;

    while (std::getline (parts, part, '+'))
    {
        if (part == "shift")
            modifiers |= EditorSession::shift;
        else if (part == "ctrl")
            modifiers |= EditorSession::ctrl;
        else if (part == "alt")
            modifiers |= EditorSession::alt;
        else
            return false;
    }

    return true;
}

// Checks one trimmed line in a fixed order: verb, numbers, wait range, key or file name, set-param
// value, modifiers, then no leftover words; error gets the first problem found.
bool parseStep (const std::string& line, ScriptStep& step, std::string& error)
{
    std::stringstream words (line);
    words >> step.verb;
    const auto* verb = std::find_if (std::begin (verbs), std::end (verbs), [&step] (const Verb& v)
                                     { return step.verb == v.name; });

    if (verb == std::end (verbs))
    {
        error = "unknown command \"" + step.verb + "\"";
        return false;
    }

    std::vector<std::string> arguments;

    for (std::string word; words >> word;)
        arguments.push_back (word);

    if (step.verb == "type")
    {
        // Takes the text from the raw line, not the split words, so inner spacing survives: "type
        // a  b" gives "a  b"; with nothing after the verb, min clamps npos and the text is empty.
        const auto start = line.find ("type") + 4;
        step.text = line.substr (std::min (line.find_first_not_of (" \t", start), line.size()));
        return true;
    }

    size_t next = 0;

    for (int i = 0; i < verb->numNumbers; ++i, ++next)
    {
        // Each number is pushed as 0 and parsed in place, so parsing stops at the first bad or
        // missing word.
        step.numbers.push_back (0);

        if (next >= arguments.size() || !parseInt (arguments[next], step.numbers.back()))
        {
            error = step.verb + " needs " + std::to_string (verb->numNumbers) + " whole numbers";
            return false;
        }
    }

    // wait is the only verb with a numeric range here; the set-param index is checked later in
    // runStep.
    if (step.verb == "wait" && (step.numbers[0] < 0 || step.numbers[0] > maxWaitMs))
    {
        error = "wait takes 0 to " + std::to_string (maxWaitMs) + " ms";
        return false;
    }

    if (step.verb == "key" || step.verb == "shot")
    {
        if (next >= arguments.size())
        {
            error = step.verb + (step.verb == "key" ? " needs a key name" : " needs a file name");
            return false;
        }

        step.text = arguments[next++];
    }

    if (step.verb == "set-param")
    {
        char* end = nullptr;
        // A missing value becomes -1 so the range test fails; a NaN also fails because both
        // comparisons are false, and "0.5x" fails on end.
        step.value = next < arguments.size() ? std::strtof (arguments[next].c_str(), &end) : -1.0f;

        if (next >= arguments.size() || *end != 0 || !(step.value >= 0.0f && step.value <= 1.0f))
        {
            error = "set-param needs a value from 0 to 1";
            return false;
        }

        ++next;
    }

    // Modifiers are one optional word after the other arguments, as in "click 10 20 shift+alt".
    if (verb->takesModifiers && next < arguments.size() && !parseModifiers (arguments[next++], step.modifiers))
    {
        error = "unknown modifier \"" + arguments[next - 1] + "\" (shift, ctrl, alt, joined by '+')";
        return false;
    }

    if (next < arguments.size())
    {
        error = "too many words after " + step.verb;
        return false;
    }

    return true;
}

void addScriptText (const std::string& text, const std::string& where, EditorOptions& options, bool isFile)
{
    std::stringstream lines (text);
    int lineNumber = 0;

    for (std::string line; std::getline (lines, line);)
    {
        ++lineNumber;
        std::stringstream commands (line.substr (0, line.find ('#')));

        for (std::string command; std::getline (commands, command, ';');)
        {
            const auto start = command.find_first_not_of (" \t\r");

            // The length last - start + 1 keeps the command from its first to its last non-blank
            // character.
            if (start != std::string::npos)
                options.script.emplace_back (command.substr (start, command.find_last_not_of (" \t\r") + 1 - start),
                                             isFile ? where + ":" + std::to_string (lineNumber) : where);
        }
    }
}

// Dispatches on the verb; set-param is the only verb left at the end, and its index is checked
// here because parsing runs without the plug-in at hand.
bool runStep (EditorSession& session, Vst2Plugin& plugin, const ScriptStep& step)
{
    const auto& n = step.numbers;

    if (step.verb == "wait")
        return session.pumpFor (n[0]);
    if (step.verb == "move")
        return session.move (n[0], n[1]);
    if (step.verb == "click")
        return session.click (n[0], n[1], EditorSession::Button::left, step.modifiers);
    if (step.verb == "rclick")
        return session.click (n[0], n[1], EditorSession::Button::right, step.modifiers);
    if (step.verb == "dclick")
        return session.doubleClick (n[0], n[1], EditorSession::Button::left, step.modifiers);
    if (step.verb == "drag")
        return session.drag (n[0], n[1], n[2], n[3], step.modifiers);
    if (step.verb == "wheel")
        return session.wheel (n[0], n[1], n[2], step.modifiers);
    if (step.verb == "key")
        return session.key (step.text, step.modifiers);
    if (step.verb == "type")
        return session.typeText (step.text);
    if (step.verb == "shot")
        return session.screenshot (step.text) && std::printf ("screenshot: %s\n", step.text.c_str()) > 0;

    if (n[0] < 0 || n[0] >= plugin.numParams())
    {
        std::fprintf (stderr, "set-param: the plug-in has parameters 0 to %d\n", plugin.numParams() - 1);
        return false;
    }

    // One pump after the automation lets the editor handle the change before the next step.
    session.automate (n[0], step.value);
    return session.pumpOnce();
}

// numPrinted carries over between calls, so each call prints only the gestures recorded since the
// previous one.
void printNewGestures (const EditorSession& session, size_t& numPrinted)
{
    const auto gestures = session.gestures();

    for (; numPrinted < gestures.size(); ++numPrinted)
        std::printf ("gesture: %s\n", gestures[numPrinted].describe().c_str());
}

int reportFailure (const EditorSession& session, const char* during)
{
    std::fprintf (stderr, "quavel-host: editor failed %s: %s\n", during, session.error().c_str());
    return 1;
}

void printPluginXErrors()
{
    const auto errors = EditorSession::pluginXErrors();
    std::printf ("plugin_x_errors: %zu\n", errors.size());

    for (const auto& error : errors)
        std::printf ("plugin_x_error: %s\n", error.c_str());
}

double milliseconds (Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli> (end - start).count();
}

/** Times an open: the effEditOpen call, and until the window first shows pixels the editor drew. */
bool timeOpen (EditorSession& session, double& openMs, double& paintMs)
{
    const auto start = Clock::now();

    if (!session.open())
        return false;

    openMs = milliseconds (start, Clock::now());

    // Both times count from the same start, so paintMs includes openMs; the loop ends at the first
    // capture with any pixel other than windowBackground.
    while (milliseconds (start, Clock::now()) < waitDeadlineMs)
    {
        const auto image = session.capture();

        if (image.isEmpty())
            return false;

        if (image.countPixelsOf (EditorSession::windowBackground) < image.width * image.height)
        {
            paintMs = milliseconds (start, Clock::now());
            return true;
        }

        if (!session.pumpOnce())
            return false;
    }

    // Running out of time is not a failure: paintMs is -1 and the open still counts; only a failed
    // open, an empty capture or a failed pump returns false.
    paintMs = -1.0;
    return true;
}

double processCpuSeconds()
{
    // Sums the user and system CPU time of the whole process, in seconds.
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t)
    { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}
} // namespace

bool parseEditorOptions (int argc, char** argv, EditorOptions& options)
{
    // Options start at argv[3]; the earlier arguments are not read here.
    for (int i = 3; i < argc; ++i)
    {
        const std::string flag = argv[i];

        if (flag == "--audio")
        {
            options.runsAudio = true;
            continue;
        }

        // Every flag except --audio takes the next argument as its value.
        if (i + 1 >= argc)
        {
            std::fprintf (stderr, "missing value after %s\n", flag.c_str());
            return false;
        }

        const std::string value = argv[++i];

        if (flag == "--screenshot")
        {
            options.screenshotPath = value;
        }
        else if (flag == "--do")
        {
            addScriptText (value, "--do", options, false);
        }
        else if (flag == "--script")
        {
            std::ifstream file (value);
            std::stringstream text;

            if (!(text << file.rdbuf()))
            {
                std::fprintf (stderr, "cannot read the script %s\n", value.c_str());
                return false;
            }

            addScriptText (text.str(), value, options, true);
        }
        else if (flag == "--settle-ms" && parseInt (value, options.settleMs) && options.settleMs >= 0 && options.settleMs <= maxWaitMs)
        {
        }
        else
        {
            // A --settle-ms value that is not a whole number from 0 to 600000 also ends here,
            // since the empty branch above is taken only when it parses and fits.
            std::fprintf (stderr, "unknown option %s %s\n", flag.c_str(), value.c_str());
            return false;
        }
    }

    // Every script line is checked now, so a bad line is reported with its origin and the help
    // text before any editor opens.
    for (const auto& [line, where] : options.script)
    {
        ScriptStep step;
        std::string error;

        if (!parseStep (line, step, error))
        {
            std::fprintf (stderr, "%s: %s: %s\n%s", where.c_str(), line.c_str(), error.c_str(), editorScriptHelp);
            return false;
        }
    }

    return true;
}

int runEditor (Vst2Plugin& plugin, const EditorOptions& options)
{
    EditorSession session (plugin);
    std::printf ("effect_name: %s\n", plugin.effectName().c_str());

    if (!session.open())
        return reportFailure (session, "to open");

    int width = 0, height = 0;
    session.windowSize (width, height);
    std::printf ("editor_rect: %d x %d\nwindow: %d x %d\n", session.editorWidth(), session.editorHeight(), width, height);

    if (options.runsAudio)
        session.startAudio();

    if (!session.pumpFor (options.settleMs))
        return reportFailure (session, "while the editor settled");

    size_t numPrinted = 0;

    for (const auto& [line, where] : options.script)
    {
        ScriptStep step;
        std::string error;
        // The result is not checked: this relies on parseEditorOptions having accepted the same
        // lines.
        parseStep (line, step, error);
        std::printf ("> %s\n", line.c_str());

        if (!runStep (session, plugin, step))
        {
            // Gestures recorded up to the failure are printed before the failure message.
            printNewGestures (session, numPrinted);
            return reportFailure (session, ("at " + where + " (" + line + ")").c_str());
        }

        printNewGestures (session, numPrinted);
    }

    if (!options.screenshotPath.empty())
    {
        if (!session.screenshot (options.screenshotPath))
            return reportFailure (session, "to take the screenshot");

        std::printf ("screenshot: %s\n", options.screenshotPath.c_str());
    }

    session.windowSize (width, height);
    std::printf ("window_at_close: %d x %d\n", width, height);
    session.stopAudio();
    session.close();

    if (session.hasFailed())
        return reportFailure (session, "to close");

    printNewGestures (session, numPrinted);
    // counts is indexed by gesture kind and printed as begin, automate and end for kinds 0, 1 and
    // 2.
    int counts[3]{};

    for (const auto& gesture : session.gestures())
        ++counts[static_cast<int> (gesture.kind)];

    std::printf ("gestures: begin=%d automate=%d end=%d\nsize_window_requests: %d\n", counts[0], counts[1], counts[2], session.sizeWindowRequests());
    printPluginXErrors();
    return 0;
}

bool parseEditorBenchOptions (int argc, char** argv, EditorBenchOptions& options)
{
    // Flags come in pairs from argv[3]; an odd trailing word is never read by the loop but fails
    // the parity test below.
    for (int i = 3; i + 1 < argc; i += 2)
    {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];

        if (flag == "--idle-seconds")
            options.idleSeconds = std::atof (value.c_str());
        else if (flag == "--reopens")
            options.reopens = std::atoi (value.c_str());
        else
            return false;
    }

    // atof and atoi give 0 for words that are not numbers, which these ranges reject, so
    // "--reopens x" fails as 0 reopens.
    if ((argc - 3) % 2 != 0 || !(options.idleSeconds > 0.0 && options.idleSeconds <= 600.0) || options.reopens < 1 || options.reopens > 100)
    {
        std::fprintf (stderr, "editor-bench takes --idle-seconds S (0..600] and --reopens N (1..100)\n");
        return false;
    }

    return true;
}

int runEditorBench (Vst2Plugin& plugin, const EditorBenchOptions& options)
{
    EditorSession session (plugin);
    std::printf ("effect_name: %s\n", plugin.effectName().c_str());
    double openMs = 0.0, paintMs = 0.0;

    if (!timeOpen (session, openMs, paintMs))
        return reportFailure (session, "to open");

    std::printf ("editor_rect: %d x %d\n", session.editorWidth(), session.editorHeight());
    std::printf ("first_open_ms=%.1f first_paint_ms=%.1f\n", openMs, paintMs);
    std::vector<double> laterOpens, laterPaints;

    // Each run keeps the editor open 300 ms, closes it, waits 300 ms and times a fresh open.
    for (int run = 0; run < options.reopens; ++run)
    {
        if (!session.pumpFor (reopenPauseMs))
            return reportFailure (session, "while open");

        session.close();

        if (!session.pumpFor (reopenPauseMs) || !timeOpen (session, openMs, paintMs))
            return reportFailure (session, "to open again");

        laterOpens.push_back (openMs);
        laterPaints.push_back (paintMs);
    }

    // Sorts a copy and takes the upper middle: 4 values give the third smallest, 5 values the
    // third; reopens is at least 1, so the list is never empty.
    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };

    std::printf ("later_open_ms=%.1f later_paint_ms=%.1f (median of %d)\n", median (laterOpens), median (laterPaints), options.reopens);

    // The editor settles 500 ms after the last reopen before the idle measurement starts.
    if (!session.pumpFor (benchSettleMs))
        return reportFailure (session, "while open");

    const auto wallStart = Clock::now();
    const double cpuStart = processCpuSeconds();

    if (!session.pumpFor (static_cast<int> (options.idleSeconds * 1000.0)))
        return reportFailure (session, "while idle");

    const double cpuSeconds = processCpuSeconds() - cpuStart;
    const double wallSeconds = milliseconds (wallStart, Clock::now()) / 1000.0;
    // Process CPU seconds over wall seconds as a percent: 0.3 s of CPU over 10 s gives 3.00; time
    // from all threads is summed, so the figure can exceed 100.
    std::printf ("idle_cpu_percent=%.2f (process CPU over %.1f s with the editor open)\n", 100.0 * cpuSeconds / wallSeconds, wallSeconds);

    session.close();

    if (session.hasFailed())
        return reportFailure (session, "to close");

    printPluginXErrors();
    return 0;
}
