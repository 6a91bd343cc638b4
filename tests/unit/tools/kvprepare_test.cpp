// kvprepare as a user runs it: a folder of mixed photographs, one of them broken; the order by
// date taken; what is written, and what is not, when the run fails.
#include <dirent.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "photo_fixtures.h"
#include "photo_tagging.h"
#include "run_tool.h"
#include "test_files.h"
#include "test_picture.h"

namespace {

// Builds a small test JPEG, 64×48 unless given, whose index picks its colour; the tests later
// recognise each output by comparing its middle pixel with TestPictureColour of the same index.
std::vector<uint8_t> Marked(int index, int width = 64, int height = 48)
{
    TestPictureSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.Index = index;
    return MakeTestJpeg(spec);
}

// Lists the entries of a folder, leaving out any name that starts with '.', so "." and ".." never
// appear, and sorts them so a list can be compared with a vector. A folder that cannot be opened
// gives an empty list, which is how the tests see that "out" was never made.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// True for an entry of any kind that stat can reach; stat follows symbolic links.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The colour in the middle of a prepared picture and its size.
struct Look {
    int Width = 0, Height = 0;
    Rgb Middle{0, 0, 0};
};

// Decodes a prepared picture with TurboJPEG and reads its size and middle pixel. If the header
// cannot be read, Width and Height stay 0; if only the decode fails, Middle stays black. Either
// way the checks that follow fail instead of crashing.
Look LookAt(const std::string& path)
{
    const std::vector<uint8_t> jpeg = ReadFileBytes(path);
    Look look;
    tjhandle tj = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &look.Width,
                            &look.Height, &subsampling, &colourspace) == 0) {
        // Three bytes per pixel for TJPF_RGB, e.g. 128×128×3 = 49152 bytes.
        std::vector<uint8_t> rgb(size_t(look.Width) * size_t(look.Height) * 3);
        // A pitch of 0 makes TurboJPEG take each row as Width × 3 bytes, the same layout the index
        // below assumes.
        if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(),
                          look.Width, 0, look.Height, TJPF_RGB, 0) == 0) {
            // Row Height/2, column Width/2: for 64×48 that is (24×64 + 32)×3 = byte 4704.
            const uint8_t* p = rgb.data() + (size_t(look.Height / 2) * look.Width + look.Width / 2) * 3;
            look.Middle = {p[0], p[1], p[2]};
        }
    }
    tjDestroy(tj);
    return look;
}

bool SameColour(Rgb a, Rgb b)
{
    // JPEG compression and rescaling shift colours slightly, so each channel may differ by up to
    // 29.
    return std::abs(a.r - b.r) < 30 && std::abs(a.g - b.g) < 30 && std::abs(a.b - b.b) < 30;
}

class Kvprepare : public ::testing::Test {
protected:
    // work holds the photographs and the tool's output and is its working folder; logs is passed
    // to RunTool separately, so it never shows up in work's listings.
    ScratchFolder work, logs;
    std::string Photos() { return work.Path("photos"); }
    // Every test starts with an empty "photos" folder inside work.
    void SetUp() override { ASSERT_EQ(mkdir(Photos().c_str(), 0755), 0); }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Empty content is refused so that every file a test puts down has at least one byte.
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(WriteFileBytes(Photos() + "/" + name, bytes));
    }
    // Relative paths in args, such as "out" and "photos", resolve inside work.
    Outcome Run(std::vector<std::string> args) { return RunTool(work.Path(""), logs, "kvprepare", args); }
};

