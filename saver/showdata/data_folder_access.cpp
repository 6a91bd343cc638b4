#include "data_folder_access.h"

#include "little_endian.h"

namespace {

// Entry kinds and flags of an access list.
const uint8_t kAllowEntry = 0;            // ACCESS_ALLOWED_ACE_TYPE
const uint8_t kDenyEntry = 1;             // ACCESS_DENIED_ACE_TYPE
const uint8_t kDenyObjectEntry = 6;       // ACCESS_DENIED_OBJECT_ACE_TYPE
const uint8_t kDenyCallbackEntry = 10;    // ACCESS_DENIED_CALLBACK_ACE_TYPE
const uint8_t kInheritOnly = 0x08;        // INHERIT_ONLY_ACE

// The generic rights an entry may hold, as they map on a file or folder.
uint32_t FolderRightsOf(uint32_t mask)
{
    if (mask & 0x10000000u)   // GENERIC_ALL: FILE_ALL_ACCESS
        mask |= 0x001F01FFu;
    if (mask & 0x40000000u)   // GENERIC_WRITE: FILE_GENERIC_WRITE
        mask |= 0x00120116u;
    return mask;
}

// Those whose rights do not matter: the system, the Administrators group, the installer service;
// and the owner (OWNER RIGHTS), who must be one of them. An entry that is in effect on the folder
// itself for CREATOR OWNER or CREATOR GROUP matches no one.
bool Trusted(const std::string& sid)
{
    static const char* const kTrusted[] = {
        "S-1-5-18",
        "S-1-5-32-544",
        "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
        "S-1-3-4",
        "S-1-3-0",
        "S-1-3-1",
    };
    for (const char* trusted : kTrusted) {
        if (sid == trusted)
            return true;
    }
    return false;
}

// Groups that every signed-in user holds (Everyone, Authenticated Users): what is denied to them
// is denied to every user. (Users and Interactive are left out: an account can be outside Users,
// and a batch or service sign-in is not interactive.)
bool EveryUserHolds(const std::string& sid)
{
    return sid == "S-1-1-0" || sid == "S-1-5-11";
}

std::string SidTextAt(const uint8_t* bytes, size_t available)
{
    if (available < 8 || bytes[0] != 1 || bytes[1] > 15)
        return "";
    const size_t count = bytes[1];
    if (available < 8 + 4 * count)
        return "";
    uint64_t authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = (authority << 8) | bytes[i];
    std::string text = "S-1-" + std::to_string(authority);
    for (size_t i = 0; i < count; ++i)
        text += "-" + std::to_string(GetU32(bytes + 8 + 4 * i));
    return text;
}

}  // namespace

std::string SidText(const std::vector<uint8_t>& sid, size_t offset)
{
    return offset <= sid.size() ? SidTextAt(sid.data() + offset, sid.size() - offset) : "";
}

bool ClosedToStandardUsers(const FolderSecurity& security, uint32_t rights)
{
    if (!Trusted(SidText(security.Owner)) || !security.HasList)
        return false;
    const std::vector<uint8_t>& list = security.List;
    if (list.size() < 8 || (list[0] != 2 && list[0] != 4))
        return false;
    const size_t listSize = GetU16(&list[2]);
    const size_t entries = GetU16(&list[4]);
    if (listSize < 8 || listSize > list.size())
        return false;

    // Rights are looked at in list order: the first entry that names a right for a user decides.
    uint32_t open = rights | kWriteDac | kWriteOwner;
    size_t at = 8;
    for (size_t i = 0; i < entries; ++i) {
        if (at + 4 > listSize)
            return false;
        const uint8_t kind = list[at];
        const uint8_t flags = list[at + 1];
        const size_t size = GetU16(&list[at + 2]);
        if (size < 4 || at + size > listSize)
            return false;
        if (!(flags & kInheritOnly)) {
            if (kind == kAllowEntry || kind == kDenyEntry) {
                if (size < 8)
                    return false;
                const uint32_t mask = FolderRightsOf(GetU32(&list[at + 4]));
                const std::string sid = SidTextAt(&list[at + 8], size - 8);
                if (sid.empty())
                    return false;
                if (kind == kDenyEntry) {
                    if (EveryUserHolds(sid))
                        open &= ~mask;
                } else if (!Trusted(sid) && (mask & open)) {
                    return false;
                }
            } else if (kind != kDenyObjectEntry && kind != kDenyCallbackEntry) {
                // Other deny kinds only take rights away; what else may grant cannot be read here.
                return false;
            }
        }
        at += size;
    }
    return true;
}
