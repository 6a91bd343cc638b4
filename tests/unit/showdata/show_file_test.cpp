/*
 * Checks the show-file readers against files built by BuildShowFile: the banner text, the header,
 * the title and description, and the picture table whose position follows from the two texts. Each
 * test builds bytes from a ShowSpec and wraps them in a MemorySource, or writes them to disk and
 * opens a FileSource, then calls the readers on that one source. ReadShowContents is used with and
 * without a banner read first. Cut, damaged and out-of-range inputs are expected to leave unread
 * integers at 0, and texts hold only the bytes the file still has.
 */
#include "show_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "show_writer.h"
#include "test_files.h"

namespace {

// Entries that point at made-up offsets: the readers never look at the streams.
ShowSpec SmallShow()
{
    ShowSpec spec;
    spec.Header = DistinctShowHeader();
    spec.Banner = "Welcome to the show";
    spec.Title = "Autumn Walk";
    spec.Description = "Leaves, light and long shadows.";
    spec.Entries = {{-1, 0x11223344, 0xFFFFFFFF}, {-1, 0, 0xDEADBEEF}, {-1, -2, 7}};
    return spec;
}

// Builds the spec's bytes and flags an empty result with the writer's error. The bytes are
// returned either way, so a failed build also shows up in the checks that follow.
std::vector<uint8_t> Build(const ShowSpec& spec)
{
    std::string error;
    std::vector<uint8_t> bytes = BuildShowFile(spec, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// The buffer is one byte longer than kBannerTextSize and filled with 'x'. The check on its last
// byte therefore proves ReadBannerText writes a terminator even when the text fills every byte.
// The returned string runs to the first zero.
std::string Banner(ByteSource& file)
{
    char banner[kBannerTextSize + 1];
    std::memset(banner, 'x', sizeof banner);
    ReadBannerText(file, banner);
    EXPECT_EQ(banner[kBannerTextSize], '\0');
    return banner;
}

// Compares the two counts, then each one-byte field through a table of member pointers, and
// reports a mismatch by its place in the table. The positions the cut test expects for
// OrbitCopies, SpinStepX and CoverFirst fit this order.
void ExpectSameHeader(const ShowHeader& actual, const ShowHeader& expected)
{
    EXPECT_EQ(actual.FaceCount, expected.FaceCount);
    EXPECT_EQ(actual.PictureCount, expected.PictureCount);
    const int8_t ShowHeader::*flags[] = {
        &ShowHeader::OrbitCopies, &ShowHeader::DistanceIndex, &ShowHeader::OrbitMain,
        &ShowHeader::OrbitStep,   &ShowHeader::SpinStepX,     &ShowHeader::SpinStepY,
        &ShowHeader::SpinStepZ,   &ShowHeader::SlowTicks,     &ShowHeader::KeepOrder,
        &ShowHeader::BookTilt,    &ShowHeader::PauseSeconds,  &ShowHeader::TurnStep,
        &ShowHeader::CoverFirst,
    };
    for (size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(actual.*flags[i], expected.*flags[i]) << "one-byte field " << i;
}

TEST(ShowFile, ReadsEveryPartOfAWholeFile)
{
    const ShowSpec spec = SmallShow();
    const std::vector<uint8_t> fileBytes = Build(spec);
    MemorySource file(fileBytes);

    EXPECT_EQ(Banner(file), spec.Banner);

    const ShowContents contents = ReadShowContents(file);
    ShowHeader expected = spec.Header;
    // Without ForcePictureCount the writer sets PictureCount from the three entries, so the
    // expected header is adjusted to match.
    expected.PictureCount = 3;
    ExpectSameHeader(contents.Header, expected);
    EXPECT_EQ(contents.Title, spec.Title);
    // Each text is preceded by a two-byte length. For this spec the table starts at
    // kShowTitleOffset + 2 + 11 + 2 + 31.
    EXPECT_EQ(contents.PictureTableOffset,
              kShowTitleOffset + 2 + spec.Title.size() + 2 + spec.Description.size());
    // ReadJpegOffset returns the first four bytes of entry i as a signed value, giving 0x11223344,
    // 0 and -2 here. An index beyond the table reads as 0.
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, 0), 0x11223344);
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, 1), 0);
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, 2), -2);
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, 3), 0) << "past the end";

    const ShowTexts texts = ReadShowTexts(file);
    EXPECT_EQ(texts.Title, spec.Title);
    EXPECT_EQ(texts.Description, spec.Description);
}

