// One photograph made ready for the saver: upright, fitted to the faces of the show's style,
// bounded in size and written as a baseline JPEG without EXIF (so nothing turns it a second time).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "photo_caption.h"
#include "photo_geometry.h"
#include "photo_reading.h"

// The memory the workers of a run may take for decoding at once. A photograph takes its share
// before decoding and gives it back after; a worker whose share is not free waits for it, so that
// several panoramas at once do not exhaust memory.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t bytes) : total_(bytes) {}
    uint64_t Total() const { return total_; }
    // Takes `bytes`, waiting until they are free; false at once when they are more than the whole.
    bool Take(uint64_t bytes);
    void Give(uint64_t bytes);

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    const uint64_t total_;
    uint64_t taken_ = 0;
};

// What a photograph's caption says: nothing, the date it was taken (none when it does not say), or
// a text the caller gives.
enum class CaptionSource { None, Date, Given };

// Half of this machine's memory, at least 256 MiB: the default budget of a run.
uint64_t DefaultMemoryBudget();

struct PrepareOptions {
    FitMode Fit = FitMode::Pad;
    int FaceCount = 0;     // the show's style: 0 book, 2 card, 5 pyramid, 6 cube
    int MaxSide = 4096;    // the prepared picture's long side at most
    int Quality = 90;      // JPEG quality of a re-encoded picture
    uint64_t MostPixels = kMostPhotoPixels;  // larger photographs are refused unread
    MemoryBudget* Budget = nullptr;  // shared by the workers of a run; none: no bound
    CaptionSource Caption = CaptionSource::None;
    std::string CaptionText;  // Given: this photograph's caption (empty: none)
};

struct PreparedPhoto {
    std::vector<uint8_t> Jpeg;
    int Width = 0, Height = 0;
    bool Turned = false;    // an orientation other than upright was applied
    bool Lossless = false;  // the JPEG's coefficients were kept (a lossless transform)
    std::string TakenAt;    // from the photograph's EXIF, when it says
    bool Captioned = false; // a caption was drawn into it
    int CaptionMissingGlyphs = 0;  // characters of it no font here has
};

// The large buffers of one preparation, kept from one photograph to the next by a worker: fresh
// buffers of this size come from the system as new pages, and filling those costs more than the
// decoding itself.
struct PhotoWorkspace {
    RgbImage Stored, Canvas;
    std::shared_ptr<CaptionFonts> Fonts;  // made at the first caption
};

bool PreparePhoto(const std::vector<uint8_t>& file, const PrepareOptions& options,
                  PreparedPhoto* prepared, std::string* error, PhotoWorkspace* workspace = nullptr);
