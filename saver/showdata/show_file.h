// The show file <SaverName>.dat: banner, presentation settings, title, description, picture table.
// Only read, never written, by the saver. Every reader tolerates a file shorter than any field: a
// number that cannot be read whole keeps the value it had (zero); a text holds the bytes the file
// has of it, up to its first zero byte.
#pragma once
#include <cstdint>
#include <string>

#include "byte_source.h"

constexpr uint64_t kBannerTextOffset = 3584;
constexpr size_t kBannerTextSize = 2048;
constexpr uint64_t kShowHeaderOffset = 5632;
constexpr uint64_t kShowTitleOffset = 5650;
constexpr size_t kPictureEntrySize = 8;

// The presentation settings at kShowHeaderOffset, as the file holds them: nothing is clamped here;
// the scene window makes the values safe when it takes them. One-byte fields are signed; a flag is
// set when it is nonzero. "Per tick" is per animation tick.
struct ShowHeader {
    int8_t FaceCount = 0;      // 0 the book; 2 card, 5 pyramid, 6 cube (pictures on its faces)
    int32_t PictureCount = 0;  // entries in the picture table (kMaxPictureCount are played at most)
    int8_t OrbitCopies = 0;    // solids: extra copies of the solid on orbits, 0..2 (above 2: 2)
    int8_t DistanceIndex = 0;  // 0..3 (others clamped): how far the solid or book stands away
    int8_t OrbitMain = 0;      // solids, flag: the main solid moves on an orbit as well
    int8_t OrbitStep = 0;      // solids: degrees added to the orbit angle per tick
    int8_t SpinStepX = 0;      // solids: degrees added to the spin about the x axis per tick
    int8_t SpinStepY = 0;      // solids: the same about the y axis
    int8_t SpinStepZ = 0;      // solids: the same about the z axis
    int8_t SlowTicks = 0;      // flag: a tick every 1200 ms instead of every 25 ms
    int8_t KeepOrder = 0;      // book, flag: pictures in table order, not shuffled
    int8_t BookTilt = 0;       // book: degrees the book leans back
    int8_t PauseSeconds = 0;   // book: seconds each spread stays still after a page turn
    int8_t TurnStep = 0;       // book: degrees added to the turning page's angle per tick
                               // (negative: the page turns towards the viewer)
    int8_t CoverFirst = 0;     // book, flag: the first entry is a cover, kept first, shown once
};

// What a show looks like, as its FaceCount says: the card, pyramid and cube carry one picture per
// face; any FaceCount but these and 0 draws the book's pages, spun like a solid.
enum class SceneStyle : uint8_t {
    Book,           // FaceCount 0
    Card,           // 2
    Pyramid,        // 5
    Cube,           // 6
    SpinningPages,  // every other value
};
SceneStyle SceneStyleOf(int faceCount);

// The thirteen one-byte fields that follow PictureCount in the file, in their order there, with
// their names and the show tool's option that sets each: the reader, the show writer, the show tool
// and the inspector all walk this one list.
struct ShowHeaderByteField {
    const char* Name;      // as the inspector prints it
    const char* Option;    // kvshow's option, which takes the value as a signed byte
    int8_t ShowHeader::*Member;
};
constexpr size_t kShowHeaderByteFieldCount = 13;
extern const ShowHeaderByteField kShowHeaderByteFields[kShowHeaderByteFieldCount];

// Banner: the text up to the first zero byte within the 2048 bytes at 3584; all 2048 bytes when
// none is zero. `out` gets kBannerTextSize + 1 bytes, always zero-terminated.
void ReadBannerText(ByteSource& file, char (&out)[kBannerTextSize + 1]);

// What the scene window reads on its creation: the header, the title, and where the picture table
// starts (just behind the skipped description).
struct ShowContents {
    ShowHeader Header;
    std::string Title;
    uint64_t PictureTableOffset = 0;
};
ShowContents ReadShowContents(ByteSource& file);

// Entry `index` of the picture table; 0 (no picture) when the entry lies beyond the file's end.
int32_t ReadJpegOffset(ByteSource& file, uint64_t pictureTableOffset, uint32_t index);

// What the settings dialog reads: title and description.
struct ShowTexts {
    std::string Title;
    std::string Description;
};
ShowTexts ReadShowTexts(ByteSource& file);