TEST(ShowFile, FaceCountGivesTheStyle)
{
    // Only face counts 0, 2, 5 and 6 have a style of their own. Every other value, negative or up
    // to 127, falls back to SpinningPages.
    const struct {
        int FaceCount;
        SceneStyle Style;
    } cases[] = {
        {0, SceneStyle::Book},           {2, SceneStyle::Card},
        {5, SceneStyle::Pyramid},        {6, SceneStyle::Cube},
        {1, SceneStyle::SpinningPages},  {3, SceneStyle::SpinningPages},
        {4, SceneStyle::SpinningPages},  {7, SceneStyle::SpinningPages},
        {-1, SceneStyle::SpinningPages}, {-128, SceneStyle::SpinningPages},
        {127, SceneStyle::SpinningPages},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneStyleOf(c.FaceCount), c.Style) << c.FaceCount;
}

TEST(ShowFile, ReadsThroughTheFileSystem)
{
    ScratchFolder folder;
    const std::string path = folder.Path("show.dat");
    ASSERT_TRUE(WriteFileBytes(path, Build(SmallShow())));
    // The same readers over a FileSource opened on the written file must give what they give over
    // a MemorySource.
    FileSource file(path.c_str());
    ASSERT_TRUE(file.IsOpen());
    const ShowContents contents = ReadShowContents(file);
    EXPECT_EQ(contents.Title, "Autumn Walk");
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, 0), 0x11223344);
    EXPECT_EQ(ReadShowTexts(file).Description, "Leaves, light and long shadows.");
}

TEST(ShowFile, BannerEndsAtItsFirstZeroOrAfter2048Bytes)
{
    ShowSpec spec = SmallShow();
    // A banner exactly kBannerTextSize bytes long holds no zero, so the reader stops at the size
    // and still ends the text.
    spec.Banner = std::string(kBannerTextSize, 'B');
    const std::vector<uint8_t> fullBytes = Build(spec);
    MemorySource full(fullBytes);
    EXPECT_EQ(Banner(full), std::string(kBannerTextSize, 'B'));

    // A zero first byte hides the rest of the banner. The header after it is read from its fixed
    // place whatever the banner holds.
    spec.Banner = std::string("\0hidden", 7);
    const std::vector<uint8_t> emptyBytes = Build(spec);
    MemorySource empty(emptyBytes);
    EXPECT_EQ(Banner(empty), "");
    EXPECT_EQ(ReadShowContents(empty).Header.FaceCount, 6) << "the header is still read";
}

TEST(ShowFile, EmptyTitleAndLongestDescription)
{
    ShowSpec spec = SmallShow();
    spec.Title.clear();
    // 65535 is the largest length a two-byte field holds. The empty title still takes its two
    // length bytes, so the table sits at kShowTitleOffset + 4 + 65535.
    spec.Description = std::string(65535, 'd');
    const std::vector<uint8_t> fileBytes = Build(spec);
    MemorySource file(fileBytes);

    const ShowContents contents = ReadShowContents(file);
    EXPECT_EQ(contents.Title, "");
    EXPECT_EQ(contents.PictureTableOffset, kShowTitleOffset + 2 + 2 + 65535);
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, 0), 0x11223344);
    EXPECT_EQ(ReadShowTexts(file).Description.size(), 65535u);
}

TEST(ShowFile, TextStopsAtAZeroByteInside)
{
    ShowSpec spec = SmallShow();
    // The stored title length is 9, but the text read stops at the zero after "Two". The table
    // offset still skips all 9 bytes.
    spec.Title = std::string("Two\0Parts", 9);
    const std::vector<uint8_t> fileBytes = Build(spec);
    MemorySource file(fileBytes);
    const ShowContents contents = ReadShowContents(file);
    EXPECT_EQ(contents.Title, "Two");
    EXPECT_EQ(contents.PictureTableOffset,
              kShowTitleOffset + 2 + 9 + 2 + spec.Description.size()) << "the length counts";
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, 0), 0x11223344);
}

