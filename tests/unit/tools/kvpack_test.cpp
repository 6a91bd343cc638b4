// kvpack's input checks, and the built kvpack program: refusals, no partial output, and what
// makensis makes of its script (names with NSIS's special characters, Windows-1252 in the x86 build).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "run_tool.h"
#include "setup_inputs.h"
#include "show_writer.h"
#include "test_picture.h"

namespace {

// Lists the names directly inside folder, without recursing. Comparing listings taken before and
// after a run shows that nothing was added or left behind.
std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Searches the bytes for text, comparing each char as an unsigned byte, so Windows-1252 characters
// above 0x7F match their bytes in the file.
bool Holds(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end(),
                       [](uint8_t byte, char c) { return byte == static_cast<uint8_t>(c); }) != bytes.end();
}

// Appends a zero byte after each character, which gives UTF-16LE only for ASCII text. It is used
// to find names inside a setup program built as Unicode.
std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A file with the headers of a Windows program for `machine`, enough for kvpack and makensis.
std::vector<uint8_t> FakeProgram(uint16_t machine)
{
    // 128 zero bytes hold the MZ mark, and the value 64 at offset 60 points to the PE signature at
    // 64. The signature's two zero bytes come from the fill, and the machine value is stored
    // little-endian at offsets 68 and 69.
    std::vector<uint8_t> bytes(128, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[60] = 64;
    bytes[64] = 'P';
    bytes[65] = 'E';
    bytes[68] = uint8_t(machine);
    bytes[69] = uint8_t(machine >> 8);
    return bytes;
}

ShowSpec CardShow(int pictures)
{
    // Face count 2 is the Card style. Each picture is an 8 x 6 test JPEG whose entry refers to its
    // own stream by index.
    ShowSpec spec;
    spec.Header.FaceCount = 2;
    spec.Title = "Pack Test";
    TestPictureSpec picture;
    picture.Width = 8;
    picture.Height = 6;
    for (int i = 0; i < pictures; ++i) {
        picture.Index = i;
        spec.Streams.push_back(MakeTestJpeg(picture));
        ShowPictureEntry entry;
        entry.Stream = i;
        spec.Entries.push_back(entry);
    }
    return spec;
}

// A card whose front picture's frame header claims width x height pixels: enough for a reader of
// the header, which is all the size check reads.
ShowSpec CardClaiming(uint16_t width, uint16_t height)
{
    ShowSpec spec = CardShow(2);
    std::vector<uint8_t>& stream = spec.Streams[0];
    // Finds the first 0xFF 0xC0 marker, a baseline JPEG frame header, in the front stream. After
    // the marker come a two-byte length and one precision byte, then height and width as
    // big-endian 16-bit values at i+5 to i+8. The loop bound keeps i+8 inside the stream, and with
    // no marker the stream is left unchanged.
    for (size_t i = 0; i + 8 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
            stream[i + 5] = uint8_t(height >> 8);
            stream[i + 6] = uint8_t(height);
            stream[i + 7] = uint8_t(width >> 8);
            stream[i + 8] = uint8_t(width);
            break;
        }
    }
    return spec;
}

}  // namespace

