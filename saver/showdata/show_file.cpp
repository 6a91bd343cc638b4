#include "show_file.h"

#include <cstring>
#include <vector>

#include "little_endian.h"

namespace {

// Layout of the 18 header bytes at kShowHeaderOffset: FaceCount, PictureCount, then the one-byte
// fields from OrbitCopies on.
constexpr size_t kShowHeaderSize = 18;
constexpr size_t kPictureCountAt = 1;
constexpr size_t kFirstByteFieldAt = 5;
static_assert(kFirstByteFieldAt + kShowHeaderByteFieldCount == kShowHeaderSize,
              "the one-byte fields fill the header");

// A 16-bit length prefix, or 0 when the file ends before both of its bytes.
uint16_t ReadTextLength(ByteSource& file)
{
    uint8_t bytes[2];
    return file.Read(bytes, sizeof bytes) == sizeof bytes ? GetU16(bytes) : 0;
}

// The `length` bytes of text at the file position, read into a zero-filled buffer one byte longer
// than the length and then taken as a C string. So a file that ends inside the text gives the bytes
// that are there, and a zero byte inside the text ends it, just as in the buffer that the text is
// used from. Lengths are 16 bits, so the buffer is at most 64 KiB.
std::string ReadText(ByteSource& file, uint16_t length)
{
    std::vector<char> text(size_t(length) + 1, '\0');
    file.Read(text.data(), length);
    return std::string(text.data());
}

}  // namespace

const ShowHeaderByteField kShowHeaderByteFields[kShowHeaderByteFieldCount] = {
    {"OrbitCopies", "--orbit-copies", &ShowHeader::OrbitCopies},
    {"DistanceIndex", "--distance", &ShowHeader::DistanceIndex},
    {"OrbitMain", "--orbit-main", &ShowHeader::OrbitMain},
    {"OrbitStep", "--orbit-step", &ShowHeader::OrbitStep},
    {"SpinStepX", "--spin-x", &ShowHeader::SpinStepX},
    {"SpinStepY", "--spin-y", &ShowHeader::SpinStepY},
    {"SpinStepZ", "--spin-z", &ShowHeader::SpinStepZ},
    {"SlowTicks", "--slow", &ShowHeader::SlowTicks},
    {"KeepOrder", "--keep-order", &ShowHeader::KeepOrder},
    {"BookTilt", "--tilt", &ShowHeader::BookTilt},
    {"PauseSeconds", "--pause", &ShowHeader::PauseSeconds},
    {"TurnStep", "--turn-step", &ShowHeader::TurnStep},
    {"CoverFirst", "--cover-first", &ShowHeader::CoverFirst},
};

SceneStyle SceneStyleOf(int faceCount)
{
    switch (faceCount) {
    case 0: return SceneStyle::Book;
    case 2: return SceneStyle::Card;
    case 5: return SceneStyle::Pyramid;
    case 6: return SceneStyle::Cube;
    default: return SceneStyle::SpinningPages;
    }
}

void ReadBannerText(ByteSource& file, char (&out)[kBannerTextSize + 1])
{
    // A file that ends inside the banner gives the bytes that are there, like any text field.
    std::memset(out, 0, sizeof out);
    if (file.SeekTo(kBannerTextOffset))
        file.Read(out, kBannerTextSize);
}

ShowContents ReadShowContents(ByteSource& file)
{
    ShowContents contents;
    if (!file.SeekTo(kShowHeaderOffset))
        return contents;

    // The fields lie one after the other; each one that the file holds whole is taken, and the
    // first one it does not hold whole ends the header (the file ends there).
    uint8_t bytes[kShowHeaderSize];
    const size_t got = file.Read(bytes, sizeof bytes);
    ShowHeader& header = contents.Header;
    if (got >= 1)
        header.FaceCount = int8_t(bytes[0]);
    if (got >= kPictureCountAt + 4)
        header.PictureCount = GetI32(bytes + kPictureCountAt);
    for (size_t i = 0; i < kShowHeaderByteFieldCount; ++i) {
        if (got > kFirstByteFieldAt + i)
            header.*kShowHeaderByteFields[i].Member = int8_t(bytes[kFirstByteFieldAt + i]);
    }

    // The title, then the description's length; the picture table starts right behind the
    // description. Lengths the file does not hold count as 0, so the table of a file that ends
    // that early lies past its end and holds no pictures.
    file.SeekTo(kShowTitleOffset);
    const uint16_t titleLength = ReadTextLength(file);
    contents.Title = ReadText(file, titleLength);
    file.SeekTo(kShowTitleOffset + 2 + titleLength);
    const uint16_t descriptionLength = ReadTextLength(file);
    contents.PictureTableOffset = kShowTitleOffset + 2 + titleLength + 2 + descriptionLength;
    return contents;
}

int32_t ReadJpegOffset(ByteSource& file, uint64_t pictureTableOffset, uint32_t index)
{
    uint8_t bytes[4];
    if (!file.SeekTo(pictureTableOffset + uint64_t(index) * kPictureEntrySize) ||
        file.Read(bytes, sizeof bytes) != sizeof bytes)
        return 0;
    return GetI32(bytes);
}

ShowTexts ReadShowTexts(ByteSource& file)
{
    ShowTexts texts;
    if (!file.SeekTo(kShowTitleOffset))
        return texts;
    texts.Title = ReadText(file, ReadTextLength(file));
    texts.Description = ReadText(file, ReadTextLength(file));
    return texts;
}
