#pragma once

#include <memory>
#include <string>

class Vst2Plugin;

/** What every stress check is given. */
struct StressContext
{
    std::string path;
    bool isQuick = false;
    /** Where checks that take screenshots write them. */
    std::string shotFolder;
};

/** The problems one check found: the first becomes its FAIL reason, all are logged to stderr. */
struct StressProblems
{
    std::string check;
    int count = 0;
    std::string first;

    void add (const std::string& text);
    std::string reason() const;
};

/** Records what the check is doing, so that a crash or a hang can say where it happened. */
void setStressStep (const std::string& text);

/** Loads and opens the effect as a host does and gives it its rate, block length and stereo
    arrangement; not yet resumed. nullptr (with a problem added) when it cannot be loaded. */
std::unique_ptr<Vst2Plugin> loadStressInstance (const StressContext& context, StressProblems& problems, double sampleRate, int blockSize);

/** Whether this build runs under a sanitizer (everything is several times slower). */
bool isSanitizedBuild();

/** The editor's checks (EditorStress.cpp), each run in its own process on its own X display. */
void checkEditorOpenClose (const StressContext& context, StressProblems& problems);
void checkEditorTwoInstances (const StressContext& context, StressProblems& problems);
void checkEditorHostClose (const StressContext& context, StressProblems& problems);
void checkEditorScales (const StressContext& context, StressProblems& problems);
void checkEditorOpenGl (const StressContext& context, StressProblems& problems);
void checkEditorPopups (const StressContext& context, StressProblems& problems);
