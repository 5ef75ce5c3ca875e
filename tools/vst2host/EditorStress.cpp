// The editor's stress checks: the editor opened, resized, redrawn and closed while audio, automation
// and state restores run, as hostile hosts do it. Each runs in its own process (Stress.cpp) on its
// own Xvfb, so that synthetic input meets only its own windows.

#include "EditorSession.h"
#include "PanelActions.h"
#include "PrivateXvfb.h"
#include "StressCheck.h"
#include "TextFormat.h"
#include "Vst2Plugin.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double audioRate = 48000.0;
constexpr int audioBlock = 256;
// Room for the editor at 200 % (960 x 1190) and two editors side by side at 100 %.
constexpr const char* screenGeometry = "2048x1536x24";
constexpr int secondWindowX = 1000;
constexpr int audioWarmUpMs = 200;
// A bare X server has no window manager, so the atoms a window manager would make do not exist;
// the plug-in's toolkit asks for their properties anyway. Those errors name atom 0 (None).
constexpr const char* missingAtomError = "BadAtom";
constexpr const char* noneResource = "on resource 0x0";
// Resident size growth over the open/close cycles that counts as a leak.
constexpr long maxGrowthBytes = 96L << 20;

/** The editor's size at each scale of the table (the design size times the scale, truncated). */
struct ScaleSize
{
    double scale;
    int width, height;
};
constexpr ScaleSize scaleTable[] = {{0.5, 240, 297}, {0.75, 360, 446}, {1.0, 480, 595}, {1.25, 600, 743}, {1.5, 720, 892}, {2.0, 960, 1190}};

const ScaleSize& sizeAt (double scale)
{
    return *std::find_if (std::begin (scaleTable), std::end (scaleTable), [scale] (const ScaleSize& s)
                          { return s.scale == scale; });
}

/** How long to let the toolkit finish work it put off (a deferred deletion), where nothing shows
    when it is done: sanitizer builds run several times slower. Everything that can be seen (a
    window, a menu, a panel, a setting on disk) is waited for instead, up to waitDeadlineMs. */
int deferredWorkMs (int releaseMs)
{
    return isSanitizedBuild() ? releaseMs * 8 : releaseMs;
}

/** The top bar's preset name, in panel units at 100 %. */

//==============================================================================
/** This process's own X display, kept up by a connection of its own until the process ends. */
bool useOwnDisplay (StressProblems& problems)
{
    std::string error;

    if (!startPrivateXvfb (screenGeometry, error) || !keepXDisplayOpen (error))
    {
        problems.add (error);
        return false;
    }

    return true;
}

/** The plug-in's data folder: the one the runner set, or a new one with the news turned off, so
    that no check writes into the user's own settings. */
std::filesystem::path dataFolder()
{
    if (const char* set = std::getenv ("XDG_DATA_HOME"); set != nullptr && *set != 0)
        return set;

    char folder[] = "/tmp/quavel-stress-XXXXXX";

    if (mkdtemp (folder) == nullptr)
        return "/tmp";

    setenv ("XDG_DATA_HOME", folder, 1);
    return folder;
}

std::filesystem::path settingsFolder()
{
    const auto folder = dataFolder() / "Zembrot" / "Settings";
    std::filesystem::create_directories (folder);
    return folder;
}

/** The maker-wide settings: news off, OpenGL drawing as given. */
void writeMakerSettings (bool accelerateGui)
{
    std::ofstream (settingsFolder() / "Zembrot.zbs") << "<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"0\" ZB-AccelerateGUI=\"" << (accelerateGui ? 1 : 0) << "\"/>\n";
}

/** The per-product settings as an earlier session left them. */
void writeWindowScale (double scale)
{
    std::ofstream (settingsFolder() / "Quavel.zbs") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quavel_GLOBAL_SETTINGS WindowSize=\"" << scale << "\"/>\n";
}

/** The text of a settings attribute, empty when the file or the attribute is missing. */
std::string readSetting (const char* file, const std::string& key)
{
    std::ifstream in (settingsFolder() / file);
    std::stringstream text;
    text << in.rdbuf();
    const auto all = text.str();
    const auto at = all.find (" " + key + "=\"");

    if (at == std::string::npos)
        return {};

    const auto start = at + key.size() + 3;
    return all.substr (start, all.find ('"', start) - start);
}

