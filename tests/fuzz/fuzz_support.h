// What the harnesses share: a check that stops the run with a message (the fuzzer then keeps the
// input as a finding), scratch files in memory-backed storage, the show file as a harness sees it,
// and a double-byte code page's lead bytes.
#pragma once
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "byte_source.h"
#include "show_file.h"

// A property that must hold for every input. The message goes where the sanitizers report, which
// stays open when the runs close the harness's own standard output and error.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            __sanitizer_report_error_summary("fuzz check failed: " #condition);                \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__,      \
                         __LINE__);                                                            \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// The scratch paths handed out; removed (last first, so a folder after its files) when the run
// ends normally. A run that stops on a finding leaves them.
inline std::vector<std::string>& ScratchPaths()
{
    static auto* const paths = new std::vector<std::string>;
    return *paths;
}

inline void RemoveScratchPaths()
{
    for (auto path = ScratchPaths().rbegin(); path != ScratchPaths().rend(); ++path)
        std::remove(path->c_str());
}

// A file (or folder) path of this process, in /dev/shm when there is one (no disk traffic per
// input).
inline std::string ScratchPath(const char* name)
{
    if (ScratchPaths().empty())
        std::atexit(RemoveScratchPaths);
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    ScratchPaths().push_back(std::string(folder) + "/kvfuzz-" + std::to_string(getpid()) + "-" + name);
    return ScratchPaths().back();
}

inline void WriteScratchFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

// The show file that a harness input stands for: the input placed at `at`, and zero bytes before
// it. The readers never read the first 3584 bytes (and the scene none before the header), so the
// fuzzer spends no mutations on them.
inline std::vector<uint8_t> ShowFileFrom(const uint8_t* data, size_t size, uint64_t at)
{
    std::vector<uint8_t> file(size_t(at), 0);
    file.insert(file.end(), data, data + size);
    return file;
}

// CharNextA of a double-byte code page (the lead bytes of code page 932), for the readers that
// step over whole characters: a lead byte and the byte after it are one character, unless the
// text ends after the lead byte; the terminating zero is never stepped over.
inline const char* StepCodePage932(const char* text)
{
    if (*text == '\0')
        return text;
    const unsigned char byte = static_cast<unsigned char>(*text);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return lead && text[1] != '\0' ? text + 2 : text + 1;
}
