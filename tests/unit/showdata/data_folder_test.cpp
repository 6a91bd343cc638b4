// The data folder search order, against a platform double whose folders, names, registry values
// and access lists each case sets up; and the reading of an access list that decides whether the
// common application-data folder is closed to standard users.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "data_folder.h"

namespace {

// ---- access lists in their binary form, from SIDs as text ---------------------------------------

std::vector<uint8_t> SidBytes(const std::string& text)
{
    // "S-1-<authority>-<sub>-<sub>..."
    std::vector<uint64_t> parts;
    // substr(4) skips the revision prefix. getline then splits the authority and the
    // sub-authorities at each dash, and stoull throws on a part that is not numeric.
    std::istringstream in(text.substr(4));
    std::string part;
    while (std::getline(in, part, '-'))
        parts.push_back(std::stoull(part));
    // The binary SID starts with revision 1 and the count of sub-authorities, which is every part
    // but the authority.
    std::vector<uint8_t> sid = {1, uint8_t(parts.size() - 1)};
    // The authority takes six bytes, most significant first; each sub-authority takes four, least
    // significant first. S-1-5-32-544 thus becomes 2 + 6 + 2 x 4 = 16 bytes.
    for (int shift = 40; shift >= 0; shift -= 8)
        sid.push_back(uint8_t(parts[0] >> shift));
    for (size_t i = 1; i < parts.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            sid.push_back(uint8_t(parts[i] >> shift));
    return sid;
}

struct Entry {
    // Flags are written as given; the tests use the inherit-only and container-inherit values
    // below.
    uint8_t Kind;     // 0 allow, 1 deny, others as the platform numbers them
    uint8_t Flags;
    uint32_t Mask;
    std::string Sid;
};

void Put16(std::vector<uint8_t>& bytes, size_t at, size_t value)
{
    // Little-endian, low byte first, into two bytes that must already exist.
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

std::vector<uint8_t> ListBytes(const std::vector<Entry>& entries)
{
    // The 8-byte list header: revision 2 and a zero byte, then size and entry count, both patched
    // once every entry is in, then two zero bytes.
    std::vector<uint8_t> list = {2, 0, 0, 0, 0, 0, 0, 0};
    for (const Entry& e : entries) {
        const std::vector<uint8_t> sid = SidBytes(e.Sid);
        const size_t at = list.size();
        // Kind, flags, then a two-byte size patched once the SID is appended.
        list.insert(list.end(), {e.Kind, e.Flags, 0, 0});
        for (int shift = 0; shift < 32; shift += 8)
            list.push_back(uint8_t(e.Mask >> shift));
        list.insert(list.end(), sid.begin(), sid.end());
        // The size runs from the kind to the end of the SID: 8 bytes plus the SID, so 24 for a
        // 16-byte SID.
        Put16(list, at + 2, list.size() - at);
    }
    // Total list size at byte 2 and entry count at byte 4; the damage test below edits these
    // offsets.
    Put16(list, 2, list.size());
    Put16(list, 4, entries.size());
    return list;
}

const char kSystem[] = "S-1-5-18";
const char kAdministrators[] = "S-1-5-32-544";
const char kInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const char kUsers[] = "S-1-5-32-545";
const char kAuthenticated[] = "S-1-5-11";
const char kEveryone[] = "S-1-1-0";
const char kInteractive[] = "S-1-5-4";
const char kSomeAccount[] = "S-1-5-21-1004336348-1177238915-682003330-1001";
const uint32_t kFullControl = 0x1F01FF;
const uint32_t kReadAndExecute = 0x1200A9;
const uint8_t kAllow = 0, kDeny = 1, kInheritOnly = 0x08, kContainerInherit = 0x02;

// What an installer that closes the folder gives it: the system and the administrators own it and
// may do anything, users may read.
std::vector<Entry> ClosedEntries()
{
    return {{kAllow, 0, kFullControl, kSystem},
            {kAllow, 0, kFullControl, kAdministrators},
            {kAllow, 0, kReadAndExecute, kUsers}};
}

// HasList is set, so a folder with no list at all is modelled by clearing it afterwards.
FolderSecurity Security(const std::string& owner, const std::vector<Entry>& entries)
{
    FolderSecurity security;
    security.Owner = SidBytes(owner);
    security.HasList = true;
    security.List = ListBytes(entries);
    return security;
}

struct FakePlatform : DataFolderPlatform {
    bool HasModule = true;
    std::string Module = "C:\\Program Files\\Savers\\MYSAVE~1.SCR";
    std::map<std::string, std::string> LongNames = {{Module, "My Saver.scr"}};
    bool HasCommonData = true;
    std::string CommonData = "C:\\ProgramData";
    bool HasWindows = true;
    std::string Windows = "C:\\WINDOWS";
    std::set<std::string> Existing;
    bool KeyOpens = true;
    std::map<std::string, std::string> InstallLocations;   // key path -> value
    std::map<std::string, std::string> ShortForms;         // long -> short
    // Records every key read, failed ones included, so a test can tell whether the registry was
    // consulted at all.
    std::vector<std::string> KeysOpened;
    // Every folder is closed to standard users unless a case says otherwise.
    std::map<std::string, FolderSecurity> Securities;      // path -> owner and list
    std::map<std::string, SecurityRead> SecurityReads;     // path -> how reading it ends
    // Every path whose security was asked for, so a test can check that a folder was never
    // examined.
    std::set<std::string> SecuritiesRead;

    // Each call fills its out parameter even when the paired flag makes it fail, so a case turns a
    // call off by clearing only the flag.
    bool ModulePath(std::string& path) override
    {
        path = Module;
        return HasModule;
    }
    bool CommonAppDataFolder(std::string& folder) override
    {
        folder = CommonData;
        return HasCommonData;
    }
    bool WindowsFolder(std::string& folder) override
    {
        folder = Windows;
        return HasWindows;
    }
    bool LongFileName(const std::string& path, std::string& name) override
    {
        auto found = LongNames.find(path);
        if (found == LongNames.end())
            return false;
        name = found->second;
        return true;
    }
    bool PathExists(const std::string& path) override { return Existing.count(path) > 0; }
    bool ReadInstallLocation(const std::string& keyPath, std::string& value) override
    {
        // Recorded before success is known, so a refused or missing key still counts as opened.
        KeysOpened.push_back(keyPath);
        auto found = InstallLocations.find(keyPath);
        if (!KeyOpens || found == InstallLocations.end())
            return false;
        value = found->second;
        return true;
    }
    bool ShortPathName(const std::string& path, std::string& shortPath) override
    {
        auto found = ShortForms.find(path);
        if (found == ShortForms.end())
            return false;
        shortPath = found->second;
        return true;
    }
    SecurityRead ReadFolderSecurity(const std::string& path, FolderSecurity& security) override
    {
        SecuritiesRead.insert(path);
        auto found = Securities.find(path);
        // A path a case has not set up gets the closed entries with the administrators as owner.
        security = found == Securities.end() ? Security(kAdministrators, ClosedEntries()) : found->second;
        auto read = SecurityReads.find(path);
        // With no outcome set for the path, the read succeeds.
        return read == SecurityReads.end() ? SecurityRead::Read : read->second;
    }
};

const std::string kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My Saver";
// The module's folder with its trailing backslash: the last place every search falls back to.
const std::string kProgramFolder = "C:\\Program Files\\Savers\\";

TEST(DataFolder, CommonApplicationDataWinsInShortFormWithoutTouchingTheRegistry)
{
    FakePlatform p;
    p.Existing.insert("C:\\ProgramData\\Quorlane\\Vistrelle\\My Saver");
    // Existing holds the folder without a backslash, while ShortForms is keyed with one, the form
    // the result takes.
    p.ShortForms["C:\\ProgramData\\Quorlane\\Vistrelle\\My Saver\\"] = "C:\\PROGRA~1\\QUORLA~1\\VISTRE~1\\MYSAVE~1\\";
    p.InstallLocations[kKey] = "D:\\Elsewhere";
    p.Existing.insert("D:\\Elsewhere");
    EXPECT_EQ(FindSaverDataDir(p), "C:\\PROGRA~1\\QUORLA~1\\VISTRE~1\\MYSAVE~1\\");
    // The common place is found first, so the registry value is never read, even though it is set
    // and its folder exists.
    EXPECT_TRUE(p.KeysOpened.empty());
}

TEST(DataFolder, WindowsFolderStandsInForTheCommonDataFolder)
{
    struct Case {
        std::string Windows;
        std::string Expected;
    };
    const Case cases[] = {
        {"C:\\", "C:\\All Users\\Application Data\\Quorlane\\Vistrelle\\My Saver\\"},
        {"C:\\WINDOWS", "C:\\WINDOWS\\All Users\\Application Data\\Quorlane\\Vistrelle\\My Saver\\"},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.HasCommonData = false;
        p.Windows = c.Windows;
        // Existing holds paths without the trailing backslash, so the expected path is stripped of
        // it before being marked present.
        p.Existing.insert(c.Expected.substr(0, c.Expected.size() - 1));
        EXPECT_EQ(FindSaverDataDir(p), c.Expected) << c.Windows;
    }
}

TEST(DataFolder, InstallLocationIsUsedWhenTheSaverFolderIsMissing)
{
    struct Case {
        std::string Value;
        bool FolderExists;
        std::string Expected;
    };
    const Case cases[] = {
        {"D:\\Savers\\Mine", true, "D:\\Savers\\Mine\\"},
        {"D:\\Savers\\Mine\\", true, "D:\\Savers\\Mine\\\\"},   // appended even after a backslash
        {"D:\\Savers\\Gone", false, kProgramFolder},
        {"", false, kProgramFolder},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.InstallLocations[kKey] = c.Value;
        if (c.FolderExists)
            p.Existing.insert(c.Value);
        EXPECT_EQ(FindSaverDataDir(p), c.Expected) << c.Value;
        // The uninstall key is read exactly once, whether or not its value is used.
        ASSERT_EQ(p.KeysOpened.size(), 1u);
        EXPECT_EQ(p.KeysOpened[0], kKey);
    }
}

TEST(DataFolder, ProgramFolderIsTheLastPlace)
{
    FakePlatform p;   // no saver folder, no value
    EXPECT_EQ(FindSaverDataDir(p), kProgramFolder);
    // A key that fails to open falls back as a missing value does.
    p.KeyOpens = false;   // no rights on the key
    EXPECT_EQ(FindSaverDataDir(p), kProgramFolder);
    p.HasCommonData = false;
    p.HasWindows = false;
    EXPECT_EQ(FindSaverDataDir(p), kProgramFolder);
}

TEST(DataFolder, WithoutASaverNameThePlacesThatNeedItAreSkipped)
{
    for (const char* longName : {"", "NoDotHere"}) {
        FakePlatform p;
        p.LongNames.clear();
        if (*longName)
            p.LongNames[p.Module] = longName;
        // Even with the two folders above the saver's present, no saver name means no saver folder
        // can be formed.
        p.Existing.insert("C:\\ProgramData\\Quorlane\\Vistrelle\\");
        p.Existing.insert("C:\\ProgramData\\Quorlane\\Vistrelle");
        EXPECT_EQ(FindSaverDataDir(p), kProgramFolder) << longName;
        // Without a name the uninstall key cannot be formed, so the registry is never read.
        EXPECT_TRUE(p.KeysOpened.empty());
    }
}

TEST(DataFolder, NoModulePathGivesTheEmptyString)
{
    FakePlatform p;
    p.HasModule = false;
    // Without a module path there is no program folder to fall back to, so the result is empty.
    EXPECT_EQ(FindSaverDataDir(p), "");
}

TEST(DataFolder, ACandidateTooLongForAPathBufferCountsAsMissing)
{
    FakePlatform p;
    // 240 filler characters plus the folders appended to them pass the path-buffer length, so the
    // existing folder counts as missing.
    p.CommonData = "C:\\" + std::string(240, 'x');
    p.Existing.insert(p.CommonData + "\\Quorlane\\Vistrelle\\My Saver");
    const std::string location = "D:\\" + std::string(257, 'y');   // 260 with the backslash
    p.InstallLocations[kKey] = location;
    p.Existing.insert(location);
    EXPECT_EQ(FindSaverDataDir(p), kProgramFolder);
}

TEST(DataFolder, ShortFormOnlyWhenThereIsOne)
{
    FakePlatform p;
    EXPECT_EQ(FindSaverDataDir(p), kProgramFolder);   // no short form: the long one
    p.ShortForms[kProgramFolder] = "C:\\PROGRA~1\\Savers\\";
    // The result takes the short form only when the platform supplies one for that exact path.
    EXPECT_EQ(FindSaverDataDir(p), "C:\\PROGRA~1\\Savers\\");
}

TEST(ShowFilePath, DataFolderSaverNameAndDat)
{
    FakePlatform p;
    p.ShortForms[kProgramFolder] = "C:\\PROGRA~1\\Savers\\";
    // The show file is the saver name plus .dat inside whichever data folder is found, here the
    // program folder in short form.
    EXPECT_EQ(FindShowFilePath(p), "C:\\PROGRA~1\\Savers\\My Saver.dat");
    p.Existing.insert("C:\\ProgramData\\Quorlane\\Vistrelle\\My Saver");
    EXPECT_EQ(FindShowFilePath(p), "C:\\ProgramData\\Quorlane\\Vistrelle\\My Saver\\My Saver.dat");
}

TEST(ShowFilePath, NoneWithoutANameOrAFolderOrRoomForIt)
{
    struct Case {
        const char* What;
        bool HasModule;
        const char* LongName;      // null: the module's long name cannot be looked up
        size_t FolderLength;       // of the program folder, its backslash included
        bool Found;
    };
    const Case cases[] = {
        {"no module path", false, "My Saver.scr", 25, false},
        {"no long name", true, nullptr, 25, false},
        {"a long name without a dot", true, "MySaver", 25, false},
        {"a path of 259 characters", true, "My Saver.scr", 259 - 12, true},
        {"a path of 260 characters", true, "My Saver.scr", 260 - 12, false},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.HasModule = c.HasModule;
        p.Module = "C:\\" + std::string(c.FolderLength - 4, 'f') + "\\MYSAVE~1.SCR";
        p.LongNames.clear();
        if (c.LongName)
            p.LongNames[p.Module] = c.LongName;
        const std::string path = FindShowFilePath(p);
        EXPECT_EQ(path.empty(), !c.Found) << c.What;
        if (c.Found) {
            // A found path keeps the module's folder in long form, because no short form is set.
            EXPECT_EQ(path, p.Module.substr(0, c.FolderLength) + "My Saver.dat") << c.What;
        }
        // Without a name the data folder is not searched, so no registry key is opened or made.
        if (!c.LongName || std::string(c.LongName).find('.') == std::string::npos) {
            EXPECT_TRUE(p.KeysOpened.empty()) << c.What;
        }
    }
}

TEST(SaverName, CutAtTheLastDot)
{
    struct Case {
        const char* LongName;
        bool Found;
        const char* Name;
    };
    const Case cases[] = {
        {"My Saver.scr", true, "My Saver"},
        {"My.Best.Saver.scr", true, "My.Best.Saver"},
        {".scr", true, ""},
        {"NoDot", false, ""},
    };
    for (const Case& c : cases) {
        std::string name;
        // name stays empty when no dot is found.
        EXPECT_EQ(SaverNameFromLongName(c.LongName, name), c.Found) << c.LongName;
        EXPECT_EQ(name, c.Name) << c.LongName;
    }
}

}  // namespace

namespace {

const std::string kMaker = "C:\\ProgramData\\Quorlane";
const std::string kProduct = kMaker + "\\Vistrelle";
const std::string kSaverFolder = kProduct + "\\My Saver";

TEST(DataFolder, CommonPlaceIsTakenOnlyWhenStandardUsersCanNeitherChangeNorReplaceIt)
{
    using Read = DataFolderPlatform::SecurityRead;
    struct Case {
        const char* What;
        std::string Folder;       // the folder given `Extra` or `Read` (none: every one closed)
        Entry Extra;              // added to the closed list
        Read HowRead;
        bool Taken;
    };
    // An allow entry with no rights, which leaves the list as closed as ClosedEntries.
    const Entry none = {kAllow, 0, 0, kUsers};
    const Case cases[] = {
        {"every folder closed", "", none, Read::Read, true},
        {"users may add files to it", kSaverFolder, {kAllow, 0, 0x2, kUsers}, Read::Read, false},
        {"users may add folders to it", kSaverFolder, {kAllow, 0, 0x4, kUsers}, Read::Read, false},
        {"everyone may delete it", kSaverFolder, {kAllow, 0, 0x10000, kEveryone}, Read::Read, false},
        {"users may add files to the folder above", kProduct, {kAllow, 0, 0x2 | 0x4, kUsers}, Read::Read, true},
        {"users may delete in the folder above", kProduct, {kAllow, 0, 0x40, kUsers}, Read::Read, false},
        {"users may rename the maker's folder", kMaker, {kAllow, 0, 0x10000, kAuthenticated}, Read::Read, false},
        {"an account may rewrite the maker folder's list", kMaker, {kAllow, 0, 0x40000, kSomeAccount}, Read::Read, false},
        {"its list cannot be read", kSaverFolder, none, Read::Failed, false},
        {"the list above cannot be read", kMaker, none, Read::Failed, false},
        {"no access control on the platform", kSaverFolder, none, Read::NoAccessControl, true},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.Existing.insert(kSaverFolder);
        // An existing install location gives a second place, so a refused common place shows up as
        // that location rather than the program folder.
        p.InstallLocations[kKey] = "D:\\Savers\\Mine";
        p.Existing.insert("D:\\Savers\\Mine");
        if (!c.Folder.empty()) {
            std::vector<Entry> entries = ClosedEntries();
            entries.push_back(c.Extra);
            // Only the named folder gets the extra entry; every other folder keeps the fake
            // platform's closed default.
            p.Securities[c.Folder] = Security(kAdministrators, entries);
            p.SecurityReads[c.Folder] = c.HowRead;
        }
        // The common place is returned with a trailing backslash added.
        EXPECT_EQ(FindSaverDataDir(p), c.Taken ? kSaverFolder + "\\" : "D:\\Savers\\Mine\\") << c.What;
        // The common application-data folder itself is the system's and is not asked about.
        EXPECT_EQ(p.SecuritiesRead.count("C:\\ProgramData"), 0u) << c.What;
    }
}

TEST(DataFolder, AnOwnerWhoIsNotTrustedMakesThePlaceOpen)
{
    // Whoever made the folder owns it and may rewrite its list, however closed it looks.
    FakePlatform p;
    p.Existing.insert(kSaverFolder);
    // The entries are closed, but the owner is a plain account, so the place is refused. With no
    // install location, the program folder follows.
    p.Securities[kSaverFolder] = Security(kSomeAccount, ClosedEntries());
    EXPECT_EQ(FindSaverDataDir(p), kProgramFolder);
}

TEST(FolderAccess, ClosedWhenNoOneButTheTrustedMayUseTheRightsThatMatter)
{
    // The cases show the two sets differ: a grant to write data opens a folder checked with the
    // content rights, but not a folder above checked with the place rights.
    const uint32_t content = kFolderContentRights, place = kFolderPlaceRights;
    struct Case {
        const char* What;
        std::string Owner;
        std::vector<Entry> Extra;   // after the closed entries
        uint32_t Rights;
        bool Closed;
    };
    const Case cases[] = {
        {"owned by the administrators", kAdministrators, {}, content, true},
        {"owned by the system", kSystem, {}, content, true},
        {"owned by the installer service", kInstaller, {}, content, true},
        {"owned by the users", kUsers, {}, content, false},
        {"owned by an account", kSomeAccount, {}, content, false},
        {"users may write data", kAdministrators, {{kAllow, 0, 0x2, kUsers}}, content, false},
        {"users may write data into a folder above", kAdministrators, {{kAllow, 0, 0x2, kUsers}}, place, true},
        {"users may delete children of a folder above", kAdministrators, {{kAllow, 0, 0x40, kUsers}}, place, false},
        {"everyone may change the list", kAdministrators, {{kAllow, 0, 0x40000, kEveryone}}, place, false},
        {"authenticated users may take it over", kAdministrators, {{kAllow, 0, 0x80000, kAuthenticated}}, content, false},
        {"interactive users have generic write", kAdministrators, {{kAllow, 0, 0x40000000, kInteractive}}, content, false},
        {"users have generic write on a folder above", kAdministrators, {{kAllow, 0, 0x40000000, kUsers}}, place, true},
        {"everyone has generic all on a folder above", kAdministrators, {{kAllow, 0, 0x10000000, kEveryone}}, place, false},
        {"an account has full control", kAdministrators, {{kAllow, 0, kFullControl, kSomeAccount}}, content, false},
        {"an account may only read", kAdministrators, {{kAllow, 0, kReadAndExecute, kSomeAccount}}, content, true},
        {"full control for users' children only", kAdministrators,
         {{kAllow, kInheritOnly | kContainerInherit, kFullControl, kUsers}}, content, true},
        {"full control for users, inherited by children too", kAdministrators,
         {{kAllow, kContainerInherit, kFullControl, kUsers}}, content, false},
        {"every change denied to everyone, then everything allowed", kAdministrators,
         {{kDeny, 0, content, kEveryone}, {kAllow, 0, kFullControl, kEveryone}}, content, true},
        {"the deny comes after the allow", kAdministrators,
         {{kAllow, 0, kFullControl, kEveryone}, {kDeny, 0, content, kEveryone}}, content, false},
        {"the deny leaves a right out", kAdministrators,
         {{kDeny, 0, content & ~0x4u, kAuthenticated}, {kAllow, 0, kFullControl, kUsers}}, content, false},
        {"denied to users only, whom an account may not belong to", kAdministrators,
         {{kDeny, 0, content, kUsers}, {kAllow, 0, kFullControl, kSomeAccount}}, content, false},
        {"an allowing entry of a kind not read here", kAdministrators, {{9, 0, 0x2, kUsers}}, content, false},
        {"a denying object entry is passed over", kAdministrators, {{6, 0, 0x2, kUsers}}, content, true},
    };
    for (const Case& c : cases) {
        std::vector<Entry> entries = ClosedEntries();
        entries.insert(entries.end(), c.Extra.begin(), c.Extra.end());
        // Every case starts from the closed entries, so only the owner and the extra entries
        // decide.
        EXPECT_EQ(ClosedToStandardUsers(Security(c.Owner, entries), c.Rights), c.Closed) << c.What;
    }
    // An empty list grants nothing to anyone, so a trusted owner leaves the folder closed.
    EXPECT_TRUE(ClosedToStandardUsers(Security(kAdministrators, {}), kFolderContentRights)) << "an empty list";
}

TEST(FolderAccess, NoListAndBrokenOnesAreOpen)
{
    const FolderSecurity closed = Security(kAdministrators, ClosedEntries());
    ASSERT_TRUE(ClosedToStandardUsers(closed, kFolderContentRights));

    FolderSecurity noList = closed;   // a NULL DACL: everyone may do everything
    noList.HasList = false;
    noList.List.clear();
    EXPECT_FALSE(ClosedToStandardUsers(noList, kFolderContentRights));

    FolderSecurity noOwner = closed;
    noOwner.Owner.clear();
    // An empty owner is never one of the trusted owners, so the folder counts as open.
    EXPECT_FALSE(ClosedToStandardUsers(noOwner, kFolderContentRights));

    struct Damage {
        const char* What;
        void (*Apply)(std::vector<uint8_t>& list);
    };
    // Offsets follow ListBytes' layout: byte 4 is the entry count, bytes 10 and 11 the first
    // entry's size, and byte 16 the first SID's revision.
    const Damage damages[] = {
        {"cut by a byte", [](std::vector<uint8_t>& l) { l.pop_back(); }},
        {"cut to its header", [](std::vector<uint8_t>& l) { l.resize(8); }},
        {"cut inside the header", [](std::vector<uint8_t>& l) { l.resize(6); }},
        {"one entry more than it holds", [](std::vector<uint8_t>& l) { ++l[4]; }},
        {"an entry of size 0", [](std::vector<uint8_t>& l) { l[10] = l[11] = 0; }},
        {"an entry too short for its SID", [](std::vector<uint8_t>& l) { l[10] = 12; l[11] = 0; }},
        {"a SID of a revision not known", [](std::vector<uint8_t>& l) { l[16] = 2; }},
        {"an unknown list revision", [](std::vector<uint8_t>& l) { l[0] = 7; }},
    };
    for (const Damage& d : damages) {
        FolderSecurity broken = closed;
        d.Apply(broken.List);
        // A list that cannot be read in full is treated as open, never as closed.
        EXPECT_FALSE(ClosedToStandardUsers(broken, kFolderContentRights)) << d.What;
    }
}

TEST(FolderAccess, SidsAsText)
{
    EXPECT_EQ(SidText(SidBytes(kInstaller)), kInstaller);
    EXPECT_EQ(SidText(SidBytes(kEveryone)), kEveryone);
    std::vector<uint8_t> cut = SidBytes(kUsers);
    cut.pop_back();
    // A SID one byte short of what its sub-authority count needs gives empty text, as does no SID
    // at all.
    EXPECT_EQ(SidText(cut), "");
    EXPECT_EQ(SidText({}), "");
    EXPECT_EQ(SidText(SidBytes(kUsers), 99), "");
}

}  // namespace
