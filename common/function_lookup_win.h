// A function of a system library looked up by name at run time, for calls that not every Windows
// has (the program then still starts there): null when the library or its export is missing.
#pragma once
#include <windows.h>

template <typename Function>
Function LookUpFunction(HMODULE module, const char* name)
{
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
