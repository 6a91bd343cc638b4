// Whether a folder of the common application data is closed to standard users: read from its
// owner and its access list in their binary form, as the platform keeps them.
//
// Any user may create folders in the common application data, and whoever creates a folder owns
// it and may give it any access list. So a folder is closed only when
// - its owner is the system, the Administrators group or the installer service (an owner may
//   always rewrite the list), and
// - its list exists (no list: everyone has every right) and grants none of the rights that matter
//   to anyone else: not to Users, Authenticated Users, Everyone or Interactive, and not to any
//   single account either, which may be a standard user's. A deny entry for one of those four
//   groups takes rights away from every user before the allowing entries after it.
// Entries that apply only to children (inherit-only) are passed over. An entry of a kind this
// reading does not know counts as granting everything, and so does a list that does not parse.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Access rights on a folder, as the platform numbers them.
enum FolderRight : uint32_t {
    kAddFile = 0x2,           // FILE_ADD_FILE (FILE_WRITE_DATA)
    kAddSubfolder = 0x4,      // FILE_ADD_SUBDIRECTORY (FILE_APPEND_DATA)
    kDeleteChild = 0x40,      // FILE_DELETE_CHILD
    kDelete = 0x10000,        // DELETE
    kWriteDac = 0x40000,      // WRITE_DAC
    kWriteOwner = 0x80000,    // WRITE_OWNER
};

// What must not be open to standard users: on the saver's folder anything that changes what it
// holds or the folder itself; on the folders above it within the common application data, what
// would let them move the saver's folder away and put another in its place (renaming a folder
// needs DELETE on it or FILE_DELETE_CHILD on its parent).
constexpr uint32_t kFolderContentRights = kAddFile | kAddSubfolder | kDeleteChild | kDelete | kWriteDac | kWriteOwner;
constexpr uint32_t kFolderPlaceRights = kDeleteChild | kDelete | kWriteDac | kWriteOwner;

// A folder's owner (a SID) and access list (an ACL), copied out of its security descriptor.
struct FolderSecurity {
    std::vector<uint8_t> Owner;
    bool HasList = false;         // false: no list at all (a NULL DACL)
    std::vector<uint8_t> List;
};

// A SID as text ("S-1-5-32-545"); empty when the bytes are not a whole SID.
std::string SidText(const std::vector<uint8_t>& sid, size_t offset = 0);

// True when no one but the system, the administrators and the installer service may use any of
// `rights` on the folder, nor change its list (see above).
bool ClosedToStandardUsers(const FolderSecurity& security, uint32_t rights);