TEST_F(Kvprepare, MixedFolderWithABrokenFileIsPreparedAndTheBrokenOneNamed)
{
    // The files' names give a, b, c order, so their outputs are 00001 to 00003 with colours 0, 1,
    // 2. EXIF orientation 6 turns b from 64×48 into 48×64, and a, b and c still end on 64-pixel
    // pages.
    Put("a.JPG", Marked(0));
    Put("b.jpeg", WithExif(Marked(1, 64, 48), 6));
    Put("c.JpG", Marked(2, 320, 40));  // a panorama
    // Plain text under a .jpg name: counted as a photograph, then left out by name.
    Put("d.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'});
    // Not a photograph: it is not counted, so the total is 4, not 5.
    Put("notes.txt", {'x'});
    const Outcome run = Run({"--max-side", "128", "out", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("left out photos/d.jpg"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("3 of 4 photographs"), std::string::npos) << run.Out;
    const std::vector<std::string> want = {"00001.jpg", "00002.jpg", "00003.jpg"};
    ASSERT_EQ(FilesIn(work.Path("out")), want);
    for (int i = 0; i < 3; ++i) {
        const Look look = LookAt(work.Path("out/" + want[size_t(i)]));
        // --max-side caps the page at 128. The 320-wide panorama reaches it, and the 64-pixel
        // pictures stay at 64, which shows that a picture is never enlarged.
        EXPECT_EQ(look.Width, i == 2 ? 128 : 64) << i;
        EXPECT_EQ(look.Width, look.Height) << i;  // a book's square page
        EXPECT_TRUE(SameColour(look.Middle, TestPictureColour(i))) << i;
    }
}

TEST_F(Kvprepare, OrderTakenFollowsTheCameraDateThenTheName)
{
    // Names in one order, dates in another; an undated photograph goes by its file's time, here
    // now, after the others.
    Put("1.jpg", Marked(0));
    Put("2.jpg", WithExif(Marked(1), 1, "2021:06:01 10:00:00"));
    Put("3.jpg", WithExif(Marked(2), 1, "2019:12:31 23:59:59"));
    Put("4.jpg", WithExif(Marked(3), 1, "2021:06:01 09:59:59"));
    const Outcome run = Run({"--order", "taken", "out", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // Traced by date: 3.jpg (2019, colour 2), 4.jpg (09:59:59, colour 3), 2.jpg (10:00:00, colour
    // 1), then the undated 1.jpg (colour 0).
    const int expected[] = {2, 3, 1, 0};
    // The "0000" prefix builds correct names for positions 1 to 9 only.
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(SameColour(LookAt(work.Path("out/0000" + std::to_string(n + 1) + ".jpg")).Middle,
                               TestPictureColour(expected[n])))
            << "position " << n + 1;
}

TEST_F(Kvprepare, FailuresWriteNothing)
{
    Put("a.jpg", Marked(0));
    // Four bytes and nothing more, too short to be a whole picture; "--strict" must fail on it.
    Put("b.jpg", {0xFF, 0xD8, 0xFF, 0xE0});
    const struct {
        const char* What;
        std::vector<std::string> Args;
        int Exit;
    } cases[] = {
        {"strict stops at the broken file", {"--strict", "out", "photos"}, 2},
        {"no picture remains", {"out", "photos/b.jpg"}, 2},
        {"missing input", {"out", "photos", "nowhere"}, 2},
        {"bad option value", {"--fit", "squash", "out", "photos"}, 2},
        {"quality out of range", {"--quality", "0", "out", "photos"}, 2},
    };
    for (const auto& c : cases) {
        const Outcome run = Run(c.Args);
        EXPECT_EQ(run.Exit, c.Exit) << c.What << ": " << run.Err;
        // Each failure must explain itself on stderr with at least one line.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n') >= 1, true) << c.What;
        EXPECT_FALSE(Exists(work.Path("out"))) << c.What;
        // work must hold nothing but "photos": no "out" and no half-written folder beside it.
        EXPECT_EQ(FilesIn(work.Path("")), std::vector<std::string>{"photos"}) << c.What;
    }
}

TEST_F(Kvprepare, OnlyAnEarlierRunsFolderIsReplacedAndOnlyWhenTheNewOneIsComplete)
{
    Put("a.jpg", Marked(0));
    ASSERT_EQ(mkdir(work.Path("out").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(work.Path("out/00001.jpg"), {1}));
    ASSERT_TRUE(WriteFileBytes(work.Path("out/00002.jpg"), {2}));
    const std::vector<std::string> earlier = {"00001.jpg", "00002.jpg"};
    // Without --force an existing "out" is not touched, even though the run itself would succeed.
    EXPECT_EQ(Run({"out", "photos"}).Exit, 2);
    EXPECT_EQ(FilesIn(work.Path("out")), earlier);
    // A run that fails leaves the earlier folder as it was, even with --force.
    Put("b.jpg", {'x'});
    EXPECT_EQ(Run({"--force", "out", "photos/b.jpg"}).Exit, 2);
    EXPECT_EQ(FilesIn(work.Path("out")), earlier);
    // Only a.jpg is a picture, since b.jpg is one byte, so the new folder holds one file. The
    // listing below shows that no partial or backup folder remains.
    EXPECT_EQ(Run({"--force", "out", "photos"}).Exit, 0);
    EXPECT_EQ(FilesIn(work.Path("out")), std::vector<std::string>{"00001.jpg"});
    EXPECT_EQ(FilesIn(work.Path("")), (std::vector<std::string>{"out", "photos"}));
    // A folder with anything else in it (the photographs themselves, say) is never emptied.
    const Outcome run = Run({"--force", "photos", "photos"});
    EXPECT_EQ(run.Exit, 2);
    EXPECT_NE(run.Err.find("not replaced"), std::string::npos) << run.Err;
    EXPECT_EQ(FilesIn(Photos()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(Kvprepare, AnInterruptedRunLeavesNothingBehindAndSaysWhichSignal)
{
    // Forty 800×600 pictures with "--jobs 1" keep the run busy long enough to be caught half-way.
    for (int i = 0; i < 40; ++i)
        Put("p" + std::to_string(100 + i) + ".jpg", Marked(i, 800, 600));
    const std::string tool = std::string(KV_TOOLS_DIR) + "/kvprepare";
    // Exit codes as a shell reports a program the signal ended: 128 + its number.
    const struct { int Signal, Exit; } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // In the child: _exit(127) is reached only if chdir fails or execl returns, which it does
        // only on failure.
        if (child == 0) {
            if (chdir(work.Path("").c_str()) == 0) {
                // Silences the child so its progress and messages do not mix with the test's own
                // output.
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execl(tool.c_str(), tool.c_str(), "--jobs", "1", "out", "photos", static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        // Interrupted once it has started writing: its folder beside "out" has appeared.
        bool started = false;
        // Polls every 5 ms for up to 2000 rounds, about 10 seconds, for an entry whose name begins
        // with "out.partial-"; rfind(…, 0) == 0 is a prefix test.
        for (int wait = 0; wait < 2000 && !started; ++wait) {
            for (const std::string& name : FilesIn(work.Path("")))
                started = started || name.rfind("out.partial-", 0) == 0;
            if (!started)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(started) << c.Signal;
        kill(child, c.Signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WIFEXITED requires the tool to catch the signal and exit by itself, since a process
        // killed by the signal would fail here. 130 = 128 + SIGINT (2), 143 = 128 + SIGTERM (15).
        ASSERT_TRUE(WIFEXITED(status)) << c.Signal;
        EXPECT_EQ(WEXITSTATUS(status), c.Exit);
        // Cleanup after the signal: the partial folder is gone and no "out" was made.
        EXPECT_EQ(FilesIn(work.Path("")), std::vector<std::string>{"photos"}) << c.Signal;
    }
}

TEST_F(Kvprepare, FoldersInTheOrderGivenEachInNaturalNameOrder)
{
    // As a file manager lists them: numbers by value, letters whatever their case; a symbolic
    // link is the photograph it leads to; ".hif" is HEIF's name on several cameras (the file is
    // read by its bytes); the "._" files a Mac leaves are no photographs and cost no word, even
    // with --strict.
    Put("Photo (10).jpg", Marked(2));
    Put("Photo (2).jpg", Marked(1));
    Put("apple.jpg", Marked(0));
    Put("Zoo.jpg", Marked(3));
    Put("x.HIF", Marked(5));
    Put("._Photo (2).jpg", {0, 5, 22, 7, 0, 2, 0, 0, 'M', 'a', 'c'});
    ASSERT_EQ(mkdir(work.Path("elsewhere").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(work.Path("elsewhere/real.jpg"), Marked(4)));
    ASSERT_EQ(symlink("../elsewhere/real.jpg", (Photos() + "/link.jpg").c_str()), 0);
    ASSERT_EQ(mkdir(work.Path("first").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(work.Path("first/z.jpg"), Marked(6)));
    // Folders are taken in the order given: "first" before "photos". Traced: z.jpg (6), then apple
    // (0), link (4), Photo (2) (1), Photo (10) (2), x.HIF (5), Zoo (3).
    const Outcome run = Run({"--strict", "out", "first", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // Even with --strict, nothing at all is written to stderr, so the "._" file must be skipped
    // silently.
    EXPECT_EQ(run.Err, "");
    // Seven photographs, so the "._" file is not counted.
    EXPECT_NE(run.Out.find("7 of 7 photographs"), std::string::npos) << run.Out;
    const int expected[] = {6, 0, 4, 1, 2, 5, 3};
    for (int n = 0; n < 7; ++n)
        EXPECT_TRUE(SameColour(LookAt(work.Path("out/0000" + std::to_string(n + 1) + ".jpg")).Middle,
                               TestPictureColour(expected[n])))
            << "position " << n + 1;
}

TEST_F(Kvprepare, ADamagedJpegIsNamedAndLeftOutAndStopsAStrictRun)
{
    // Cut short by an interrupted card copy.
    const std::vector<uint8_t> whole = Marked(1, 800, 600);
    Put("a.jpg", Marked(0));
    // Keeps the first two thirds of a whole JPEG's bytes, so the file starts well and then ends
    // early.
    Put("b.jpg", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() * 2 / 3)));
    Outcome run = Run({"out", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("left out photos/b.jpg: the JPEG is damaged or cut short"), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Out.find("1 of 2 photographs"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("1 left out"), std::string::npos) << run.Out;
    // A new folder name with --force, so the failure can come only from the damaged file, and the
    // strict run leaves no folder behind.
    run = Run({"--strict", "--force", "strict-out", "photos"});
    EXPECT_EQ(run.Exit, 2) << run.Err;
    EXPECT_FALSE(Exists(work.Path("strict-out")));
}

// True when the bytes are whole UTF-8 characters.
bool WholeUtf8(const std::string& text)
{
    // Checks only that each lead byte has a valid form and is followed by the right number of
    // bytes of the form 10xxxxxx. A stray continuation byte or an invalid lead gives more = 9,
    // which means false.
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        const size_t more = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                            : (lead & 0xF8) == 0xF0 ? 3 : 9;
        // For more > 0, the last following byte, at i + more, must lie inside the text. A lone
        // "\xC3" as the last byte gives i + 1 ≥ size, so the text is not whole. The + (more == 0)
        // keeps a single ASCII byte from ever failing here.
        if (more == 9 || i + more >= text.size() + (more == 0))
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

TEST_F(Kvprepare, TheProgressLineNeverCutsACharacter)
{
    // The line shows the first 50 bytes of the name; its 50th is inside "é".
    const std::string name = std::string(49, 'a') + "\xC3\xA9t\xC3\xA9.jpg";
    Put(name, Marked(0));
    const std::string tool = std::string(KV_TOOLS_DIR) + "/kvprepare";
    int terminal = -1;
    // forkpty gives the child a pseudo-terminal, so the tool sees a terminal on its output and
    // shows its progress line.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(work.Path("").c_str()) == 0)
            execl(tool.c_str(), tool.c_str(), "--jobs", "1", "out", "photos", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    // Reads until end of file or an error, which comes once the child has exited and its side of
    // the terminal has closed. Only after that is the child reaped.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, size_t(n));
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    // Bytes 1 to 49 are 'a' and byte 50 is the lead of "é", so the shown name must stop after the
    // 49 'a's.
    EXPECT_NE(seen.find("0 of 1  " + std::string(49, 'a')), std::string::npos) << seen;
    EXPECT_TRUE(WholeUtf8(seen)) << seen;
}

// The near-white pixels in the bottom 50 rows of a prepared picture: a caption's text (the test
// pictures' colours are never that light).
int CaptionPixels(const std::string& path)
{
    const RgbImage image = DecodeJpeg(ReadFileBytes(path));
    int light = 0;
    // Starting at max(0, …) keeps pictures under 50 rows whole.
    for (int y = std::max(0, image.Height - 50); y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint8_t* p = image.Pixels.data() + (size_t(y) * size_t(image.Width) + size_t(x)) * 3;
            light += p[0] >= 200 && p[1] >= 200 && p[2] >= 200;
        }
    return light;
}

TEST_F(Kvprepare, ACaptionFileGivesItsLinesToThePhotographsInShowOrder)
{
    // Names in one order, dates in another (the undated one goes by its file's time: now, last).
    // Only the second line says anything: the photograph that lands second gets it.
    Put("1.jpg", WithExif(Marked(0, 400, 300), 1, "2021:06:01 10:00:00"));
    Put("2.jpg", WithExif(Marked(1, 400, 300), 1, "2019:12:31 23:59:59"));
    Put("3.jpg", Marked(2, 400, 300));
    // Three lines, with only the second one not empty: "", "Lake WWW", "". There is one line per
    // photograph.
    ASSERT_TRUE(WriteFileBytes(work.Path("captions.txt"),
                               {'\n', 'L', 'a', 'k', 'e', ' ', 'W', 'W', 'W', '\n', '\n'}));
    const struct {
        const char* Order;
        int Second;  // the photograph shown second
    } cases[] = {{"name", 1}, {"taken", 0}};
    for (const auto& c : cases) {
        // --force because the earlier case left its "out".
        const Outcome run = Run({"--order", c.Order, "--caption", "captions.txt", "--force", "out", "photos"});
        ASSERT_EQ(run.Exit, 0) << c.Order << ": " << run.Err;
        EXPECT_NE(run.Out.find("1 captioned"), std::string::npos) << run.Out;
        EXPECT_TRUE(SameColour(LookAt(work.Path("out/00002.jpg")).Middle, TestPictureColour(c.Second)))
            << c.Order;
        EXPECT_EQ(CaptionPixels(work.Path("out/00001.jpg")), 0) << c.Order;
        EXPECT_GT(CaptionPixels(work.Path("out/00002.jpg")), 50) << c.Order;
        EXPECT_EQ(CaptionPixels(work.Path("out/00003.jpg")), 0) << c.Order;
    }
}

TEST_F(Kvprepare, ACaptionFileThatDoesNotFitStopsTheRunBeforeAnyWork)
{
    Put("a.jpg", Marked(0));
    Put("b.jpg", Marked(1));
    // An earlier run's folder, which a failed run must leave as it is.
    ASSERT_EQ(mkdir(work.Path("out").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(work.Path("out/00001.jpg"), {1}));
    ASSERT_EQ(mkdir(work.Path("folder").c_str(), 0755), 0);
    const struct {
        const char* What;
        std::string Text;
        std::string File;
        std::string Error;
    } cases[] = {
        {"one line too few", "Lake\n", "c.txt", "c.txt has 1 lines for 2 photographs"},
        {"one line too many", "Lake\nHills\nSea\n", "c.txt", "c.txt has 3 lines for 2 photographs"},
        {"Latin-1, not UTF-8", "Lake\nCaf\xE9\n", "c.txt", "c.txt: line 2 is not UTF-8 text"},
        {"no such file", "", "nowhere.txt", "cannot read the captions: nowhere.txt"},
        {"a folder", "", "folder", "cannot read the captions: folder"},
    };
    for (const auto& c : cases) {
        // The first case creates c.txt and later cases leave it, which is why every listing below
        // includes c.txt.
        if (c.File == "c.txt") {
            ASSERT_TRUE(WriteFileBytes(work.Path("c.txt"), std::vector<uint8_t>(c.Text.begin(), c.Text.end())));
        }
        const Outcome run = Run({"--caption", c.File, "--force", "out", "photos"});
        EXPECT_EQ(run.Exit, 2) << c.What;
        // The message must start with "kvprepare: " and the expected error and must fill exactly
        // one line.
        EXPECT_EQ(run.Err.rfind("kvprepare: " + c.Error, 0), 0u) << c.What << ": " << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.What << ": " << run.Err;
        EXPECT_EQ(FilesIn(work.Path("out")), std::vector<std::string>{"00001.jpg"}) << c.What;
        // The earlier folder's single one-byte file must be unchanged, not just still present.
        EXPECT_EQ(ReadFileBytes(work.Path("out/00001.jpg")), std::vector<uint8_t>{1}) << c.What;
        EXPECT_EQ(FilesIn(work.Path("")), (std::vector<std::string>{"c.txt", "folder", "out", "photos"}))
            << c.What;
    }
}

TEST_F(Kvprepare, DateAndNameCaptions)
{
    // A square photograph that would be kept losslessly, dated; a letterboxed one without a date.
    Put("dated.jpg", WithExif(Marked(0, 400, 400), 1, "2024:07:14 10:31:07"));
    Put("undated.jpg", Marked(1, 400, 300));
    Outcome run = Run({"out", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // With no caption, the square dated picture already fits its page and is kept without
    // re-encoding.
    EXPECT_NE(run.Out.find("1 losslessly kept"), std::string::npos) << run.Out;
    run = Run({"--caption", "date", "--force", "out", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // Drawing a caption means re-encoding, so nothing is kept losslessly. Default name order puts
    // dated.jpg first, and it alone gets the date.
    EXPECT_NE(run.Out.find("0 losslessly kept, 1 captioned (1 without a date taken)"), std::string::npos)
        << run.Out;
    EXPECT_GT(CaptionPixels(work.Path("out/00001.jpg")), 50);
    EXPECT_EQ(CaptionPixels(work.Path("out/00002.jpg")), 0);
    run = Run({"--caption", "name", "--force", "out", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Out.find("2 captioned;"), std::string::npos) << run.Out;
    EXPECT_GT(CaptionPixels(work.Path("out/00001.jpg")), 50);
    EXPECT_GT(CaptionPixels(work.Path("out/00002.jpg")), 50);
    // A new target folder, so the failure can come only from the empty caption value.
    EXPECT_EQ(Run({"--caption", "", "out2", "photos"}).Exit, 2);
}

}  // namespace
