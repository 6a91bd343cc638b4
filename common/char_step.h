// Walking 8-bit text of an ANSI or OEM code page a whole character at a time. In a double-byte code
// page the second byte of a character may have the value of '\', '.' or '"', so a walk byte by byte
// would split the character and misread its second byte. The platform's own step (CharNextA,
// CharNextExA) is passed in, which keeps the walks portable and lets tests supply a code page.
// Portable: no <windows.h>.
#pragma once

// Steps to the next character of the text; at the terminating zero it returns its argument.
using CharStepFunction = const char* (*)(const char* text);

// The character after the one at `text`: `step`'s answer, or the next byte when `step` is null (a
// code page without double-byte characters). At the terminating zero, `text` itself.
inline const char* NextChar(const char* text, CharStepFunction step)
{
    if (step)
        return step(text);
    return *text != '\0' ? text + 1 : text;
}
