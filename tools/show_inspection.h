// What kvinspect does with a show file: its fields as "Name: value" lines, and for each picture
// table entry whether its picture decodes the way the saver decodes it.
#pragma once
#include <cstdio>
#include <string>

// Exit code for a show file that is missing, not a regular file or too short to hold the header.
constexpr int kDamagedExit = 1;

// Writes the lines to `out`. Returns 0, or kDamagedExit after one line "kvinspect: message" on
// `errors`. With `decode`, each distinct picture offset (at most 4096 of them) is converted
// through a temporary bitmap file in the temporary folder (TMPDIR, TEMP or TMP).
int InspectShowFile(const std::string& path, bool decode, std::FILE* out, std::FILE* errors);
