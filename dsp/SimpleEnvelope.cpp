#include "SimpleEnvelope.h"

#include <cmath>

void SimpleEnvelope::setTimes (float attackMs, float releaseMs) noexcept
{
    // a time of 0 or less would divide by zero or grow without bound
    attackMs = attackMs > 0.01f ? attackMs : 0.01f;
    releaseMs = releaseMs > 0.01f ? releaseMs : 0.01f;
    attackCoefficient = (float) std::exp (-1.0 / ((double) attackMs * sampleRate * 0.001));
    releaseCoefficient = (float) std::exp (-1.0 / ((double) releaseMs * sampleRate * 0.001));
}