std::string shotPath (const StressContext& context, const std::string& name)
{
    std::error_code ignored;
    std::filesystem::create_directories (context.shotFolder, ignored);
    return (std::filesystem::path (context.shotFolder) / name).string();
}

long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

//==============================================================================
std::unique_ptr<Vst2Plugin> openInstance (const StressContext& context, StressProblems& problems)
{
    auto plugin = loadStressInstance (context, problems, audioRate, audioBlock);

    if (plugin != nullptr)
        plugin->resume();

    return plugin;
}

/** The plug-in's X errors so far, as problems; false when there was one. */
bool checkXErrors (StressProblems& problems, const std::string& during)
{
    const int before = problems.count;

    for (const auto& error : EditorSession::pluginXErrors())
        if (error.find (missingAtomError) == std::string::npos || error.find (noneResource) == std::string::npos)
            problems.add (during + ": the plug-in's " + error);

    EditorSession::clearPluginXErrors();
    return problems.count == before;
}

/** A session's failure and the plug-in's X errors so far, as problems; false when there was one. */
bool checkSession (const EditorSession& session, StressProblems& problems, const std::string& during)
{
    if (session.hasFailed())
        problems.add (during + ": " + session.error());

    return checkXErrors (problems, during) && !session.hasFailed();
}

/** The audio thread's verdict: every sample finite, and (outside sanitizer builds, where all is
    slower) no block that outlasted its own duration because processReplacing waited on a lock, a
    sleep or I/O: the audio thread never waits for the editor. Blocks that took long in page
    faults or on the CPU, or were preempted by other processes on a shared machine, are reported,
    not failed. */
void checkAudio (const EditorSession& session, StressProblems& problems, const std::string& during)
{
    const auto report = session.audioReport();
    std::fprintf (stderr, "%s: note: %s: %lld blocks, the longest took %.2f ms of its %.2f ms; %lld took longer than they last: %lld waiting, %lld in page faults, %lld busy on the CPU, the rest preempted\n",
                  problems.check.c_str(), during.c_str(), static_cast<long long> (report.blocks), report.longestBlockSeconds * 1000.0,
                  report.blockSeconds * 1000.0, static_cast<long long> (report.overlongBlocks), static_cast<long long> (report.overlongWaitingBlocks),
                  static_cast<long long> (report.overlongPagingBlocks), static_cast<long long> (report.overlongBusyBlocks));

    if (report.blocks == 0)
        problems.add (during + ": the audio thread processed no block");

    if (report.nonFiniteSamples > 0)
        problems.add (format ("%s: %lld output samples were not finite", during.c_str(), static_cast<long long> (report.nonFiniteSamples)));

    // A block that outlasted its duration because processReplacing waited (a lock, a sleep, I/O)
    // is the plug-in's fault. One slowed by page faults or preemption is the machine's: the first
    // editor of a process makes the toolkit fork a settings query, and every page the audio thread
    // writes after a fork is copied once. Those are reported above only, as is all timing under
    // sanitizers.
    if (report.overlongWaitingBlocks > 0 && !isSanitizedBuild())
        problems.add (format ("%s: in %lld blocks processReplacing waited and took longer than the block lasts (the longest block took %.2f ms of %.2f ms): "
                              "the audio would have dropped out",
                              during.c_str(), static_cast<long long> (report.overlongWaitingBlocks), report.longestBlockSeconds * 1000.0,
                              report.blockSeconds * 1000.0));
}

/** Starts the session's audio thread and lets it run a moment through every oversampling factor
    before anything else happens, as a host's audio runs before its user opens an editor: the
    first blocks at each factor touch fresh memory. */
void startAudioFirst (EditorSession& session, Vst2Plugin& plugin)
{
    session.startAudio (audioRate, audioBlock);

    for (int index = 0; index < plugin.numParams(); ++index)
    {
        if (plugin.paramName (index) != "Oversampling")
            continue;

        const float original = plugin.getParameter (index);

        for (const float value : {0.25f, 0.5f, 0.75f, 1.0f})
        {
            session.automate (index, value);
            std::this_thread::sleep_for (std::chrono::milliseconds (audioWarmUpMs / 4));
        }

        session.automate (index, original);
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (audioWarmUpMs));
}

