#pragma once

#include "Quavel.h"

/** The editor factory that every processor the host gets is given: a new QuavelEditor on that
    processor. Whatever else builds a processor and opens its editor gives it the same. */
Quavel::EditorFactory makeQuavelEditorFactory();
