/*
 * Finds the command-line tail behind the program name, then reads the mode switch from it and any
 * window handle written as decimal digits. SkipProgramName runs on the full line first.
 * SelectSaverMode takes its result and calls ParseWindowHandle for the handle.
 */
#include "mode_selection.h"

const char* SkipProgramName(const char* commandLine, CharStepFunction step)
{
    const char* p = commandLine;
    if (*p == '"') {
        // Quoted name: everything up to the closing quote, or to the end when the quote stays
        // open.
        p = NextChar(p, step);
        while (*p != '\0' && *p != '"')
            p = NextChar(p, step);
        if (*p == '"')
            p = NextChar(p, step);
    } else if (static_cast<unsigned char>(*p) > 32) {
        while (static_cast<unsigned char>(*p) > 32)
            p = NextChar(p, step);
    }
    while (*p != '\0' && static_cast<unsigned char>(*p) <= 32)
        p = NextChar(p, step);
    return p;
}

uint32_t ParseWindowHandle(const char* text)
{
    uint32_t value = 0;
    // Stops at the first non-digit: "123x" gives 123, and a tail without digits gives 0.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    return value;
}

namespace {

const char* SkipSpaces(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

}  // namespace

ModeChoice SelectSaverMode(const char* tail, bool onWin9xPlatform)
{
    // Only the first letter past the blanks, '-' and '/' counts: "/c:456" gives Configure with
    // window 456.
    for (const char* p = tail;; ++p) {
        switch (*p) {
        case ' ':
        case '-':
        case '/':
            continue;
        case '\0':
            return {SaverMode::ConfigureNoOwner, 0};
        case 'S':
        case 's':
            return {SaverMode::Run, 0};
        case 'C':
        case 'c':
            return {SaverMode::Configure, p[1] == ':' ? ParseWindowHandle(p + 2) : 0};
        case 'P':
        case 'p':
        case 'L':
        case 'l':
            // Spaces may separate the letter from the handle: "/p 1234" gives Preview with window
            // 1234.
            return {SaverMode::Preview, ParseWindowHandle(SkipSpaces(p + 1))};
        case 'A':
        case 'a':
            if (!onWin9xPlatform)
                return {SaverMode::Invalid, 0};
            return {SaverMode::ChangePassword, ParseWindowHandle(SkipSpaces(p + 1))};
        default:
            return {SaverMode::Invalid, 0};
        }
    }
}