/** Whether a capture shows a drawn panel: many colours, none covering most of it. */
bool isDrawn (const EditorImage& image)
{
    if (image.isEmpty())
        return false;

    std::unordered_map<uint32_t, int> counts;

    for (int y = 0; y < image.height; y += 3)
        for (int x = 0; x < image.width; x += 3)
            ++counts[image.pixel (x, y)];

    int most = 0, all = 0;

    for (const auto& [colour, count] : counts)
        most = std::max (most, count), all += count;

    return counts.size() >= 64 && most * 2 < all;
}

/** Runs the loop until the window shows a drawn panel (an OpenGL context takes a while to show its
    first frame), up to waitDeadlineMs. */
bool waitForPanel (EditorSession& session)
{
    return session.pumpUntil ([&session]
                              { return isDrawn (session.capture()); });
}

/** Opens the editor and waits for its panel. */
bool openAndDraw (EditorSession& session, StressProblems& problems, const std::string& during)
{
    const bool isOpen = session.open();
    const bool hasDrawn = isOpen && waitForPanel (session);

    if (!isOpen)
        return checkSession (session, problems, during), false;

    if (!hasDrawn)
    {
        if (checkSession (session, problems, during))
            problems.add (format ("%s: the editor's window shows no panel within %d s", during.c_str(), waitDeadlineMs / 1000));

        return false;
    }

    return checkSession (session, problems, during);
}

/** A new instance's editor opened, drawn and closed: the plug-in still works. */
void checkStillWorks (const StressContext& context, StressProblems& problems, const std::string& after)
{
    setStressStep ("a new instance's editor after " + after);
    auto plugin = openInstance (context, problems);

    if (plugin == nullptr)
        return;

    EditorSession session (*plugin);
    openAndDraw (session, problems, "a new instance's editor after " + after);
}

//==============================================================================
/** Restores one chunk over and over from its own thread, as a host's project recall does. */
class ChunkRestorer
{
public:
    explicit ChunkRestorer (Vst2Plugin& pluginToUse)
        : plugin (pluginToUse), chunk (plugin.getChunk())
    {
        thread = std::thread ([this]
                              {
                                  while (!chunk.empty() && keepRunning)
                                  {
                                      plugin.setChunk (chunk.data(), chunk.size());
                                      ++restores;
                                      std::this_thread::sleep_for (std::chrono::milliseconds (7));
                                  } });
    }

    ~ChunkRestorer()
    {
        keepRunning = false;
        thread.join();
    }

    bool hasChunk() const { return !chunk.empty(); }
    int count() const { return restores.load(); }

private:
    Vst2Plugin& plugin;
    const std::vector<char> chunk;
    std::atomic<bool> keepRunning{true};
    std::atomic<int> restores{0};
    std::thread thread;
};
} // namespace

//==============================================================================
void checkEditorOpenClose (const StressContext& context, StressProblems& problems)
{
    const int numCycles = context.isQuick ? 25 : 100;
    constexpr int cyclesBeforeBaseline = 10;

    if (!useOwnDisplay (problems))
        return;

    setStressStep ("editor open/close: opening the plug-in");
    auto plugin = openInstance (context, problems);

    if (plugin == nullptr)
        return;

    {
        EditorSession session (*plugin);
        startAudioFirst (session, *plugin);
        session.startAutomation();
        ChunkRestorer restorer (*plugin);
        long baseline = 0;

        if (!restorer.hasChunk())
            problems.add ("the plug-in gave no chunk, so no state was restored from a third thread");

        for (int cycle = 1; cycle <= numCycles; ++cycle)
        {
            const auto during = format ("cycle %d of %d", cycle, numCycles);
            setStressStep ("editor open/close while audio, automation and chunk restores run: " + during);

            if (!session.open() || !session.pumpFor (30))
            {
                checkSession (session, problems, during);
                break;
            }

            session.close();

            if (!checkSession (session, problems, during))
                break;

            if (cycle == cyclesBeforeBaseline)
                baseline = residentBytes();
        }

        session.stopAutomation();
        session.stopAudio();
        std::fprintf (stderr, "%s: note: %d chunk restores\n", problems.check.c_str(), restorer.count());
        checkAudio (session, problems, "while the editor opened and closed");
        const long growth = residentBytes() - baseline;
        std::fprintf (stderr, "%s: note: resident size grew by %.1f MB from cycle %d to the end\n", problems.check.c_str(), growth / 1048576.0,
                      cyclesBeforeBaseline);

        // Sanitizers hold freed memory back on purpose; their leak check covers those builds.
        if (baseline > 0 && growth > maxGrowthBytes && !isSanitizedBuild())
            problems.add (format ("the resident size grew by %.1f MB over %d editor cycles", growth / 1048576.0, numCycles - cyclesBeforeBaseline));
    }

    setStressStep ("editor open/close: closing the plug-in");
}

