// Both programs' command lines over any text: the saver's program name, switch and window handle
// (stepped by whole characters of a single-byte or a double-byte code page, with or without the
// Windows 9x platform), and the uninstaller's silent switch.
#include <cstring>

#include <fuzzer/FuzzedDataProvider.h>

#include "command_line.h"
#include "fuzz_support.h"
#include "mode_selection.h"

namespace {

const char* StepSingleByte(const char* text)
{
    return *text == '\0' ? text : text + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool onWin9x = input.ConsumeBool();
    const CharStepFunction step = input.ConsumeBool() ? StepCodePage932 : StepSingleByte;
    const std::string commandLine = input.ConsumeRemainingBytesAsString();
    const char* const text = commandLine.c_str();
    const size_t length = std::strlen(text);

    const char* const tail = SkipProgramName(text, step);
    FUZZ_CHECK(tail >= text && tail <= text + length);
    const ModeChoice choice = SelectSaverMode(tail, onWin9x);
    switch (choice.Mode) {
    case SaverMode::Run:
    case SaverMode::ConfigureNoOwner:
    case SaverMode::Invalid:
        FUZZ_CHECK(choice.Window == 0);
        break;
    case SaverMode::ChangePassword:
        FUZZ_CHECK(onWin9x);
        break;
    case SaverMode::Configure:
    case SaverMode::Preview:
        break;
    default:
        FUZZ_CHECK(!"a mode outside the list");
    }
    // The handle is the decimal digits at the start, with 32-bit wrapping.
    uint32_t expected = 0;
    for (const char* p = tail; *p >= '0' && *p <= '9'; ++p)
        expected = expected * 10u + uint32_t(*p - '0');
    FUZZ_CHECK(ParseWindowHandle(tail) == expected);

    const UninstallMode mode = ReadUninstallMode(text);
    FUZZ_CHECK(mode == UninstallMode::Silent || mode == UninstallMode::Interactive);
    if (mode == UninstallMode::Silent)
        FUZZ_CHECK(std::strpbrk(text, "/-") != nullptr);
    return 0;
}
