// A picture into a slot: the one path every picture of the scene takes, whoever asks for it (the
// first pictures, the remake within the context's limit, the next spread's worker, the end of a
// pause that loads its spread itself): decoded for the slot's texture side, made its texture
// image, and the image's texels made opaque. The steps themselves are the platform's.
#pragma once
#include <cstdint>

#include "scene_state.h"

// The platform's steps of the path, on whatever thread runs it.
class SlotPictureSteps {
public:
    virtual ~SlotPictureSteps() = default;
    // The picture at `jpegOffset` decoded into the slot, with the texture side for its full size
    // within the scene's limit and the offset; the slot is left without a picture on failure.
    virtual void Decode(int32_t jpegOffset, PictureSlot& slot) = 0;
    // The slot's texture image made of its picture at its texture side: bitmap and texels, or no
    // texels when the image cannot be made. Consumes the picture either way.
    virtual void MakeTextureImage(PictureSlot& slot) = 0;
    virtual void DeleteTextureBitmap(PlatformTextureBitmap* bitmap) = 0;
};

// True when the slot holds a texture image that is not yet in a texture object.
inline bool HasTextureImage(const PictureSlot& slot)
{
    return slot.Texels != nullptr && slot.TextureSide > 0;
}

// Sets the fourth byte of every texel of the slot's texture image to 255.
void MakeTexelsOpaque(PictureSlot& slot);

// Puts the picture at `jpegOffset` into the empty `slot` as an opaque texture image (texels,
// bitmap, side, offset). A picture that does not decode, or whose image cannot be made, leaves the
// slot empty and holding nothing.
void PutPictureIntoSlot(SlotPictureSteps& steps, int32_t jpegOffset, PictureSlot& slot);
