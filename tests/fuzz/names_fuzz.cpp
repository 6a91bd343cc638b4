// The name and path builders over any answers from the platform: the saver's name, the data folder
// candidates (with any owner and access list read for the common one), the settings key, the song
// search pattern and song paths, the play mode, the temporary bitmap path. Every result fits its
// 260-byte buffer (the settings key the registry's 255 characters), and a data folder ends in a
// backslash.
#include <cstring>

#include <fuzzer/FuzzedDataProvider.h>

#include "data_folder.h"
#include "fuzz_support.h"
#include "settings_key.h"
#include "song_search.h"
#include "temp_bitmap_path.h"

namespace {

// Answers taken from the input, fixed for one run of the lookup. Each is as long as the platform's
// call can give: the module path, the folders and the long name fill MAX_PATH buffers (at most 259
// characters), the install location is a registry value of at most 260 bytes.
class FuzzedPlatform : public DataFolderPlatform {
public:
    explicit FuzzedPlatform(FuzzedDataProvider& input)
    {
        for (Answer* answer : {&module_, &commonData_, &windows_, &longName_})
            *answer = {input.ConsumeBool(), input.ConsumeRandomLengthString(kPathSize - 1)};
        location_ = {input.ConsumeBool(), input.ConsumeRandomLengthString(kPathSize)};
        exists_ = input.ConsumeIntegral<uint8_t>();
        shortForm_ = input.ConsumeBool();
        securityRead_ = static_cast<SecurityRead>(input.ConsumeIntegralInRange<int>(0, 2));
        const std::string owner = input.ConsumeRandomLengthString(80);
        security_.Owner.assign(owner.begin(), owner.end());
        security_.HasList = input.ConsumeBool();
        const std::string list = input.ConsumeRandomLengthString(600);
        security_.List.assign(list.begin(), list.end());
    }
    bool ModulePath(std::string& path) override { return Give(module_, path); }
    bool CommonAppDataFolder(std::string& folder) override { return Give(commonData_, folder); }
    bool WindowsFolder(std::string& folder) override { return Give(windows_, folder); }
    bool LongFileName(const std::string&, std::string& name) override { return Give(longName_, name); }
    bool PathExists(const std::string& path) override { return ((exists_ >> (path.size() % 8)) & 1) != 0; }
    bool ReadInstallLocation(const std::string&, std::string& value) override { return Give(location_, value); }
    // The same owner and list, however malformed, for every folder asked about.
    SecurityRead ReadFolderSecurity(const std::string&, FolderSecurity& security) override
    {
        if (securityRead_ == SecurityRead::Read)
            security = security_;
        return securityRead_;
    }
    // The short form of an existing folder keeps its trailing backslash.
    bool ShortPathName(const std::string& path, std::string& shortPath) override
    {
        if (!shortForm_ || path.empty() || path.back() != '\\')
            return false;
        shortPath = path.substr(0, path.size() / 2) + "~1\\";
        return true;
    }

private:
    struct Answer {
        bool Given;
        std::string Text;
    };
    static bool Give(const Answer& answer, std::string& out)
    {
        if (answer.Given)
            out = answer.Text;
        return answer.Given;
    }
    Answer module_, commonData_, windows_, longName_, location_;
    uint8_t exists_ = 0;
    bool shortForm_ = false;
    SecurityRead securityRead_ = SecurityRead::Failed;
    FolderSecurity security_;
};

void CheckSongPaths(const std::string& showPath, const std::string& name)
{
    char pattern[kPathSize];
    if (SongSearchPattern(showPath.c_str(), pattern)) {
        const size_t length = std::strlen(pattern);
        FUZZ_CHECK(length < kPathSize && length >= 11);
        FUZZ_CHECK(std::strcmp(pattern + length - 11, "\\juk?????.*") == 0);
    } else {
        FUZZ_CHECK(pattern[0] == '\0');
    }
    char song[kPathSize] = {};
    std::strncpy(song, showPath.c_str(), sizeof song - 1);
    const std::string before = song;
    if (ReplaceFileName(song, name.c_str()))
        FUZZ_CHECK(std::strlen(song) < kPathSize);
    else
        FUZZ_CHECK(before == song);
    const int shuffle = ShuffleFromFirstName(name.c_str());
    FUZZ_CHECK(shuffle == 0 || shuffle == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    FuzzedPlatform platform(input);

    std::string saverName = "(none)";
    FindSaverName(platform, saverName);
    std::string longName;
    if (platform.LongFileName("", longName)) {
        std::string cut;
        const bool named = SaverNameFromLongName(longName, cut);
        FUZZ_CHECK(named == (longName.find('.') != std::string::npos));
        if (named)
            FUZZ_CHECK(longName.compare(0, cut.size(), cut) == 0 && longName[cut.size()] == '.' &&
                       longName.find('.', cut.size() + 1) == std::string::npos);
    }

    const std::string folder = FindSaverDataDir(platform);
    std::string module;
    FUZZ_CHECK(folder.empty() || platform.ModulePath(module));
    FUZZ_CHECK(folder.size() < kPathSize);
    FUZZ_CHECK(folder.empty() || folder.back() == '\\');

    const std::string title = input.ConsumeRandomLengthString(400);
    const std::string key = SettingsKeyPath(title);
    FUZZ_CHECK(key.size() <= kMostSettingsKeyPath && key.compare(0, 38, kSettingsKeyPrefix) == 0);
    FUZZ_CHECK(key.find('\0') == std::string::npos);

    const std::string showPath = folder + saverName + ".dat";
    CheckSongPaths(showPath, input.ConsumeRandomLengthString(300));

    char temp[kPathSize];
    std::string windowsFolder;
    platform.WindowsFolder(windowsFolder);
    const int width = input.ConsumeIntegral<int>();
    if (FallbackTempBitmapPath(windowsFolder.c_str(), width, temp)) {
        const size_t length = std::strlen(temp);
        FUZZ_CHECK(length < kPathSize && length >= 12);
        FUZZ_CHECK(std::strcmp(temp + length - 11, width < 320 ? "SSP1234.TMP" : "SSS1234.TMP") == 0);
    } else {
        FUZZ_CHECK(temp[0] == '\0');
    }
    return 0;
}