//==============================================================================
void checkEditorTwoInstances (const StressContext& context, StressProblems& problems)
{
    const int numRounds = context.isQuick ? 2 : 4;

    if (!useOwnDisplay (problems))
        return;

    for (int round = 1; round <= numRounds; ++round)
    {
        const auto during = format ("round %d of %d", round, numRounds);
        setStressStep ("two instances: opening both editors, " + during);
        auto first = openInstance (context, problems);
        auto second = openInstance (context, problems);

        if (first == nullptr || second == nullptr)
            return;

        EditorSession stays (*first);
        auto closes = std::make_unique<EditorSession> (*second);
        closes->placeAt (secondWindowX, 0);
        closes->startAudio (audioRate, audioBlock);
        startAudioFirst (stays, *first);

        if (!openAndDraw (stays, problems, "the first editor, " + during) || !openAndDraw (*closes, problems, "the second editor, " + during))
            return;

        const auto before = stays.capture();
        // Darker in odd rounds, lighter in even ones, so that every round changes the panel
        // whichever pass comes last (the store keeps one set for all instances).
        const bool isDarker = round % 2 == 1;
        const int firstChoice = isDarker ? 0 : PanelActions::brightnessChoices - 1;
        const int secondChoice = isDarker ? 1 : PanelActions::brightnessChoices - 2;
        setStressStep ("two instances: both start a brightness pass, " + during);

        if (!PanelActions::chooseBrightness (stays, 1.0, firstChoice) ||
            !PanelActions::chooseBrightness (*closes, 1.0, secondChoice))
        {
            checkSession (stays, problems, "choosing the first brightness, " + during);
            checkSession (*closes, problems, "choosing the second brightness, " + during);
            return;
        }

        // The host closes the second instance while its pass runs: effEditClose, then effClose.
        setStressStep ("two instances: closing the second while its pass runs, " + during);
        closes->stopAudio();
        checkAudio (*closes, problems, "the second instance, " + during);
        closes.reset();
        second.reset();

        setStressStep ("two instances: the first editor rebuilds after its pass, " + during);
        const bool hasRebuilt = stays.pumpUntil ([&]
                                                 { return stays.capture().countDifferentPixels (before, 8) > before.width * before.height / 20; });

        if (!hasRebuilt)
            problems.add ("the first editor did not show its new brightness after the second instance closed, " + during);
        else if (!waitForPanel (stays))
            problems.add ("the first editor's window shows no panel after its pass, " + during);

        stays.stopAudio();
        checkAudio (stays, problems, "the first instance, " + during);
        checkSession (stays, problems, during);

        if (problems.count > 0)
            return;
    }
}

//==============================================================================
void checkEditorHostClose (const StressContext& context, StressProblems& problems)
{
    const int numRounds = context.isQuick ? 3 : 10;
    const int numQuickReopens = context.isQuick ? 5 : 20;

    if (!useOwnDisplay (problems))
        return;

    for (int round = 1; round <= numRounds; ++round)
    {
        const auto during = format ("round %d of %d", round, numRounds);
        setStressStep ("host close: effClose with the editor open, " + during);
        auto plugin = openInstance (context, problems);

        if (plugin == nullptr)
            return;

        auto session = std::make_unique<EditorSession> (*plugin);
        startAudioFirst (*session, *plugin);

        if (!openAndDraw (*session, problems, during))
            return;

        // As a host that stops the audio and closes the plug-in without effEditClose, and removes
        // its window only afterwards.
        session->stopAudio();
        checkAudio (*session, problems, during);
        session->forgetEditor();
        plugin->close();
        session.reset();
        plugin.reset();

        if (!checkXErrors (problems, "after effClose with the editor open, " + during))
            return;
    }

    checkStillWorks (context, problems, "effClose with the editor open");

    setStressStep ("host close: the editor opened again right after a close");
    auto plugin = openInstance (context, problems);

    if (plugin == nullptr)
        return;

    EditorSession session (*plugin);

    for (int reopen = 1; reopen <= numQuickReopens; ++reopen)
    {
        // No loop round between close and open: the toolkit's deferred work meets the new editor.
        if (!session.open())
            break;

        session.close();
    }

    if (checkSession (session, problems, "opening again right after a close") &&
        openAndDraw (session, problems, "the editor after quick reopens"))
    {
        session.close();
        openAndDraw (session, problems, "the editor opened right after a drawn one closed");
    }
}

