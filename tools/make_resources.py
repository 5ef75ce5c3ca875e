#!/usr/bin/env python3
"""Builds the embedded resources in resources/.

    python3 tools/make_resources.py

Synthesises the recordings (a looping tape-hiss noise bed and 26 switch clicks) with a fixed
seed, encodes them with the flac and oggenc command-line tools, and copies the fonts and their
licence texts from Debian's font packages. Running it again gives the same PCM; only the encoder
version strings inside the files may change with the installed tools.
"""

import array
import math
import random
import shutil
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
RECORDINGS_DIR = ROOT / "resources" / "recordings"
FONTS_DIR = ROOT / "resources" / "fonts"

SAMPLE_RATE = 48000
FULL_SCALE_24 = 8388607

NOISE_SEED = 0x51A7E
NOISE_NUM_SAMPLES = 298092
NOISE_RMS_DB = -30.0
NOISE_PEAK_LIMIT_DB = -12.0
NOISE_COMMON_SHARE = 0.1           # power shared by both channels: a slight L/R correlation
NOISE_WHITE_MIX = 0.25             # white added to the pink for the hiss's upper-mid "sss"
NOISE_LOW_PASS_HZ = (9000.0, 14000.0)
NOISE_DC_BLOCK_HZ = 25.0
HUM_CYCLES = 311                   # 311 cycles in the loop is 50.08 Hz: the hum loops seamlessly
HUM_HARMONICS_DB = ((1, -56.0), (2, -64.0), (3, -68.0))

CLICK_SEED = 0xC11C
CLICK_COUNT = 26
CLICK_SECONDS = (0.065, 0.24)
CLICK_FADE_SECONDS = 0.010
CLICK_PEAK_DB = -12.0
CLICK_CREST_WINDOW_DB = (15.0, 21.0)  # redraw a click whose crest factor falls outside this
CLICK_PEAK_LIMIT_DB = -8.0            # headroom for the Vorbis encoder's overshoot
CLICK_OGG_QUALITY = "4"

FONT_FILES = (
    ("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", "OpenSansRegular.ttf"),
    ("/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf", "OpenSansBold.ttf"),
    ("/usr/share/fonts/opentype/courier-prime/Courier Prime.otf", "Typewriter.otf"),
    ("/usr/share/doc/fonts-open-sans/copyright", "LICENSE-OpenSans.txt"),
    ("/usr/share/doc/fonts-courier-prime/copyright", "LICENSE-CourierPrime.txt"),
)


def dbToGain(db):
    return 10.0 ** (db / 20.0)


def gainToDb(gain):
    return 20.0 * math.log10(gain) if gain > 0.0 else -math.inf


def rms(samples):
    return math.sqrt(sum(x * x for x in samples) / len(samples))


def peak(samples):
    return max(abs(x) for x in samples)


def pack24(channels):
    """Packs equal-length float channels (full scale 1.0) into interleaved little-endian 24-bit PCM."""
    numChannels = len(channels)
    numFrames = len(channels[0])
    interleaved = array.array("i", bytes(4 * numChannels * numFrames))

    for c, channel in enumerate(channels):
        interleaved[c::numChannels] = array.array(
            "i", (max(-FULL_SCALE_24 - 1, min(FULL_SCALE_24, round(x * FULL_SCALE_24))) for x in channel))

    if sys.byteorder == "big":
        interleaved.byteswap()

    # Drop the top byte of each little-endian 32-bit word to get packed 24-bit samples.
    words = interleaved.tobytes()
    packed = bytearray(3 * len(interleaved))
    packed[0::3] = words[0::4]
    packed[1::3] = words[1::4]
    packed[2::3] = words[2::4]
    return bytes(packed)


def writeWav24(path, channels):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(3)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(pack24(channels))


def run(command):
    subprocess.run(command, check=True)


# ---------------------------------------------------------------------------------------------
# Noise bed

def shapeHiss(white):
    """Pink-filters a white sequence, adds some white back, rolls the top end off and blocks DC.

    The filters run over the sequence twice and keep the second pass, so their state at the start
    is the state the end leaves: the result is periodic and loops without a seam.
    """
    n = len(white)
    out = [0.0] * n

    b0 = b1 = b2 = b3 = b4 = b5 = b6 = 0.0
    lowPassCoeffs = [1.0 - math.exp(-2.0 * math.pi * f / SAMPLE_RATE) for f in NOISE_LOW_PASS_HZ]
    a1, a2 = lowPassCoeffs
    lp1 = lp2 = 0.0
    dcPole = math.exp(-2.0 * math.pi * NOISE_DC_BLOCK_HZ / SAMPLE_RATE)
    dcIn = dcOut = 0.0

    for i in range(2 * n):
        w = white[i % n]

        # Paul Kellet's pink-noise filter (-3 dB/octave within 0.05 dB above 10 Hz).
        b0 = 0.99886 * b0 + w * 0.0555179
        b1 = 0.99332 * b1 + w * 0.0750759
        b2 = 0.96900 * b2 + w * 0.1538520
        b3 = 0.86650 * b3 + w * 0.3104856
        b4 = 0.55000 * b4 + w * 0.5329522
        b5 = -0.7616 * b5 - w * 0.0168980
        pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362
        b6 = w * 0.115926

        x = pink + NOISE_WHITE_MIX * w
        lp1 += a1 * (x - lp1)
        lp2 += a2 * (lp1 - lp2)

        dcOut = lp2 - dcIn + dcPole * dcOut
        dcIn = lp2

        if i >= n:
            out[i - n] = dcOut

    return out


