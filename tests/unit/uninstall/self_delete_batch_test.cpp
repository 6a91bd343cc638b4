// The self-deleting batch: its name, its text and the folder it removes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "self_delete_batch.h"

namespace {

// A double-byte code page in miniature: 0x81..0x9F lead a two-byte character whose second byte may
// be any byte, even '\' or '%'.
const char* StepDoubleByte(const char* text)
{
    const unsigned char lead = static_cast<unsigned char>(*text);
    if (lead >= 0x81 && lead <= 0x9F && text[1] != '\0')
        return text + 2;
    return *text != '\0' ? text + 1 : text;
}

const char kBatch[] = "C:\\Temp\\kvu0002a.bat";
const char kPause[] = "\"C:\\Windows\\system32\\cmd.exe\" /d /c rem";

std::string Batch(const char* exePath, CharStepFunction step = nullptr, const char* batchPath = kBatch,
                  const char* pause = kPause)
{
    std::vector<char> text(kSelfDeleteBatchSize, 'x');
    const int length = FormatSelfDeleteBatch(exePath, batchPath, pause, step, text.data(), text.size());
    if (length < 0)
        return "(refused)";
    EXPECT_EQ(size_t(length), std::string(text.data()).size());
    return std::string(text.data(), size_t(length));
}

// The batch for an executable path: EXE stands for the path, DIR for its folder, BATCH for the
// batch itself and PAUSE for the command between two tries.
std::string Expected(const std::string& exe, const std::string& dir, const std::string& batch = kBatch,
                     const std::string& pause = kPause)
{
    std::string text = "set KVONES=\r\n"
                       "set KVTENS=\r\n"
                       ":Repeat\r\n"
                       "del \"EXE\"\r\n"
                       "if not exist \"EXE\" goto Removed\r\n"
                       "PAUSE\r\n"
                       "set KVONES=%KVONES%x\r\n"
                       "if not \"%KVONES%\"==\"xxxxxxxxxx\" goto Repeat\r\n"
                       "set KVONES=\r\n"
                       "set KVTENS=%KVTENS%x\r\n"
                       "if not \"%KVTENS%\"==\"xxxxx\" goto Repeat\r\n"
                       ":Removed\r\n"
                       "rmdir \"DIR\"\r\n"
                       "del \"BATCH\"\r\n";
    for (size_t at; (at = text.find("EXE")) != std::string::npos;)
        text.replace(at, 3, exe);
    text.replace(text.find("DIR"), 3, dir);
    text.replace(text.find("BATCH"), 5, batch);
    text.replace(text.find("PAUSE"), 5, pause);
    return text;
}

// Tries again, a started command processor apart, until the executable is gone, at most five times
// ten tries counted without arithmetic; then the folder and the batch itself. It runs no program
// by a bare name: "attrib" from the current folder or the search path could be anyone's.
TEST(FormatSelfDeleteBatch, WritesTheBoundedRetryLoopByteForByte)
{
    EXPECT_EQ(Batch("C:\\Program Files\\Sunset Beach\\uninstall.exe"),
              Expected("C:\\Program Files\\Sunset Beach\\uninstall.exe", "C:\\Program Files\\Sunset Beach"));
    EXPECT_EQ(kSelfDeleteTries, 50);
    const std::string text = Batch("C:\\Savers\\uninstall.exe");
    EXPECT_EQ(text.find("attrib"), std::string::npos);
}

TEST(FormatSelfDeleteBatch, KeepsCodePageBytesAndStepsOverDoubleByteCharacters)
{
    // OEM bytes pass through unchanged.
    EXPECT_EQ(Batch("C:\\Caf\x82 \x99\\u.exe"), Expected("C:\\Caf\x82 \x99\\u.exe", "C:\\Caf\x82 \x99"));

    // A double-byte character whose second byte is 0x5C is not a folder separator.
    const std::string withTrail = Batch("C:\\D\\\x83\x5C.exe", StepDoubleByte);
    EXPECT_NE(withTrail.find("rmdir \"C:\\D\"\r\n"), std::string::npos) << withTrail;
    const std::string singleByte = Batch("C:\\D\\\x83\x5C.exe");
    EXPECT_NE(singleByte.find("rmdir \"C:\\D\\\x83\"\r\n"), std::string::npos) << singleByte;
}

// "%" starts a variable in a batch file: a path holding one must not name another file.
TEST(FormatSelfDeleteBatch, DoublesPercentSignsInPaths)
{
    EXPECT_EQ(Batch("C:\\100% %TEMP%\\u.exe"), Expected("C:\\100%% %%TEMP%%\\u.exe", "C:\\100%% %%TEMP%%"));
    EXPECT_EQ(Batch("C:\\S\\u.exe", nullptr, "C:\\%T%\\kvu00001.bat", "\"C:\\%W%\\cmd.exe\" /c rem"),
              Expected("C:\\S\\u.exe", "C:\\S", "C:\\%%T%%\\kvu00001.bat", "\"C:\\%%W%%\\cmd.exe\" /c rem"));
    // The second byte of a double-byte character is never taken for one.
    EXPECT_EQ(Batch("C:\\\x81%\\u.exe", StepDoubleByte), Expected("C:\\\x81%\\u.exe", "C:\\\x81%"));
}

TEST(FormatSelfDeleteBatch, LongestPathsFitTheBuffer)
{
    const std::string path = "C:\\" + std::string(250, 'f') + "\\u.exe";  // 259 characters
    ASSERT_EQ(path.size(), 259u);
    EXPECT_EQ(Batch(path.c_str()), Expected(path, path.substr(0, 253)));
    const std::string percents = "C:\\" + std::string(250, '%') + "\\u.exe";
    const std::string doubled = "C:\\" + std::string(500, '%') + "\\u.exe";
    const std::string batch = "C:\\" + std::string(246, '%') + "\\k.bat";
    const std::string pause = "\"C:\\" + std::string(240, '%') + "\\cmd.exe\" /d /c rem";
    const std::string batchDoubled = "C:\\" + std::string(492, '%') + "\\k.bat";
    const std::string pauseDoubled = "\"C:\\" + std::string(480, '%') + "\\cmd.exe\" /d /c rem";
    EXPECT_EQ(Batch(percents.c_str(), nullptr, batch.c_str(), pause.c_str()),
              Expected(doubled, doubled.substr(0, 503), batchDoubled, pauseDoubled));
}

TEST(FormatSelfDeleteBatch, RefusesWhatCannotBeWritten)
{
    EXPECT_EQ(Batch("uninstall.exe"), "(refused)");  // no folder to remove

    char small[40];
    EXPECT_EQ(FormatSelfDeleteBatch("C:\\Sunset\\uninstall.exe", kBatch, kPause, nullptr, small, sizeof(small)), -1);
    EXPECT_STREQ(small, "");
    for (int missing = 0; missing < 3; ++missing) {
        std::strcpy(small, "x");
        EXPECT_EQ(FormatSelfDeleteBatch(missing == 0 ? nullptr : "C:\\S\\u.exe", missing == 1 ? nullptr : kBatch,
                                        missing == 2 ? nullptr : kPause, nullptr, small, sizeof(small)),
                  -1);
        EXPECT_STREQ(small, "");
    }
}

// A name of its own in the temporary folder for each try, so that two uninstalls never share one.
TEST(MakeSelfDeleteBatchPath, FiveHexDigitsInTheFolder)
{
    char path[64];
    ASSERT_TRUE(MakeSelfDeleteBatchPath("C:\\Temp", 42, path, sizeof(path)));
    EXPECT_STREQ(path, "C:\\Temp\\kvu0002a.bat");
    ASSERT_TRUE(MakeSelfDeleteBatchPath("C:\\Users\\A\\Temp\\", 0x123ABCDEu, path, sizeof(path)));
    EXPECT_STREQ(path, "C:\\Users\\A\\Temp\\kvuabcde.bat");
    EXPECT_FALSE(MakeSelfDeleteBatchPath("", 1, path, sizeof(path)));
    char fits[sizeof("C:\\T\\kvu00001.bat")];
    EXPECT_TRUE(MakeSelfDeleteBatchPath("C:\\T", 1, fits, sizeof(fits)));
    EXPECT_FALSE(MakeSelfDeleteBatchPath("C:\\TT", 1, fits, sizeof(fits)));
    EXPECT_STREQ(fits, "");
}

}  // namespace
