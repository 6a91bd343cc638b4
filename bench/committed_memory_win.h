// The private memory a process's Windows side has committed: the committed private regions that
// VirtualQueryEx shows (heaps, global memory, VirtualAlloc, DIB sections). Under Wine this leaves
// out what the Unix side's C library keeps of the OpenGL driver's and Wine's own freed blocks,
// which PagefileUsage counts.
#pragma once
#include <windows.h>

#include <vector>

struct CommittedRegion {
    unsigned long long Base;
    unsigned long long Size;
};

// The sum of the process's committed private regions; those of 1 MiB or more go to `large` when
// it is given.
inline unsigned long long SumCommitted(HANDLE process, std::vector<CommittedRegion>* large = nullptr)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* address = static_cast<unsigned char*>(system.lpMinimumApplicationAddress);
    auto* const end = static_cast<unsigned char*>(system.lpMaximumApplicationAddress);
    unsigned long long committed = 0;
    MEMORY_BASIC_INFORMATION info;
    while (address < end && VirtualQueryEx(process, address, &info, sizeof info) == sizeof info) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
            committed += info.RegionSize;
            if (large != nullptr && info.RegionSize >= (1u << 20))
                large->push_back({reinterpret_cast<unsigned long long>(info.BaseAddress), info.RegionSize});
        }
        auto* next = static_cast<unsigned char*>(info.BaseAddress) + info.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return committed;
}