// A file cut anywhere: every integer field is either read whole or keeps 0, texts hold what the
// file still has, and entries past the end are 0.
TEST(ShowFile, FileCutAtEveryLengthKeepsUnreadFieldsZero)
{
    const ShowSpec spec = SmallShow();
    const std::vector<uint8_t> whole = Build(spec);
    // Positions of the title bytes, the description bytes and the table: each text follows its
    // two-byte length. The assertion shows nothing follows the three entries.
    const uint64_t titleAt = kShowTitleOffset + 2;
    const uint64_t descriptionAt = titleAt + spec.Title.size() + 2;
    const uint64_t tableAt = descriptionAt + spec.Description.size();
    ASSERT_EQ(whole.size(), tableAt + 3 * kPictureEntrySize);

    ShowHeader full = spec.Header;
    full.PictureCount = 3;

    // Every prefix from 0 bytes to the whole file is read; cut is the number of bytes kept.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(cut));
        MemorySource file(bytes);

        const std::string banner = Banner(file);
        // The banner keeps only the bytes that lie between kBannerTextOffset and the cut.
        const size_t bannerHeld = cut > kBannerTextOffset ? cut - kBannerTextOffset : 0;
        EXPECT_EQ(banner, spec.Banner.substr(0, bannerHeld));

        const ShowContents contents = ReadShowContents(file);
        const ShowHeader& header = contents.Header;
        // FaceCount is complete once 5633 bytes are kept, and PictureCount takes the four bytes
        // after it. The one-byte fields follow, so OrbitCopies needs 5638 bytes, SpinStepX, the
        // fifth, 5642, and CoverFirst, the thirteenth, 5650. A field cut in part stays 0.
        EXPECT_EQ(header.FaceCount, cut >= 5633 ? full.FaceCount : 0);
        EXPECT_EQ(header.PictureCount, cut >= 5637 ? full.PictureCount : 0);
        EXPECT_EQ(header.OrbitCopies, cut >= 5638 ? full.OrbitCopies : 0);
        EXPECT_EQ(header.SpinStepX, cut >= 5642 ? full.SpinStepX : 0);
        EXPECT_EQ(header.CoverFirst, cut >= 5650 ? full.CoverFirst : 0);

        const size_t titleHeld = cut >= titleAt ? size_t(cut - titleAt) : 0;
        EXPECT_EQ(contents.Title, spec.Title.substr(0, titleHeld));
        const ShowTexts texts = ReadShowTexts(file);
        EXPECT_EQ(texts.Title, contents.Title);
        const size_t descriptionHeld = cut >= descriptionAt ? size_t(cut - descriptionAt) : 0;
        EXPECT_EQ(texts.Description, spec.Description.substr(0, descriptionHeld));

        // The table offset is checked only once the description's length bytes are whole; from
        // then on it must match the whole file's.
        if (cut >= descriptionAt) {
            EXPECT_EQ(contents.PictureTableOffset, tableAt);
        }
        const int32_t expectedOffsets[] = {0x11223344, 0, -2};
        for (uint32_t i = 0; i < 3; ++i) {
            // An entry counts only if its first four bytes are in the file. For entry 1 that means
            // cut >= tableAt + kPictureEntrySize + 4.
            const bool held = cut >= tableAt + i * kPictureEntrySize + 4;
            EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, i),
                      held ? expectedOffsets[i] : 0) << "entry " << i;
        }
    }
}

TEST(ShowFile, EntryIndexFarPastTheEndReadsNothing)
{
    const std::vector<uint8_t> fileBytes = Build(SmallShow());
    MemorySource file(fileBytes);
    const ShowContents contents = ReadShowContents(file);
    // Both calls place the read far beyond the file. The second starts four bytes below the top of
    // the 64-bit range, so its end sits at the limit; both must still return 0.
    EXPECT_EQ(ReadJpegOffset(file, contents.PictureTableOffset, UINT32_MAX), 0);
    EXPECT_EQ(ReadJpegOffset(file, UINT64_MAX - 4, 0), 0);
}

// Random damage to a show file: no reader crashes or reads outside the bytes (the sanitizers
// watch), and texts never exceed their 16-bit lengths.
TEST(ShowFile, DamagedFilesAreReadSafely)
{
    ShowSpec spec = SmallShow();
    const std::vector<uint8_t> whole = Build(spec);
    // A fixed seed makes every round repeat from run to run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = whole;
        // Each round overwrites one to eight bytes, three times in four at or after
        // kShowHeaderOffset. It then cuts the file to a random length from 0 to its full size.
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header, texts and table, sometimes anywhere.
            const size_t tail = bytes.size() - kShowHeaderOffset;
            const size_t at = random() % 4 != 0 ? kShowHeaderOffset + random() % tail
                                                 : random() % bytes.size();
            bytes[at] = uint8_t(random());
        }
        bytes.resize(random() % (bytes.size() + 1));
        MemorySource file(bytes);

        // The results of Banner and ReadJpegOffset are not checked: these calls only make the
        // damaged input pass through every reader.
        Banner(file);
        const ShowContents contents = ReadShowContents(file);
        EXPECT_LE(contents.Title.size(), 65535u);
        // Two 2-byte length fields and two texts of at most 65535 bytes bound how far past
        // kShowTitleOffset the table can lie.
        EXPECT_LE(contents.PictureTableOffset, kShowTitleOffset + 4 + 2 * 65535u);
        for (uint32_t i = 0; i < 4; ++i)
            ReadJpegOffset(file, contents.PictureTableOffset, i);
        const ShowTexts texts = ReadShowTexts(file);
        EXPECT_EQ(texts.Title, contents.Title);
        EXPECT_LE(texts.Description.size(), 65535u);
    }
}

}  // namespace
