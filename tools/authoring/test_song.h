// Test songs for fixtures: short wave files, so that the jukebox has something to play.
#pragma once
#include <cstdint>
#include <vector>

// A mono 16-bit PCM wave file ("RIFF" ... "WAVE") of `milliseconds` at `rate` samples a second
// holding a sine tone of `frequency` hertz; a frequency of 0 is silence.
std::vector<uint8_t> MakeTestWave(int milliseconds, int frequency, uint32_t rate = 22050);
