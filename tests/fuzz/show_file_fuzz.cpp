// The show file readers over any bytes: banner, header, title and picture table offset (what the
// scene window reads), title and description (what the settings dialog reads), picture table
// entries. Read from memory and from a real file, which must give the same fields; the dialog
// and the scene must agree on the title.
#include <cstring>

#include "fuzz_support.h"

namespace {

struct Fields {
    char Banner[kBannerTextSize + 1];
    ShowContents Contents;
    ShowTexts Texts;
    int32_t Entries[4];
};

Fields ReadFields(ByteSource& file)
{
    Fields fields;
    ReadBannerText(file, fields.Banner);
    fields.Contents = ReadShowContents(file);
    fields.Texts = ReadShowTexts(file);
    const int32_t count = fields.Contents.Header.PictureCount;
    const uint32_t indices[] = {0, uint32_t(count) - 1, uint32_t(count), UINT32_MAX};
    for (size_t i = 0; i < 4; ++i)
        fields.Entries[i] = ReadJpegOffset(file, fields.Contents.PictureTableOffset, indices[i]);
    return fields;
}

// Field by field: the record has padding between its first two fields.
bool SameHeader(const ShowHeader& a, const ShowHeader& b)
{
    for (const ShowHeaderByteField& field : kShowHeaderByteFields) {
        if (a.*field.Member != b.*field.Member)
            return false;
    }
    return a.FaceCount == b.FaceCount && a.PictureCount == b.PictureCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> show = ShowFileFrom(data, size, kBannerTextOffset);
    MemorySource memory(show);
    const Fields fields = ReadFields(memory);

    FUZZ_CHECK(fields.Banner[kBannerTextSize] == '\0');
    const ShowContents& contents = fields.Contents;
    FUZZ_CHECK(contents.Title.size() <= 65535 && contents.Title.find('\0') == std::string::npos);
    FUZZ_CHECK(contents.PictureTableOffset >= kShowTitleOffset + 4 &&
               contents.PictureTableOffset <= kShowTitleOffset + 4 + 2 * 65535u);
    FUZZ_CHECK(fields.Texts.Title == contents.Title);
    FUZZ_CHECK(fields.Texts.Description.size() <= 65535);

    static const std::string path = ScratchPath("show.dat");
    WriteScratchFile(path, show.data(), show.size());
    FileSource file(path.c_str());
    FUZZ_CHECK(file.IsOpen());
    const Fields fromFile = ReadFields(file);
    FUZZ_CHECK(std::memcmp(fromFile.Banner, fields.Banner, sizeof fields.Banner) == 0);
    FUZZ_CHECK(SameHeader(fromFile.Contents.Header, contents.Header));
    FUZZ_CHECK(fromFile.Contents.Title == contents.Title);
    FUZZ_CHECK(fromFile.Contents.PictureTableOffset == contents.PictureTableOffset);
    FUZZ_CHECK(fromFile.Texts.Description == fields.Texts.Description);
    FUZZ_CHECK(std::memcmp(fromFile.Entries, fields.Entries, sizeof fields.Entries) == 0);
    return 0;
}