TEST(SaverName, FileNameRulesAndTheWesternCodePage)
{
    // Names whose letters, ignoring case, spaces and dots, begin with juk are refused; juk is also
    // the prefix InstalledSongName gives song files. "The Jukebox" passes, and so does a name with
    // another character after J.
    const struct {
        const char* Utf8;
        const char* Ansi;      // null: refused
        const char* Mentions;  // for a refusal
    } cases[] = {
        {"Sunset Beach", "Sunset Beach", nullptr},
        {"My.Best.Saver", "My.Best.Saver", nullptr},
        {"Caf\xC3\xA9 \xC3\x96lstue \xE2\x82\xAC", "Caf\xE9 \xD6lstue \x80", nullptr},
        {"It's $1 ${X} `odd`", "It's $1 ${X} `odd`", nullptr},
        {"CONSOLE", "CONSOLE", nullptr},
        {"COM10", "COM10", nullptr},
        {"", nullptr, "empty"},
        {"a/b", nullptr, "'/'"},
        {"a\\b", nullptr, "'\\'"},
        {"x:y", nullptr, "':'"},
        {"a*", nullptr, "'*'"},
        {"what?", nullptr, "'?'"},
        {"say \"hi\"", nullptr, "'\"'"},
        {"<a>", nullptr, "'<'"},
        {"a|b", nullptr, "'|'"},
        {"100% Fun", nullptr, "'%'"},
        {"tab\there", nullptr, "control character"},
        {"CON", nullptr, "device name"},
        {"con.saver", nullptr, "device name"},
        {"LPT1", nullptr, "device name"},
        {"Com9 .x", nullptr, "device name"},
        {"COM0", nullptr, "device name"},
        {"lpt0.saver", nullptr, "device name"},
        {"COM\xC2\xB9", nullptr, "device name"},
        {"LPT\xC2\xB2", nullptr, "device name"},
        {"com\xC2\xB3.x", nullptr, "device name"},
        {"CONIN$", nullptr, "device name"},
        {"conout$.show", nullptr, "device name"},
        {"COM\xC2\xBC", "COM\xBC", nullptr},
        {"CONOUT", "CONOUT", nullptr},
        {"Jukebox", nullptr, "juk"},
        {"juk", nullptr, "juk"},
        {"Ju.K Box", nullptr, "juk"},
        {"J U K", nullptr, "juk"},
        {"Ju Kebox", nullptr, "juk"},
        {"The Jukebox", "The Jukebox", nullptr},
        {"J\xC3\xBC Kebox", "J\xFC Kebox", nullptr},
        {"trailing.", nullptr, "ends in"},
        {"trailing ", nullptr, "ends in"},
        {" leading", nullptr, "begins with"},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", nullptr, "Windows-1252"},
        {"broken \xC3", nullptr, "not UTF-8"},
        {"overlong \xC0\xAF", nullptr, "not UTF-8"},
    };
    // CheckSaverName either returns the name in Windows-1252 through ansi or refuses it with an
    // error naming the rule. NSIS's $ and backtick pass unchanged. Device names are refused with
    // or without an extension and with the digits 0 to 9 or some non-ASCII digit signs, while
    // COM10, CONSOLE and CONOUT pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Utf8);
        std::string ansi, error;
        const bool accepted = CheckSaverName(c.Utf8, &ansi, &error);
        EXPECT_EQ(accepted, c.Ansi != nullptr) << error;
        if (c.Ansi)
            EXPECT_EQ(ansi, c.Ansi);
        else
            EXPECT_NE(error.find(c.Mentions), std::string::npos) << error;
    }
    std::string ansi, error;
    // kLongestSaverName is an inclusive limit: one byte more is refused.
    EXPECT_TRUE(CheckSaverName(std::string(kLongestSaverName, 'n'), &ansi, &error));
    EXPECT_FALSE(CheckSaverName(std::string(kLongestSaverName + 1, 'n'), &ansi, &error));
    // Converting back maps 0xE9 and 0x80 to their UTF-8 forms. 0x81, which Windows-1252 leaves
    // undefined, becomes U+FFFD.
    EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80 \x81"), "Caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD");
}

