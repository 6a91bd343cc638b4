/*
 * Pictures are decoded, made texture images and made opaque in that order; a failed step resets
 * the slot, leaving nothing half-made.
 */
#include "picture_slot.h"

void MakeTexelsOpaque(PictureSlot& slot)
{
    uint8_t* const texels = slot.Texels;
    const uint64_t pixels = uint64_t(slot.TextureSide) * uint64_t(slot.TextureSide);
    for (uint64_t p = 0; p < pixels; ++p)
        texels[p * 4 + 3] = 255;
}

void PutPictureIntoSlot(SlotPictureSteps& steps, int32_t jpegOffset, PictureSlot& slot)
{
    steps.Decode(jpegOffset, slot);
    if (slot.Picture == nullptr) {
        slot = PictureSlot();
        return;
    }
    steps.MakeTextureImage(slot);
    if (!HasTextureImage(slot)) {
        // The reset drops the bitmap pointer, so the bitmap is deleted first.
        if (slot.TextureBitmap != nullptr)
            steps.DeleteTextureBitmap(slot.TextureBitmap);
        slot = PictureSlot();
        return;
    }
    MakeTexelsOpaque(slot);
}
