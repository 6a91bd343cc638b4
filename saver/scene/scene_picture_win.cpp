// Pictures of the show decoded through the temporary bitmap file or straight into memory, and
// made texture images. Here a slot's picture is a ScenePicture (a packed bitmap in fixed global
// memory) and its texture bitmap an HBITMAP (a DIB section); only this file says so.
#include "scene_picture_win.h"

#include "bitmap_loader_win.h"
#include "jpeg_to_bitmap.h"
#include "texture_image_win.h"

namespace {

PlatformPicture* SlotPicture(ScenePicture picture)
{
    return static_cast<PlatformPicture*>(picture);
}

ScenePicture ScenePictureOf(const PictureSlot& slot)
{
    return slot.Picture;
}

PlatformTextureBitmap* SlotBitmap(HBITMAP bitmap)
{
    return reinterpret_cast<PlatformTextureBitmap*>(bitmap);
}

HBITMAP BitmapOf(PlatformTextureBitmap* bitmap)
{
    return reinterpret_cast<HBITMAP>(bitmap);
}

// The decoded picture (null when the decode failed) as the slot's, with its texture side and
// offset.
void PutDecodedPicture(ScenePicture picture, const PictureDecoding& decoding, int32_t jpegOffset,
                       PictureSlot& slot)
{
    slot.Picture = SlotPicture(picture);
    slot.TextureSide = picture != nullptr ? decoding.TextureSide : 0;
    slot.JpegOffset = picture != nullptr ? jpegOffset : 0;
}

// Only one decode at a time writes the temporary bitmap file.
class DecodeLock {
public:
    DecodeLock() { InitializeCriticalSection(&section_); }
    ~DecodeLock() { DeleteCriticalSection(&section_); }
    DecodeLock(const DecodeLock&) = delete;
    DecodeLock& operator=(const DecodeLock&) = delete;
    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

DecodeLock& TempFileDecodeLock()
{
    static DecodeLock lock;
    return lock;
}

bool IsCancelled(const std::atomic<bool>* cancelled)
{
    return cancelled != nullptr && cancelled->load();
}

}  // namespace

void DecodeScenePicture(const char* showPath, const char* tempPath, int32_t textureLimit,
                        int32_t jpegOffset, const std::atomic<bool>* cancelled, PictureSlot& slot)
{
    PictureDecoding decoding;
    decoding.TextureLimit = textureLimit;
    decoding.Cancelled = cancelled;
    // A cancelled decode stops before each costly step: waiting for the file, decoding into it,
    // loading it back. Stopping the worker waits for it, and a key press waits for that. Loaded
    // back, a picture larger than its texture keeps only the pixels the stretch takes.
    ScenePicture picture = nullptr;
    if (!IsCancelled(cancelled)) {
        DecodeLock& lock = TempFileDecodeLock();
        lock.Enter();
        if (!IsCancelled(cancelled) &&
            ConvertShowPicture(showPath, tempPath, jpegOffset, decoding) && !IsCancelled(cancelled))
            picture = GlobalPictureFromFileSampled(tempPath, decoding.TextureSide);
        lock.Leave();
    }
    PutDecodedPicture(picture, decoding, jpegOffset, slot);
}

void MakeSlotTextureImage(HWND window, PictureSlot& slot, HPALETTE palette)
{
    ScenePicture picture = ScenePictureOf(slot);
    HBITMAP bitmap = BitmapOf(slot.TextureBitmap);
    void* texels = slot.Texels;
    StretchPictureToTexture(window, &picture, slot.TextureSide, &bitmap, &texels, palette);
    slot.Picture = SlotPicture(picture);
    slot.TextureBitmap = SlotBitmap(bitmap);
    slot.Texels = static_cast<uint8_t*>(texels);
}

void FreeSlotPicture(PlatformPicture* picture)
{
    FreeGlobalPicture(picture);
}

void DeleteSlotBitmap(PlatformTextureBitmap* bitmap)
{
    if (bitmap != nullptr)
        DeleteObject(BitmapOf(bitmap));
}

void FreeSlotImage(PictureSlot& slot)
{
    FreeSlotPicture(slot.Picture);
    DeleteSlotBitmap(slot.TextureBitmap);
    slot = PictureSlot();
}

void DeleteTempBitmapFile(const char* tempPath)
{
    // Another scene window's worker may be between writing the file and reading it back.
    DecodeLock& lock = TempFileDecodeLock();
    lock.Enter();
    DeleteFileA(tempPath);
    lock.Leave();
}

void ScenePictureSteps::Decode(int32_t jpegOffset, PictureSlot& slot)
{
    if (TempPath != nullptr) {
        DecodeScenePicture(ShowPath, TempPath, TextureLimit, jpegOffset, Cancelled, slot);
        return;
    }
    PictureDecoding decoding;
    decoding.TextureLimit = TextureLimit;
    decoding.Cancelled = Cancelled;
    ScenePicture picture =
        IsCancelled(Cancelled) ? nullptr : GlobalPictureFromShow(ShowPath, jpegOffset, decoding);
    PutDecodedPicture(picture, decoding, jpegOffset, slot);
}

void ScenePictureSteps::MakeTextureImage(PictureSlot& slot)
{
    // A cancelled picture is not stretched: it is given up as one that could not be made.
    if (IsCancelled(Cancelled)) {
        FreeGlobalPicture(ScenePictureOf(slot));
        slot.Picture = nullptr;
        return;
    }
    MakeSlotTextureImage(Window, slot, Palette);
}

void ScenePictureSteps::DeleteTextureBitmap(PlatformTextureBitmap* bitmap)
{
    DeleteSlotBitmap(bitmap);
}
