// Prints what the system counts for a running program, found by its file name (the first process
// of that name), as one line:
//   WorkingSet=BYTES PrivateBytes=BYTES Handles=N Pid=N Committed=BYTES
// Private bytes are the process's commit charge (PagefileUsage, the same figure as PrivateUsage on
// Windows; Wine fills in only the former for another process, and fills it with the resident
// anonymous memory of the Unix process, so it includes what Unix libraries such as the OpenGL
// driver allocate). Committed is the sum of the committed private regions that VirtualQueryEx shows
// in the process's address space: what the Windows side itself (heaps, VirtualAlloc, bitmaps)
// holds. Handles come from GetProcessHandleCount, or, where that answers 0 (Wine), from the
// system's list of open handles. With --regions, every committed private region of 1 MiB or more
// follows, one a line: "Region BASE SIZE". Exit code 1 (and nothing printed) when no such process
// runs or it cannot be read.
//   process_sample.exe "Soak Book.scr" [--regions]
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <vector>

#include "committed_memory_win.h"

namespace {

// SYSTEM_HANDLE_INFORMATION (class 16) of NtQuerySystemInformation.
struct SystemHandleEntry {
    USHORT ProcessId;
    USHORT CreatorBackTraceIndex;
    UCHAR ObjectType;
    UCHAR Attributes;
    USHORT Handle;
    PVOID Object;
    ACCESS_MASK Access;
};
struct SystemHandleList {
    ULONG Count;
    SystemHandleEntry Entries[1];
};

DWORD FindProcess(const char* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    DWORD pid = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && pid == 0; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, name) == 0)
            pid = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return pid;
}

// The process's entries in the system's handle list; 0 when the list cannot be read.
DWORD CountListedHandles(DWORD pid)
{
    typedef LONG(WINAPI * QuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return 0;
    std::vector<unsigned char> buffer(1 << 16);
    for (int tries = 0; tries < 12; ++tries) {
        ULONG needed = 0;
        const LONG status = query(16, buffer.data(), ULONG(buffer.size()), &needed);
        if (status == 0) {
            const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
            DWORD count = 0;
            for (ULONG i = 0; i < list->Count; ++i)
                count += list->Entries[i].ProcessId == USHORT(pid) ? 1 : 0;
            return count;
        }
        buffer.resize(buffer.size() * 2);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool listRegions = argc == 3 && lstrcmpA(argv[2], "--regions") == 0;
    if (argc != 2 && !listRegions) {
        std::fprintf(stderr, "usage: process_sample NAME.EXE [--regions]\n");
        return 2;
    }
    const DWORD pid = FindProcess(argv[1]);
    if (pid == 0)
        return 1;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return 1;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    DWORD handles = 0;
    const bool read = GetProcessMemoryInfo(process, &memory, sizeof memory) != FALSE;
    if (!GetProcessHandleCount(process, &handles))
        handles = 0;
    std::vector<CommittedRegion> large;
    const unsigned long long committed = read ? SumCommitted(process, &large) : 0;
    CloseHandle(process);
    if (!read)
        return 1;
    if (handles == 0)
        handles = CountListedHandles(pid);
    std::printf("WorkingSet=%llu PrivateBytes=%llu Handles=%lu Pid=%lu Committed=%llu\n",
                static_cast<unsigned long long>(memory.WorkingSetSize),
                static_cast<unsigned long long>(memory.PagefileUsage), static_cast<unsigned long>(handles),
                static_cast<unsigned long>(pid), committed);
    if (listRegions) {
        for (const CommittedRegion& region : large)
            std::printf("Region %llx %llu\n", region.Base, region.Size);
    }
    return 0;
}
