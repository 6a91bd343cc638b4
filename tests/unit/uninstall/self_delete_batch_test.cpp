// The text of "\DelUS.bat" and the folder it removes.
#include <gtest/gtest.h>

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

std::string Batch(const char* exePath, CharStepFunction step = nullptr)
{
    std::vector<char> text(kSelfDeleteBatchSize, 'x');
    const int length = FormatSelfDeleteBatch(exePath, step, text.data(), text.size());
    if (length < 0)
        return "(refused)";
    EXPECT_EQ(size_t(length), std::string(text.data()).size());
    return std::string(text.data(), size_t(length));
}

// The batch for an executable path: EXE stands for the path, DIR for its folder.
std::string Expected(const std::string& exe, const std::string& dir)
{
    std::string text = "set KVONES=\r\n"
                       "set KVTENS=\r\n"
                       ":Repeat\r\n"
                       "attrib -r \"EXE\"\r\n"
                       "del \"EXE\"\r\n"
                       "if not exist \"EXE\" goto Removed\r\n"
                       "set KVONES=%KVONES%x\r\n"
                       "if not \"%KVONES%\"==\"xxxxxxxxxx\" goto Repeat\r\n"
                       "set KVONES=\r\n"
                       "set KVTENS=%KVTENS%x\r\n"
                       "if not \"%KVTENS%\"==\"xxxxxxxxxx\" goto Repeat\r\n"
                       ":Removed\r\n"
                       "rmdir \"DIR\"\r\n"
                       "del \"\\DelUS.bat\"\r\n";
    for (size_t at; (at = text.find("EXE")) != std::string::npos;)
        text.replace(at, 3, exe);
    text.replace(text.find("DIR"), 3, dir);
    return text;
}

// Clears the read-only attribute and tries again until the executable is gone, at most ten times
// ten tries counted without arithmetic; then the folder and the batch itself.
TEST(FormatSelfDeleteBatch, WritesTheBoundedRetryLoopByteForByte)
{
    EXPECT_EQ(Batch("C:\\Program Files\\Sunset Beach\\uninstall.exe"),
              Expected("C:\\Program Files\\Sunset Beach\\uninstall.exe", "C:\\Program Files\\Sunset Beach"));
    EXPECT_EQ(kSelfDeleteTries, 100);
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
    EXPECT_EQ(Batch(percents.c_str()), Expected(doubled, doubled.substr(0, 503)));
}

TEST(FormatSelfDeleteBatch, RefusesWhatCannotBeWritten)
{
    EXPECT_EQ(Batch("uninstall.exe"), "(refused)");  // no folder to remove

    char small[40];
    EXPECT_EQ(FormatSelfDeleteBatch("C:\\Sunset\\uninstall.exe", nullptr, small, sizeof(small)), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(FormatSelfDeleteBatch(nullptr, nullptr, small, sizeof(small)), -1);
}

}  // namespace
