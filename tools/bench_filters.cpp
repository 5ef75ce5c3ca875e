// Times the band filter network at 16x oversampling of 48 kHz (768 kHz stereo): the scalar
// reference (processSample) against the vector block path (processBlock), steady and while an
// "Impedance" change ramps every resonance. Not part of the build or of CI; build by hand:
//
//   c++ -O3 -std=c++17 -Idsp tools/bench_filters.cpp dsp/SmoothedSvf.cpp dsp/BandFilterNetwork.cpp -o /tmp/bench_filters
//   /tmp/bench_filters [seconds of audio per case, default 5]
//
// Prints ns per stereo sample (mean, and the fastest block) and the mean's fraction of real time
// at 768 kHz (1302 ns per sample).

#include "BandFilterNetwork.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double rate = 768000.0;
constexpr int blockSize = 256 * 16;

void setUp (BandFilterNetwork& network)
{
    network.prepare (rate);
    network.dryWeight.setCurrentAndTargetValue (0.0f);
    network.inputGain.setCurrentAndTargetValue (0.666f);
    for (int k = 0; k < BandFilterNetwork::numBands; ++k)
    {
        network.selectionGains[(size_t) k].setCurrentAndTargetValue (k == 5 ? 1.0f : 0.0f);
        network.bandGains[(size_t) k].setCurrentAndTargetValue (0.25f);
    }
    network.setBandResonances (0.8148f * 0.25f, 0.8064f * 0.25f);
    network.reset();
}

struct Timing
{
    double meanNs;
    double bestNs; // the fastest block: robust against other load on the machine
};

template <typename Process>
Timing nsPerSample (bool isRamping, double seconds, Process&& process)
{
    BandFilterNetwork network;
    setUp (network);

    std::mt19937 generator (1);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    std::vector<float> inLeft (blockSize), inRight (blockSize), left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        inLeft[(size_t) i] = noise (generator);
        inRight[(size_t) i] = noise (generator);
    }

    const int numBlocks = std::max (1, (int) (seconds * rate / blockSize));
    double elapsed = 0.0;
    double best = 1.0e300;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (isRamping) // a new resonance target every block keeps all 40 ramps running
            network.setBandResonances ((b & 1) ? 0.6f : 0.7f, (b & 1) ? 0.55f : 0.65f);

        std::copy (inLeft.begin(), inLeft.end(), left.begin());
        std::copy (inRight.begin(), inRight.end(), right.begin());

        const auto start = std::chrono::steady_clock::now();
        process (network, left.data(), right.data(), blockSize);
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        elapsed += ns;
        best = std::min (best, ns);
    }

    return {elapsed / ((double) numBlocks * blockSize), best / blockSize};
}
} // namespace

int main (int argc, char** argv)
{
#if defined(__SSE2__)
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush denormals to zero, as the processor's ScopedNoDenormals does
#endif

    const double seconds = argc > 1 ? std::atof (argv[1]) : 5.0;

    const auto scalar = [] (BandFilterNetwork& n, float* l, float* r, int count)
    {
        for (int i = 0; i < count; ++i)
            n.processSample (l[i], r[i]);
    };
    const auto block = [] (BandFilterNetwork& n, float* l, float* r, int count)
    { n.processBlock (l, r, count); };

    struct Case
    {
        const char* name;
        bool isRamping;
        bool isBlock;
    };

    std::printf ("%-32s %10s %10s %11s\n", "case (768 kHz stereo)", "mean ns", "best ns", "real time");
    for (const auto& c : {Case{"scalar processSample, steady", false, false},
                          Case{"vector processBlock, steady", false, true},
                          Case{"scalar processSample, ramping", true, false},
                          Case{"vector processBlock, ramping", true, true}})
    {
        const auto t = c.isBlock ? nsPerSample (c.isRamping, seconds, block) : nsPerSample (c.isRamping, seconds, scalar);
        std::printf ("%-32s %10.1f %10.1f %10.3fx\n", c.name, t.meanNs, t.bestNs, t.meanNs * rate * 1.0e-9);
    }

    return 0;
}
