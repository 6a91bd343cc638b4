// Prints what the system counts for a running program, found by its file name (the first process
// of that name), as one line:
//   WorkingSet=BYTES PrivateBytes=BYTES Handles=N Pid=N
// Private bytes are the process's commit charge (PagefileUsage, the same figure as PrivateUsage on
// Windows; Wine fills in only the former for another process). Handles come from
// GetProcessHandleCount, or, where that answers 0 (Wine), from the system's list of open handles.
// Exit code 1 (and nothing printed) when no such process runs or it cannot be read.
//   process_sample.exe "Soak Book.scr"
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <vector>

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: process_sample NAME.EXE\n");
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
    CloseHandle(process);
    if (!read)
        return 1;
    if (handles == 0)
        handles = CountListedHandles(pid);
    std::printf("WorkingSet=%llu PrivateBytes=%llu Handles=%lu Pid=%lu\n",
                static_cast<unsigned long long>(memory.WorkingSetSize),
                static_cast<unsigned long long>(memory.PagefileUsage), static_cast<unsigned long>(handles),
                static_cast<unsigned long>(pid));
    return 0;
}
