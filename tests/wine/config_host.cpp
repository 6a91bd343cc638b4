// A program that hosts savers: it loads a saver program as a module and runs the module's exported
// settings dialog (template 2003) itself, with no owner; or makes a window of its own class (of the
// module's instance) whose procedure is the module's exported ScreenSaverProc, the way a saver's
// host window is made, and reports whether the procedure accepted its creation and what the scene
// window that it made plays. The platform maps an executable module without binding its imports
// (as if DONT_RESOLVE_DLL_REFERENCES were given) and without relocating it, so the host binds the
// imports the way the loader binds a library's before it calls into the module, and is itself
// linked away from the module's base address; where that base is taken all the same, the host
// applies the module's relocations too.
//   config_host.exe SAVER.scr            exit code: the dialog's result
//   config_host.exe --window SAVER.scr   exit code: 0 when the window was made, 1 when refused;
//                                        prints scene=0|1 (the window has a scene window) and
//                                        first_song=PATH (the first song the scene listed)
// A step that fails before ends the program with 100 + the step.
#include <windows.h>

#include <cstdio>

namespace {

template <typename T>
T* At(HMODULE module, DWORD rva)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

// Fills the module's import address tables from the modules it names; false when one cannot be
// loaded or lacks an import.
bool BindImports(HMODULE module)
{
    const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
    const auto* nt = At<IMAGE_NT_HEADERS>(module, DWORD(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return true;
    for (auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); entry->Name != 0; ++entry) {
        HMODULE imported = LoadLibraryA(At<char>(module, entry->Name));
        if (!imported)
            return false;
        auto* names = At<IMAGE_THUNK_DATA>(module, entry->OriginalFirstThunk ? entry->OriginalFirstThunk
                                                                             : entry->FirstThunk);
        auto* slots = At<IMAGE_THUNK_DATA>(module, entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            const char* name = IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)
                                   ? MAKEINTRESOURCEA(IMAGE_ORDINAL(names->u1.Ordinal))
                                   : At<IMAGE_IMPORT_BY_NAME>(module, DWORD(names->u1.AddressOfData))->Name;
            FARPROC address = GetProcAddress(imported, name);
            if (!address)
                return false;
            DWORD oldProtection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &oldProtection))
                return false;
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(address);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, oldProtection, &oldProtection);
        }
    }
    return true;
}

// Applies the module's base relocations when it was mapped away from the base it is linked for, as
// the loader does for a library: under Wine's 32-bit side the saver's base (0x400000) may already be
// taken in the host's address space, and the platform maps it elsewhere unrelocated. A module
// mapped at its base, or relocated already, has ImageBase equal to its address and is left alone.
bool Relocate(HMODULE module)
{
    auto* nt = At<IMAGE_NT_HEADERS>(module, DWORD(At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew));
    const ULONG_PTR delta = reinterpret_cast<ULONG_PTR>(module) - ULONG_PTR(nt->OptionalHeader.ImageBase);
    if (delta == 0)
        return true;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return false;
    DWORD done = 0;
    while (done + sizeof(IMAGE_BASE_RELOCATION) <= directory.Size) {
        auto* block = At<IMAGE_BASE_RELOCATION>(module, directory.VirtualAddress + done);
        if (block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION))
            return false;
        const DWORD count = (block->SizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / sizeof(WORD);
        const WORD* entries = reinterpret_cast<const WORD*>(block + 1);
        for (DWORD i = 0; i < count; ++i) {
            const int type = entries[i] >> 12;
            if (type == IMAGE_REL_BASED_ABSOLUTE)
                continue;
            if (type != IMAGE_REL_BASED_HIGHLOW && type != IMAGE_REL_BASED_DIR64)
                return false;
            BYTE* target = At<BYTE>(module, block->VirtualAddress + (entries[i] & 0x0FFF));
            const SIZE_T size = type == IMAGE_REL_BASED_DIR64 ? 8 : 4;
            DWORD oldProtection = 0;
            if (!VirtualProtect(target, size, PAGE_EXECUTE_READWRITE, &oldProtection))
                return false;
            if (size == 8)
                *reinterpret_cast<ULONGLONG*>(target) += delta;
            else
                *reinterpret_cast<DWORD*>(target) += DWORD(delta);
            VirtualProtect(target, size, oldProtection, &oldProtection);
        }
        done += block->SizeOfBlock;
    }
    DWORD oldProtection = 0;
    if (!VirtualProtect(&nt->OptionalHeader.ImageBase, sizeof nt->OptionalHeader.ImageBase, PAGE_READWRITE, &oldProtection))
        return false;
    nt->OptionalHeader.ImageBase = reinterpret_cast<ULONG_PTR>(module);
    VirtualProtect(&nt->OptionalHeader.ImageBase, sizeof nt->OptionalHeader.ImageBase, oldProtection, &oldProtection);
    return true;
}

// The scene window of a saver's window and the first song the scene's jukebox listed.
void ReportScene(HWND window)
{
    HWND scene = FindWindowExA(window, nullptr, "3DOpenGLWnd", nullptr);
    HWND songs = scene ? FindWindowExA(scene, nullptr, "LISTBOX", "For Songs") : nullptr;
    char song[MAX_PATH] = "";
    if (songs && SendMessageA(songs, LB_GETTEXTLEN, 0, 0) < MAX_PATH)
        SendMessageA(songs, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(song));
    std::printf("scene=%d\nfirst_song=%s\n", scene ? 1 : 0, song);
    std::fflush(stdout);
}

// A small popup window whose procedure is the module's ScreenSaverProc; true when it was made.
bool MakeSaverWindow(HMODULE saver)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = reinterpret_cast<WNDPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(saver, "ScreenSaverProc")));
    windowClass.hInstance = saver;
    windowClass.lpszClassName = "KvHostedSaver";
    if (!windowClass.lpfnWndProc || !RegisterClassA(&windowClass))
        return false;
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "hosted saver", WS_POPUP, 0, 0, 64, 48,
                                  nullptr, nullptr, saver, nullptr);
    if (!window)
        return false;
    ReportScene(window);
    DestroyWindow(window);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool window = argc == 3 && lstrcmpA(argv[1], "--window") == 0;
    if (argc != 2 && !window)
        return 101;
    HMODULE saver = LoadLibraryA(argv[argc - 1]);
    if (!saver)
        return 102;
    if (!Relocate(saver) || !BindImports(saver))
        return 103;
    if (window)
        return MakeSaverWindow(saver) ? 0 : 1;
    const auto dialogProc = reinterpret_cast<DLGPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(saver, "ScreenSaverConfigureDialog")));
    if (!dialogProc)
        return 104;
    const INT_PTR result = DialogBoxParamA(saver, MAKEINTRESOURCEA(2003), nullptr, dialogProc, 0);
    FreeLibrary(saver);
    return static_cast<int>(result);
}
