// EXIF written into a JPEG, for test photographs and benchmarks: the orientation tag and the date
// taken, as a camera writes them (built with libexif).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The JPEG with an APP1 EXIF block right after its start marker: orientation 1 to 8 in IFD0 and,
// when `takenAt` is "YYYY:MM:DD HH:MM:SS", DateTimeOriginal. Empty when `jpeg` has no start marker.
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg, int orientation,
                              const std::string& takenAt = "");