def makeNoise(path):
    rng = random.Random(NOISE_SEED)
    n = NOISE_NUM_SAMPLES

    common = [rng.gauss(0.0, 1.0) for _ in range(n)]
    ownShare = math.sqrt(1.0 - NOISE_COMMON_SHARE)
    commonShare = math.sqrt(NOISE_COMMON_SHARE)
    hiss = []
    for _ in range(2):
        white = [ownShare * rng.gauss(0.0, 1.0) + commonShare * c for c in common]
        hiss.append(shapeHiss(white))

    # Mains hum, common to both channels; every partial has a whole number of cycles in the loop.
    phases = [rng.uniform(0.0, 2.0 * math.pi) for _ in HUM_HARMONICS_DB]
    hum = [0.0] * n
    humPower = 0.0
    for (harmonic, levelDb), phase in zip(HUM_HARMONICS_DB, phases):
        amplitude = math.sqrt(2.0) * dbToGain(levelDb)
        step = 2.0 * math.pi * harmonic * HUM_CYCLES / n
        humPower += 0.5 * amplitude * amplitude
        for i in range(n):
            hum[i] += amplitude * math.sin(step * i + phase)

    hissPower = (sum(x * x for x in hiss[0]) + sum(x * x for x in hiss[1])) / (2 * n)
    targetPower = dbToGain(NOISE_RMS_DB) ** 2
    hissGain = math.sqrt((targetPower - humPower) / hissPower)
    channels = [[hissGain * x + h for x, h in zip(channel, hum)] for channel in hiss]

    peakDb = gainToDb(max(peak(c) for c in channels))
    if peakDb >= NOISE_PEAK_LIMIT_DB:
        raise RuntimeError(f"noise peak {peakDb:.2f} dBFS is above {NOISE_PEAK_LIMIT_DB} dBFS")

    # Raw input: flac warns about a plain (non-extensible) 24-bit WAV header.
    with tempfile.TemporaryDirectory() as tmp:
        raw = Path(tmp) / "noise.raw"
        raw.write_bytes(pack24(channels))
        run(["flac", "--silent", "--force", "-8", "--force-raw-format", "--endian=little", "--sign=signed",
             "--channels=2", "--bps=24", f"--sample-rate={SAMPLE_RATE}", "-o", str(path), str(raw)])

    rmsDb = [gainToDb(rms(c)) for c in channels]
    print(f"wrote {path.relative_to(ROOT)}: 48 kHz stereo 24-bit, {n} samples, "
          f"RMS L {rmsDb[0]:.2f} / R {rmsDb[1]:.2f} dBFS, peak {peakDb:.2f} dBFS, "
          f"hum {HUM_CYCLES * SAMPLE_RATE / n:.3f} Hz, {path.stat().st_size} bytes")


# ---------------------------------------------------------------------------------------------
# Switch clicks

def addModes(out, start, modes):
    """Adds exponentially decaying sinusoids (freqHz, decaySeconds, amplitude, phase) from start."""
    for freqHz, decaySeconds, amplitude, phase in modes:
        step = 2.0 * math.pi * freqHz / SAMPLE_RATE
        decay = math.exp(-1.0 / (decaySeconds * SAMPLE_RATE))
        length = min(len(out) - start, int(12.0 * decaySeconds * SAMPLE_RATE))
        env = amplitude
        for i in range(length):
            out[start + i] += env * math.cos(step * i + phase)
            env *= decay


def addNoiseBurst(out, start, rng, decaySeconds, amplitude):
    """Adds a decaying, first-differenced (bright) white-noise burst from start."""
    decay = math.exp(-1.0 / (decaySeconds * SAMPLE_RATE))
    length = min(len(out) - start, int(12.0 * decaySeconds * SAMPLE_RATE))
    env = amplitude
    previous = 0.0
    for i in range(length):
        w = rng.gauss(0.0, 1.0)
        out[start + i] += env * 0.5 * (w - previous)
        previous = w
        env *= decay


def addThunk(out, freqHz, decaySeconds, amplitude, sweep):
    """Adds the low body: a decaying sine that drops by the ratio sweep to freqHz in a few ms."""
    decay = math.exp(-1.0 / (decaySeconds * SAMPLE_RATE))
    sweepDecay = math.exp(-1.0 / (0.004 * SAMPLE_RATE))
    env = amplitude
    ratio = sweep - 1.0
    phase = 0.0
    for i in range(len(out)):
        out[i] += env * math.sin(phase)
        phase += 2.0 * math.pi * freqHz * (1.0 + ratio) / SAMPLE_RATE
        ratio *= sweepDecay
        env *= decay


