// kvprepare as a user runs it: a folder of mixed photographs, one of them broken; the order by
// date taken; what is written, and what is not, when the run fails.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "photo_tagging.h"
#include "run_tool.h"
#include "test_files.h"
#include "test_picture.h"

namespace {

std::vector<uint8_t> Marked(int index, int width = 64, int height = 48)
{
    TestPictureSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.Index = index;
    return MakeTestJpeg(spec);
}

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

Look LookAt(const std::string& path)
{
    const std::vector<uint8_t> jpeg = ReadFileBytes(path);
    Look look;
    tjhandle tj = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &look.Width,
                            &look.Height, &subsampling, &colourspace) == 0) {
        std::vector<uint8_t> rgb(size_t(look.Width) * size_t(look.Height) * 3);
        if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(),
                          look.Width, 0, look.Height, TJPF_RGB, 0) == 0) {
            const uint8_t* p = rgb.data() + (size_t(look.Height / 2) * look.Width + look.Width / 2) * 3;
            look.Middle = {p[0], p[1], p[2]};
        }
    }
    tjDestroy(tj);
    return look;
}

bool SameColour(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) < 30 && std::abs(a.g - b.g) < 30 && std::abs(a.b - b.b) < 30;
}

class Kvprepare : public ::testing::Test {
protected:
    ScratchFolder work, logs;
    std::string Photos() { return work.Path("photos"); }
    void SetUp() override { ASSERT_EQ(mkdir(Photos().c_str(), 0755), 0); }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(WriteFileBytes(Photos() + "/" + name, bytes));
    }
    Outcome Run(std::vector<std::string> args) { return RunTool(work.Path(""), logs, "kvprepare", args); }
};

TEST_F(Kvprepare, MixedFolderWithABrokenFileIsPreparedAndTheBrokenOneNamed)
{
    Put("a.JPG", Marked(0));
    Put("b.jpeg", WithExif(Marked(1, 64, 48), 6));
    Put("c.JpG", Marked(2, 320, 40));  // a panorama
    Put("d.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'});
    Put("notes.txt", {'x'});
    const Outcome run = Run({"--max-side", "128", "out", "photos"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("left out photos/d.jpg"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("3 of 4 photographs"), std::string::npos) << run.Out;
    const std::vector<std::string> want = {"00001.jpg", "00002.jpg", "00003.jpg"};
    ASSERT_EQ(FilesIn(work.Path("out")), want);
    for (int i = 0; i < 3; ++i) {
        const Look look = LookAt(work.Path("out/" + want[size_t(i)]));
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
    const int expected[] = {2, 3, 1, 0};
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(SameColour(LookAt(work.Path("out/0000" + std::to_string(n + 1) + ".jpg")).Middle,
                               TestPictureColour(expected[n])))
            << "position " << n + 1;
}

TEST_F(Kvprepare, FailuresWriteNothing)
{
    Put("a.jpg", Marked(0));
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
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n') >= 1, true) << c.What;
        EXPECT_FALSE(Exists(work.Path("out"))) << c.What;
        EXPECT_EQ(FilesIn(work.Path("")), std::vector<std::string>{"photos"}) << c.What;
    }
}

TEST_F(Kvprepare, AnExistingFolderIsReplacedOnlyWithForceAndOnlyWhenComplete)
{
    Put("a.jpg", Marked(0));
    ASSERT_EQ(mkdir(work.Path("out").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileBytes(work.Path("out/keep.jpg"), {1, 2, 3}));
    EXPECT_EQ(Run({"out", "photos"}).Exit, 2);
    EXPECT_EQ(FilesIn(work.Path("out")), std::vector<std::string>{"keep.jpg"});
    // A run that fails leaves the old folder as it was, even with --force.
    Put("b.jpg", {'x'});
    EXPECT_EQ(Run({"--force", "out", "photos/b.jpg"}).Exit, 2);
    EXPECT_EQ(FilesIn(work.Path("out")), std::vector<std::string>{"keep.jpg"});
    EXPECT_EQ(Run({"--force", "out", "photos"}).Exit, 0);
    EXPECT_EQ(FilesIn(work.Path("out")), std::vector<std::string>{"00001.jpg"});
}

}  // namespace
