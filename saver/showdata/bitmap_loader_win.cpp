/*
 * Binds the portable bitmap and show-picture loaders to fixed, zero-filled global memory. Each
 * entry point passes a GlobalPictureMemory to the loader, so every picture it returns is one
 * global block, and FreeGlobalPicture hands that block to GlobalFree.
 */
#include "bitmap_file.h"
#include "bitmap_loader_win.h"
#include "jpeg_to_bitmap.h"

namespace {

// Pictures live in fixed, zero-initialised global memory; the block's address is its handle.
class GlobalPictureMemory : public PictureMemory {
public:
    void* AllocateZeroed(size_t bytes) override { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes); }
    void Release(void* block) override { GlobalFree(block); }
};

}  // namespace

ScenePicture GlobalPictureFromFile(const char* path)
{
    // GlobalPictureMemory has no fields, so each call can make its own on the stack, and calls on
    // different threads share nothing through it.
    GlobalPictureMemory memory;
    return LoadBitmapFile(path, memory);
}

ScenePicture GlobalPictureFromFileSampled(const char* path, int32_t side)
{
    GlobalPictureMemory memory;
    return LoadBitmapFileSampled(path, side, memory);
}

ScenePicture GlobalPictureFromShow(const char* showPath, int32_t jpegOffset, PictureDecoding& decoding)
{
    GlobalPictureMemory memory;
    return DecodeShowPicture(showPath, jpegOffset, decoding, memory);
}

void FreeGlobalPicture(ScenePicture picture)
{
    if (picture)
        GlobalFree(picture);
}