def synthesiseClick(rng, seconds):
    out = [0.0] * round(seconds * SAMPLE_RATE)

    modes = []
    for _ in range(rng.randint(3, 5)):
        freqHz = math.exp(rng.uniform(math.log(1000.0), math.log(8000.0)))
        decaySeconds = rng.uniform(0.6e-3, 3.0e-3) * math.sqrt(2000.0 / freqHz)
        modes.append((freqHz, decaySeconds, rng.uniform(0.3, 1.0), rng.uniform(0.0, 2.0 * math.pi)))
    noiseDecay = rng.uniform(0.2e-3, 0.8e-3)
    noiseAmplitude = rng.uniform(0.6, 1.2)

    addModes(out, 0, modes)
    addNoiseBurst(out, 0, rng, noiseDecay, noiseAmplitude)

    # The contact bounces once: the same modes, slightly detuned, smaller and shorter.
    bounceStart = round(rng.uniform(2.0e-3, 9.0e-3) * SAMPLE_RATE)
    bounceGain = rng.uniform(0.2, 0.45)
    bounceModes = [(f * rng.uniform(0.97, 1.03), d * 0.7, a * bounceGain, rng.uniform(0.0, 2.0 * math.pi))
                   for f, d, a, _ in modes]
    addModes(out, bounceStart, bounceModes)
    addNoiseBurst(out, bounceStart, rng, noiseDecay * 0.7, noiseAmplitude * bounceGain)

    # The body rings longer in the longer clicks, so energy grows with length and the crest
    # factors stay close together once all clicks share one RMS.
    addThunk(out, rng.uniform(70.0, 220.0), seconds * rng.uniform(0.10, 0.18),
             rng.uniform(0.25, 0.6), rng.uniform(1.1, 1.5))

    fadeLength = round(CLICK_FADE_SECONDS * SAMPLE_RATE)
    for i in range(fadeLength):
        out[len(out) - fadeLength + i] *= 0.5 * (1.0 + math.cos(math.pi * (i + 1) / fadeLength))

    return out


def makeClicks(directory):
    rng = random.Random(CLICK_SEED)

    # One length from each of CLICK_COUNT equal slices of the range, in shuffled order, so the
    # lengths spread over the whole range.
    slices = list(range(CLICK_COUNT))
    rng.shuffle(slices)
    shortest, longest = CLICK_SECONDS
    lengths = [shortest + (longest - shortest) * (k + rng.random()) / CLICK_COUNT for k in slices]

    clicks = []
    for seconds in lengths:
        while True:
            click = synthesiseClick(rng, seconds)
            crestDb = gainToDb(peak(click) / rms(click))
            if CLICK_CREST_WINDOW_DB[0] <= crestDb <= CLICK_CREST_WINDOW_DB[1]:
                break
        clicks.append((click, crestDb))

    # One RMS for all, chosen so the median peak sits at the target.
    crests = sorted(c for _, c in clicks)
    medianCrestDb = 0.5 * (crests[(CLICK_COUNT - 1) // 2] + crests[CLICK_COUNT // 2])
    rmsDb = CLICK_PEAK_DB - medianCrestDb
    if rmsDb + crests[-1] >= CLICK_PEAK_LIMIT_DB:
        raise RuntimeError(f"loudest click peak {rmsDb + crests[-1]:.2f} dBFS is above {CLICK_PEAK_LIMIT_DB} dBFS")

    with tempfile.TemporaryDirectory() as tmp:
        for index, (click, crestDb) in enumerate(clicks, start=1):
            gain = dbToGain(rmsDb) / rms(click)
            wav = Path(tmp) / f"click{index:02d}.wav"
            writeWav24(wav, [[gain * x for x in click]])
            path = directory / f"FilterClick{index:02d}.ogg"
            run(["oggenc", "--quiet", "-q", CLICK_OGG_QUALITY, "--serial", str(CLICK_SEED + index),
                 "-o", str(path), str(wav)])
            print(f"wrote {path.relative_to(ROOT)}: 48 kHz mono, {len(click)} samples "
                  f"({1000.0 * len(click) / SAMPLE_RATE:.1f} ms), RMS {rmsDb:.2f} dBFS, "
                  f"peak before encoding {rmsDb + crestDb:.2f} dBFS, {path.stat().st_size} bytes")


# ---------------------------------------------------------------------------------------------

def copyFonts(directory):
    for source, name in FONT_FILES:
        target = directory / name
        shutil.copyfile(source, target)
        print(f"wrote {target.relative_to(ROOT)}: copy of {source}")


def main():
    RECORDINGS_DIR.mkdir(parents=True, exist_ok=True)
    FONTS_DIR.mkdir(parents=True, exist_ok=True)
    makeNoise(RECORDINGS_DIR / "Noise.flac")
    makeClicks(RECORDINGS_DIR)
    copyFonts(FONTS_DIR)


if __name__ == "__main__":
    main()
