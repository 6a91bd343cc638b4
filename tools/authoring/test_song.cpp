/*
 * Builds a complete WAVE file in memory: a 44-byte RIFF header for mono 16-bit PCM, then
 * little-endian samples of a sine tone.
 */
#include "test_song.h"

#include <cmath>

std::vector<uint8_t> MakeTestWave(int milliseconds, int frequency, uint32_t rate)
{
    // 500 ms at 22050 gives 11025 samples, so the vector is 44 + 22050 = 22094 bytes.
    const uint32_t samples = rate * static_cast<uint32_t>(milliseconds) / 1000;
    std::vector<uint8_t> bytes(44 + samples * 2);
    size_t at = 0;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at++] = static_cast<uint8_t>(value >> (8 * i));
    };
    auto tag = [&](const char* text) {
        for (int i = 0; i < 4; ++i)
            bytes[at++] = static_cast<uint8_t>(text[i]);
    };
    tag("RIFF");
    put(36 + samples * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(6.2831853 * frequency * i / rate))), 2);
    return bytes;
}