//==============================================================================
void checkEditorScales (const StressContext& context, StressProblems& problems)
{
    const double scales[] = {0.5, 0.75, 1.0, 1.5, 2.0};

    if (!useOwnDisplay (problems))
        return;

    for (size_t i = 0; i < std::size (scales); ++i)
    {
        const auto& opened = sizeAt (scales[i]);
        const auto& resized = sizeAt (scales[(i + 1) % std::size (scales)]);
        const auto during = format ("opened at %g %%", opened.scale * 100.0);
        setStressStep ("scales: " + during);
        writeWindowScale (opened.scale);
        auto plugin = openInstance (context, problems);

        if (plugin == nullptr)
            return;

        {
            EditorSession session (*plugin);

            if (!openAndDraw (session, problems, during))
                return;

            int width = 0, height = 0;
            session.windowSize (width, height);

            if (session.editorWidth() != opened.width || session.editorHeight() != opened.height || width != opened.width || height != opened.height)
                problems.add (format ("%s: the editor reports %d x %d and its window is %d x %d; the table says %d x %d", during.c_str(),
                                      session.editorWidth(), session.editorHeight(), width, height, opened.width, opened.height));

            if (!session.screenshot (shotPath (context, format ("editor-scale-%d.png", static_cast<int> (opened.scale * 100.0)))))
                checkSession (session, problems, during + ", screenshot");

            // The host resizes its window to the next scale's size; the editor follows.
            setStressStep (format ("scales: %s, resized by the host to %d x %d", during.c_str(), resized.width, resized.height));

            if (!session.resizeByHost (resized.width, resized.height))
                return checkSession (session, problems, during + ", resizing"), void();

            // The editor reports the new size, and its window has it.
            const bool hasFollowed = session.pumpUntil ([&]
                                                        {
                                                            int w = 0, h = 0, windowWidth = 0, windowHeight = 0;
                                                            return plugin->editorRect (w, h) && w == resized.width && h == resized.height &&
                                                                   session.windowSize (windowWidth, windowHeight) && windowWidth == resized.width &&
                                                                   windowHeight == resized.height; });
            int rectWidth = 0, rectHeight = 0;
            plugin->editorRect (rectWidth, rectHeight);
            session.windowSize (width, height);

            if (!hasFollowed || width != resized.width || height != resized.height)
                problems.add (format ("%s, resized by the host to %d x %d: the editor reports %d x %d and the window is %d x %d", during.c_str(),
                                      resized.width, resized.height, rectWidth, rectHeight, width, height));
            else if (!waitForPanel (session))
                problems.add (during + ", resized by the host: the window shows no panel");

            session.screenshot (shotPath (context, format ("editor-scale-%d-resized-to-%d.png", static_cast<int> (opened.scale * 100.0),
                                                           static_cast<int> (resized.scale * 100.0))));
            checkSession (session, problems, during + ", resized by the host");
        }

        plugin.reset();
        const auto saved = readSetting ("Quavel.zbs", "WindowSize");

        if (saved.empty() || std::abs (std::atof (saved.c_str()) - resized.scale) > 1.0e-6)
            problems.add (format ("%s and resized to %g %%: the settings keep WindowSize=\"%s\"", during.c_str(), resized.scale * 100.0, saved.c_str()));

        if (problems.count > 0)
            return;
    }
}

