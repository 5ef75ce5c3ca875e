#pragma once

#include <string>
#include <vector>

class Vst2Plugin;

/** What `quavel-host editor` does, besides opening the editor. */
struct EditorOptions
{
    /** Written after the script has run, when not empty. */
    std::string screenshotPath;
    /** Script lines, each with the place it came from ("--do", or "FILE:LINE"), in order. */
    std::vector<std::pair<std::string, std::string>> script;
    bool runsAudio = false;
    /** How long the editor stays open before the script starts, so it can draw. */
    int settleMs = 500;
};

/** Reads argv[3..] into options; prints what is wrong and returns false on a bad argument. */
bool parseEditorOptions (int argc, char** argv, EditorOptions& options);

/** Opens the editor of the opened, resumed plug-in under X11, runs the script and prints every
    gesture the plug-in sent. Returns the process exit code. */
int runEditor (Vst2Plugin& plugin, const EditorOptions& options);

struct EditorBenchOptions
{
    double idleSeconds = 5.0;
    int reopens = 3;
};

bool parseEditorBenchOptions (int argc, char** argv, EditorBenchOptions& options);

/** Times the first open of the editor in this process, later opens (median), and the process's CPU
    time per second with the editor open and idle. Returns the process exit code. */
int runEditorBench (Vst2Plugin& plugin, const EditorBenchOptions& options);

/** The script commands, for the usage text. */
extern const char* const editorScriptHelp;