TEST(ShowCheck, AcceptsWhatTheSaverPlaysAndRefusesDamage)
{
    ScratchFolder folder;
    const ShowSpec good = CardShow(2);
    // A card's description is empty, so the table follows kShowTitleOffset, the two length fields
    // and the 9 title bytes. Cutting at tableOffset - 3 drops the title's last byte.
    const uint64_t tableOffset = kShowTitleOffset + 4 + good.Title.size();
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        const char* Mentions;  // null: accepted
    };
    std::vector<Case> cases;
    // Accepted files include a book page with no stream and a stream shared by two entries.
    cases.push_back({"a card with two pictures", Built(good), nullptr});
    ShowSpec book = CardShow(3);
    book.Header.FaceCount = 0;
    book.Entries[1].Stream = -1;  // an empty page among pictures
    cases.push_back({"a book with an empty entry", Built(book), nullptr});
    ShowSpec shared = CardShow(1);
    shared.Entries.push_back(shared.Entries[0]);
    cases.push_back({"two entries sharing a stream", Built(shared), nullptr});
    // 900 MB at full size, but decoded at half size for its texture: 10000 x 7500 pixels.
    cases.push_back({"a 20000 x 15000 photograph", Built(CardClaiming(20000, 15000)), nullptr});
    // Too narrow to be decoded small: 65500 x 8000 pixels of 1.5 GB.
    cases.push_back({"a 65500 x 8000 panorama", Built(CardClaiming(65500, 8000)),
                     "more than the saver decodes"});

    // Each refusal case starts from a copy of good, unless it builds on the case before. The
    // table-past-the-end case keeps ForcePictureCount, and the three raw-offset cases keep entry 1
    // without a stream.
    ShowSpec odd = good;
    odd.Header.FaceCount = 3;
    cases.push_back({"FaceCount 3", Built(odd), "FaceCount 3"});
    odd = good;
    odd.Header.DistanceIndex = 4;
    cases.push_back({"distance 4", Built(odd), "DistanceIndex 4"});
    odd = good;
    odd.Entries.clear();
    cases.push_back({"no entries", Built(odd), "empty"});
    odd = good;
    odd.ForcePictureCount = true;
    odd.Header.PictureCount = kMostShowPictures + 1;
    cases.push_back({"more entries than the saver shows", Built(odd), "at most 1024"});
    // With the forced count at the limit but only two entries written, the table claims more bytes
    // than the file holds.
    odd.Header.PictureCount = kMostShowPictures;
    cases.push_back({"a table running past the end", Built(odd), "runs past"});
    odd = good;
    odd.Entries[1].Stream = -1;
    // With no stream, the entry's table value is RawOffset as given. 1 << 30 and -5 fall outside
    // the file, and kBannerTextOffset points at banner text.
    odd.Entries[1].RawOffset = 1 << 30;
    cases.push_back({"an entry outside the file", Built(odd), "outside the file"});
    odd.Entries[1].RawOffset = -5;
    cases.push_back({"a negative entry", Built(odd), "outside the file"});
    odd.Entries[1].RawOffset = int32_t(kBannerTextOffset);
    cases.push_back({"an entry pointing at no JPEG", Built(odd), "not a JPEG"});
    odd = good;
    for (ShowPictureEntry& entry : odd.Entries)
        entry.Stream = -1;
    cases.push_back({"only empty entries", Built(odd), "no pictures"});
    std::vector<uint8_t> cut = Built(good);
    cut.resize(size_t(tableOffset - 3));
    cases.push_back({"cut inside the title", cut, "past the end"});
    cut.resize(100);
    cases.push_back({"a hundred bytes", cut, "too short"});

    // Every case is written to the same path in turn, and an accepted file must also yield its
    // title.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(WriteFileBytes(folder.Path("show.dat"), c.Bytes));
        std::string title, error;
        const bool accepted = CheckShowFile(folder.Path("show.dat"), &title, &error);
        EXPECT_EQ(accepted, c.Mentions == nullptr) << error;
        if (c.Mentions)
            EXPECT_NE(error.find(c.Mentions), std::string::npos) << error;
        else
            EXPECT_EQ(title, "Pack Test");
    }
    std::string title, error;
    // A missing file is refused, and so is the scratch folder itself, which is a directory.
    EXPECT_FALSE(CheckShowFile(folder.Path("missing.dat"), &title, &error));
    EXPECT_FALSE(CheckShowFile(folder.Path(""), &title, &error));
}