//==============================================================================
void checkEditorOpenGl (const StressContext& context, StressProblems& problems)
{
    struct Case
    {
        double scale;
        bool isSwitchedInMenu;
    };
    const Case cases[] = {{0.75, false}, {1.25, false}, {0.75, true}, {1.25, true}};

    if (!useOwnDisplay (problems))
        return;

    for (const auto& c : cases)
    {
        const auto during = format ("OpenGL at %g %%, %s", c.scale * 100.0, c.isSwitchedInMenu ? "switched on in the options menu" : "on in the maker-wide settings");
        setStressStep (during);
        writeMakerSettings (!c.isSwitchedInMenu);
        writeWindowScale (c.scale);
        auto plugin = openInstance (context, problems);

        if (plugin == nullptr)
            return;

        {
            EditorSession session (*plugin);

            if (!openAndDraw (session, problems, during + ", before"))
                return;

            if (c.isSwitchedInMenu && !PanelActions::toggleOpenGl (session, c.scale))
                return checkSession (session, problems, during), void();

            if (!session.pumpUntil ([]
                                    { return readSetting ("Zembrot.zbs", "ZB-AccelerateGUI") == "1"; }))
                problems.add (format ("%s: within %d s the maker-wide settings do not say ZB-AccelerateGUI=\"1\"", during.c_str(), waitDeadlineMs / 1000));

            if (!waitForPanel (session))
                problems.add (during + ": the window shows no panel");

            session.screenshot (shotPath (context, format ("editor-opengl-%d-%s.png", static_cast<int> (c.scale * 100.0), c.isSwitchedInMenu ? "menu" : "settings")));

            // Off again through the menu: the panel goes back to software drawing.
            if (c.isSwitchedInMenu)
            {
                if (!PanelActions::toggleOpenGl (session, c.scale))
                    return checkSession (session, problems, during + ", switching off"), void();

                if (!session.pumpUntil ([]
                                        { return readSetting ("Zembrot.zbs", "ZB-AccelerateGUI") == "0"; }))
                    problems.add (format ("%s: switched off, within %d s the maker-wide settings do not say ZB-AccelerateGUI=\"0\"", during.c_str(),
                                          waitDeadlineMs / 1000));

                if (!waitForPanel (session))
                    problems.add (during + ": switched off again, the window shows no panel");
            }

            checkSession (session, problems, during);
        }

        plugin.reset();

        if (problems.count > 0)
            return;
    }

    writeMakerSettings (false);
}

//==============================================================================
namespace
{
struct Popup
{
    const char* name;
    std::function<bool (EditorSession&)> open;
};

/** A preset on disk, so that the delete button has one to ask about. */
void writePreset()
{
    const auto folder = dataFolder() / "Zembrot" / "Presets" / "Quavel";
    std::filesystem::create_directories (folder);
    std::ofstream (folder / "Stress.zbp") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Quavel_SETTINGS Mix=\"0.5\"/>\n";
}
} // namespace

void checkEditorPopups (const StressContext& context, StressProblems& problems)
{
    using namespace PanelActions;
    const Popup popups[] = {
        {"the knob's menu", [] (EditorSession& s)
         { return s.click (inputKnobX, inputKnobY, EditorSession::Button::right); }},
        {"the value entry", [] (EditorSession& s)
         { return s.click (inputKnobX, inputKnobY, EditorSession::Button::left, EditorSession::shift); }},
        {"the options menu", [] (EditorSession& s)
         { return openOptionsMenu (s, 1.0); }},
        {"the delete confirmation", [] (EditorSession& s)
         { return loadNextPreset (s) && s.click (deletePresetX, deletePresetY); }},
    };

    if (!useOwnDisplay (problems))
        return;

    writeMakerSettings (false);
    writeWindowScale (1.0);
    writePreset();

    for (const auto& popup : popups)
    {
        for (const bool isPluginClosed : {false, true})
        {
            const auto during = std::string (popup.name) + (isPluginClosed ? " open when the plug-in is closed" : " open when the editor closes");
            setStressStep ("popups: " + during);
            auto plugin = openInstance (context, problems);

            if (plugin == nullptr)
                return;

            auto session = std::make_unique<EditorSession> (*plugin);

            if (!openAndDraw (*session, problems, during))
                return;

            const auto before = session->capture();

            if (!popup.open (*session))
                return checkSession (*session, problems, during), void();

            // Whatever opened covers part of the panel.
            if (!session->pumpUntil ([&]
                                     { return session->capture().countDifferentPixels (before, 8) >= 500; }))
                problems.add (format ("%s: it did not open within %d s", during.c_str(), waitDeadlineMs / 1000));

            if (isPluginClosed)
            {
                session->forgetEditor();
                plugin->close();
                session.reset();
                plugin.reset();
                checkStillWorks (context, problems, during);
            }
            else
            {
                session->close();
                checkSession (*session, problems, during);
                openAndDraw (*session, problems, during + ", the editor opened again");
                session->pumpFor (deferredWorkMs (600));

                checkSession (*session, problems, during + ", the editor opened again");
            }

            if (problems.count > 0)
                return;
        }
    }
}
