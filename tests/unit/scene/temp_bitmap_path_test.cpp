/*
 * Checks how temporary bitmap names are built: widths below 320, including 0, get the "SSP"
 * prefix, and wider ones get "SSS". The fallback path joins the folder, one backslash, the prefix,
 * a unique number and ".TMP", and refuses any result longer than 259 characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "temp_bitmap_path.h"

namespace {

TEST(TempBitmapPath, PreviewPaneUsesItsOwnPrefix)
{
    EXPECT_STREQ(TempBitmapPrefix(152), "SSP");
    EXPECT_STREQ(TempBitmapPrefix(319), "SSP");
    EXPECT_STREQ(TempBitmapPrefix(320), "SSS");
    EXPECT_STREQ(TempBitmapPrefix(1024), "SSS");
    EXPECT_STREQ(TempBitmapPrefix(0), "SSP");
}

TEST(TempBitmapPath, FallbackInTheWindowsFolder)
{
    char path[kPathSize];
    ASSERT_TRUE(FallbackTempBitmapPath("C:\\WINDOWS", 1024, path));
    EXPECT_STREQ(path, "C:\\WINDOWS\\SSS1234.TMP");
    ASSERT_TRUE(FallbackTempBitmapPath("C:\\", 200, path));
    EXPECT_STREQ(path, "C:\\SSP1234.TMP");
    // The second monitor's scene has a file of its own.
    ASSERT_TRUE(FallbackTempBitmapPath("C:\\WINDOWS", 1024, path, TempUniqueNumber(1)));
    EXPECT_STREQ(path, "C:\\WINDOWS\\SSS1235.TMP");
    // Index 0 gives 1234, and each further monitor adds one, which is why index 1 produced
    // "SSS1235".
    EXPECT_EQ(TempUniqueNumber(0), 1234u);
}

TEST(TempBitmapPath, FallbackThatDoesNotFitIsRefused)
{
    char path[kPathSize];
    // 259 characters fit: a folder of 247 characters, the backslash and "SSS1234.TMP".
    const std::string fits(247, 'a');
    ASSERT_TRUE(FallbackTempBitmapPath(fits.c_str(), 640, path));
    EXPECT_EQ(std::strlen(path), 259u);
    const std::string tooLong(248, 'a');
    EXPECT_FALSE(FallbackTempBitmapPath(tooLong.c_str(), 640, path));
    // A refused path leaves the buffer as an empty string, not a truncated name.
    EXPECT_STREQ(path, "");
}

}  // namespace