TEST(SongCheck, ByExtensionAndFirstBytes)
{
    ScratchFolder folder;
    const struct {
        const char* File;
        std::vector<uint8_t> Bytes;
        const char* Extension;  // null: refused
    } cases[] = {
        {"a.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'}, "wav"},
        {"B.WAV", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'}, "wav"},
        {"c.mp3", {'I', 'D', '3', 4, 0}, "mp3"},
        {"d.Mp3", {0xFF, 0xFB, 0x90, 0x64}, "mp3"},
        {"e.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, "mid"},
        {"f.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V', 'I', ' '}, nullptr},
        {"g.mp3", {'h', 'e', 'l', 'l', 'o'}, nullptr},
        {"h.mid", {}, nullptr},
        {"i.ogg", {'O', 'g', 'g', 'S'}, nullptr},
        {"noextension", {'M', 'T', 'h', 'd'}, nullptr},
    };
    // The extension is matched without regard to case and returned in lowercase, and the first
    // bytes must fit it. A wav needs RIFF with WAVE at offset 8, an mp3 needs ID3 or an 0xFF 0xFB
    // frame start, and a mid needs MThd. A RIFF AVI, an Ogg file, an empty file and a name without
    // an extension are refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_TRUE(WriteFileBytes(folder.Path(c.File), c.Bytes));
        std::string extension, error;
        EXPECT_EQ(CheckSong(folder.Path(c.File), &extension, &error), c.Extension != nullptr) << error;
        if (c.Extension) {
            EXPECT_EQ(extension, c.Extension);
        }
    }
    std::string extension, error;
    EXPECT_FALSE(CheckSong(folder.Path("missing.wav"), &extension, &error));
    // Installed songs are numbered from 1 in five digits, so index 0 gives juk00001 and the last
    // allowed index gives juk99999.
    EXPECT_EQ(InstalledSongName(0, "wav"), "juk00001.wav");
    EXPECT_EQ(InstalledSongName(kMostSongs - 1, "mid"), "juk99999.mid");
}

// Builds of one saver by one publisher are one package; another publisher's saver of the same
// name is another.
TEST(PackageId, TheDefaultTellsPublishersApart)
{
    // The default id is the same for the same inputs. It differs when only the publisher changes,
    // even when the publisher is empty.
    const std::string mine = DefaultPackageId("KV Publisher", "Saver");
    EXPECT_EQ(mine, DefaultPackageId("KV Publisher", "Saver"));
    EXPECT_NE(mine, DefaultPackageId("Another Publisher", "Saver"));
    EXPECT_NE(mine, DefaultPackageId("", "Saver"));
    // The separator keeps "AB"+"C" apart from "A"+"BC".
    EXPECT_NE(DefaultPackageId("AB", "C"), DefaultPackageId("A", "BC"));
    std::string error;
    EXPECT_TRUE(CheckPackageId(mine, &error)) << error;
}

class KvpackProgram : public ::testing::Test {
protected:
    // Each test gets a scratch folder holding a two-picture show, minimal WAV and MIDI headers,
    // and a four-byte existing.exe that refusals must leave alone. It also holds win32 and win64
    // folders whose fake kelvane.scr and uninstall.exe carry the machine values 0x014C and 0x8664.
    void SetUp() override
    {
        ASSERT_TRUE(WriteFileBytes(In("show.dat"), Built(CardShow(2))));
        ASSERT_TRUE(WriteFileBytes(In("song.wav"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}));
        ASSERT_TRUE(WriteFileBytes(In("song.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}));
        ASSERT_TRUE(WriteFileBytes(In("existing.exe"), {'k', 'e', 'e', 'p'}));
        for (const char* build : {"win32", "win64"}) {
            const uint16_t machine = std::string(build) == "win32" ? 0x014C : 0x8664;
            std::filesystem::create_directory(In(build));
            ASSERT_TRUE(WriteFileBytes(In(std::string(build) + "/kelvane.scr"), FakeProgram(machine)));
            ASSERT_TRUE(WriteFileBytes(In(std::string(build) + "/uninstall.exe"), FakeProgram(machine)));
        }
    }

    std::string In(const std::string& name) const { return folder_.Path(name); }

    Outcome Pack(std::vector<std::string> args, const std::string& environment = "")
    {
        // --saver-dir=win32 goes first, so every run has a saver folder. A later --saver-dir on
        // the command line wins, as the amd64 build's machine value shows.
        args.insert(args.begin(), "--saver-dir=win32");
        return RunTool(folder_.Path(""), logs_, "kvpack", args, environment);
    }

    // logs_ is a second folder passed to RunTool, kept apart from folder_, so listings of folder_
    // show only what kvpack writes.
    ScratchFolder folder_, logs_;
};

TEST_F(KvpackProgram, RefusalsGetOneLineAndExitCodeTwoAndWriteNothing)
{
    // These extra inputs are written before the listing is taken, so they are part of it.
    ASSERT_TRUE(WriteFileBytes(In("notjpeg.dat"), std::vector<uint8_t>(6000, 'x')));
    ASSERT_TRUE(WriteFileBytes(In("fake.mp3"), {'n', 'o', 'p', 'e'}));
    // The refusals include show.dat as both output and input even with --force, an existing folder
    // as output, and an output in a missing folder. They also include --arch amd64 while the saver
    // folder holds the win32 build.
    const struct {
        std::vector<std::string> Args;
        const char* Mentions;
    } cases[] = {
        {{"out.exe", "show.dat"}, "no --name"},
        {{"--name", "A/B", "out.exe", "show.dat"}, "'/'"},
        {{"--name", "CON", "out.exe", "show.dat"}, "device name"},
        {{"--name", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "out.exe", "show.dat"}, "Windows-1252"},
        {{"--name", "Saver", "--publisher", "line\nbreak", "out.exe", "show.dat"}, "publisher"},
        {{"--name", "Saver", "out.exe"}, "give OUT.exe and SHOW.dat"},
        {{"--name", "Saver", "out.exe", "show.dat", "extra"}, "give OUT.exe and SHOW.dat"},
        {{"--name", "Saver", "--arch", "arm64", "out.exe", "show.dat"}, "--arch"},
        {{"--name", "Saver", "--package-id", "two words", "out.exe", "show.dat"}, "package identity"},
        {{"--name", "Saver", "--package-id", std::string(65, 'a'), "out.exe", "show.dat"}, "package identity"},
        {{"--name", "Saver", "--compression", "best", "out.exe", "show.dat"}, "--compression"},
        {{"--name", "Saver", "--bogus", "out.exe", "show.dat"}, "unknown option"},
        {{"--name", "Saver", "out.exe", "missing.dat"}, "missing.dat"},
        {{"--name", "Saver", "out.exe", "notjpeg.dat"}, "notjpeg.dat"},
        {{"--name", "Saver", "--song", "missing.wav", "out.exe", "show.dat"}, "missing.wav"},
        {{"--name", "Saver", "--song", "fake.mp3", "out.exe", "show.dat"}, "fake.mp3"},
        {{"--name", "Saver", "--song", "show.dat", "out.exe", "show.dat"}, "not a song"},
        {{"--name", "Saver", "existing.exe", "show.dat"}, "already exists"},
        {{"--name", "Saver", "--force", "show.dat", "show.dat"}, "input"},
        {{"--name", "Saver", "win32", "show.dat"}, "folder"},
        {{"--name", "Saver", "nowhere/out.exe", "show.dat"}, "does not exist"},
        {{"--name", "Saver", "--arch", "amd64", "out.exe", "show.dat"}, "amd64 build"},
    };
    // The listing and the bytes of existing.exe and show.dat are taken once. Every refusal must
    // leave all three as they were.
    const std::set<std::string> before = FolderNames(In(""));
    const std::vector<uint8_t> existing = ReadFileBytes(In("existing.exe"));
    const std::vector<uint8_t> show = ReadFileBytes(In("show.dat"));
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.Args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        const Outcome outcome = Pack(c.Args);
        EXPECT_EQ(outcome.Exit, 2);
        // A refusal exits with 2 and writes one line to the error output that starts with "kvpack:
        // " and names the problem.
        EXPECT_EQ(outcome.Err.rfind("kvpack: ", 0), 0u) << outcome.Err;
        EXPECT_EQ(std::count(outcome.Err.begin(), outcome.Err.end(), '\n'), 1) << outcome.Err;
        EXPECT_NE(outcome.Err.find(c.Mentions), std::string::npos) << outcome.Err;
        EXPECT_EQ(FolderNames(In("")), before);
    }
    EXPECT_EQ(ReadFileBytes(In("existing.exe")), existing);
    EXPECT_EQ(ReadFileBytes(In("show.dat")), show);
}

TEST_F(KvpackProgram, AFailingMakensisLeavesNoOutputAndNoTemporaryFile)
{
    // A makensis that writes part of its output file and fails.
    std::filesystem::create_directory(In("bin"));
    // Its last argument is the script kvpack writes, and sed pulls the quoted OutFile path from
    // it, so the partial file lands where kvpack asked for output.
    ASSERT_TRUE(WriteFileBytes(In("bin/makensis"), [] {
        const std::string script =
            "#!/bin/sh\n"
            "for last; do :; done\n"
            "out=$(sed -n 's/^OutFile \"\\(.*\\)\"$/\\1/p' \"$last\")\n"
            "printf 'MZ partial' > \"$out\"\n"
            "echo 'Error: something went wrong'\n"
            "exit 1\n";
        return std::vector<uint8_t>(script.begin(), script.end());
    }()));
    // owner_all makes the script executable, so the search path can run it.
    std::filesystem::permissions(In("bin/makensis"), std::filesystem::perms::owner_all);
    // The listing includes bin. Afterwards it must match exactly, so neither the partial output
    // nor any temporary file may remain.
    const std::set<std::string> before = FolderNames(In(""));
    const Outcome outcome = Pack({"--name", "Saver", "out.exe", "show.dat"}, "PATH=" + ShellQuote(In("bin")) + ":$PATH");
    // A failure after the checks exits with 1 rather than the refusal code 2, and passes on
    // makensis's own message.
    EXPECT_EQ(outcome.Exit, 1);
    EXPECT_NE(outcome.Err.find("makensis failed"), std::string::npos) << outcome.Err;
    EXPECT_NE(outcome.Err.find("something went wrong"), std::string::npos) << outcome.Err;
    EXPECT_EQ(FolderNames(In("")), before);

    // With only the scratch folder on the search path, no makensis is found. This also exits with
    // 1 and writes nothing.
    const Outcome none = Pack({"--name", "Saver", "out.exe", "show.dat"}, "PATH=" + ShellQuote(In("")));
    EXPECT_EQ(none.Exit, 1);
    EXPECT_NE(none.Err.find("makensis not found"), std::string::npos) << none.Err;
    EXPECT_EQ(FolderNames(In("")), before);
}

TEST_F(KvpackProgram, BuildsBothTargetsWithTheNameAsWindowsWritesIt)
{
    // A name full of NSIS's own syntax: it must reach the setup program as it is.
    const std::string odd = "It's $1 ${NSISDIR} $(^Name) $$";
    // --compression none keeps names readable in the output. The Unicode build stores paths as
    // UTF-16LE: the show under the saver's name with .dat, and the second --song as juk00002.mid,
    // numbered in the order given.
    Outcome outcome = Pack({"--name", odd, "--song", "song.wav", "--song", "song.mid", "--arch", "amd64",
                            "--saver-dir", "win64", "--compression", "none", "unicode.exe", "show.dat"});
    ASSERT_EQ(outcome.Exit, 0) << outcome.Err;
    const std::vector<uint8_t> unicode = ReadFileBytes(In("unicode.exe"));
    uint16_t machine = 0;
    std::string error;
    // ReadProgramMachine reads the machine value of the built setup program: 0x8664 for the amd64
    // build, 0x014C by default.
    ASSERT_TRUE(ReadProgramMachine(In("unicode.exe"), &machine, &error)) << error;
    EXPECT_EQ(machine, 0x8664);
    EXPECT_TRUE(Holds(unicode, Utf16("\\" + odd + ".dat")));
    EXPECT_TRUE(Holds(unicode, Utf16("\\juk00002.mid")));

    outcome = Pack({"--name", "Caf\xC3\xA9 \xC3\x96lstue", "--package-id", "kv.Caf-1_x", "--compression", "none",
                    "ansi.exe", "show.dat"});
    ASSERT_EQ(outcome.Exit, 0) << outcome.Err;
    const std::vector<uint8_t> ansi = ReadFileBytes(In("ansi.exe"));
    ASSERT_TRUE(ReadProgramMachine(In("ansi.exe"), &machine, &error)) << error;
    EXPECT_EQ(machine, 0x014C);
    // The default build stores the name as Windows-1252 bytes, and its UTF-8 form must not appear
    // anywhere.
    EXPECT_TRUE(Holds(ansi, "\\Caf\xE9 \xD6lstue.dat"));
    EXPECT_FALSE(Holds(ansi, "Caf\xC3\xA9"));
    EXPECT_TRUE(Holds(ansi, "kv.Caf-1_x"));

    // $ where makensis reads escapes of its own: in the output's path (which it would write
    // elsewhere), and before a \ in the publisher (which failed the build).
    outcome = Pack({"--name", "Cash$", "--publisher", "Pay $\\n $\\\" $$ $\\", "--compression", "none",
                    "out$1 $(x).exe", "show.dat"});
    ASSERT_EQ(outcome.Exit, 0) << outcome.Err;
    ASSERT_TRUE(ReadProgramMachine(In("out$1 $(x).exe"), &machine, &error)) << error;
    // The output lands at the literal path with its $ signs. It is removed so that the final
    // listing does not show it.
    EXPECT_TRUE(Holds(ReadFileBytes(In("out$1 $(x).exe")), "\\Cash$.dat"));
    std::filesystem::remove(In("out$1 $(x).exe"));

    // An existing output is replaced with --force only, and only by a whole setup program.
    outcome = Pack({"--name", "Other", "--force", "existing.exe", "show.dat"});
    ASSERT_EQ(outcome.Exit, 0) << outcome.Err;
    // The four-byte file would not read as a program, so success here shows it was replaced by a
    // whole setup program.
    ASSERT_TRUE(ReadProgramMachine(In("existing.exe"), &machine, &error)) << error;
    // Only the inputs, the fixture's saver folders and the two kept outputs remain, with no
    // temporaries left in the folder.
    EXPECT_EQ(FolderNames(In("")), (std::set<std::string>{"ansi.exe", "existing.exe", "show.dat", "song.mid",
                                                           "song.wav", "unicode.exe", "win32", "win64"}));
}
