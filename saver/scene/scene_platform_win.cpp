// The scene's effects on Win32 and OpenGL: pictures through the temporary bitmap file, texture
// images and texture objects, display lists, the texture environment, the window's timers; and
// the pixel format and palette the window's rendering context is made for.
#include <windows.h>

#include <GL/gl.h>

#include <process.h>

#include <cstdlib>

#include "bitmap_loader_win.h"
#include "jpeg_to_bitmap.h"
#include "scene_palette.h"
#include "scene_platform_win.h"
#include "scene_spread_win.h"
#include "show_file.h"
#include "texture_image_win.h"

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format descriptor is 40 bytes");

// Here a slot's picture is a ScenePicture (a packed bitmap in fixed global memory) and its texture
// bitmap an HBITMAP (a DIB section); only these four say so.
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

}  // namespace

int32_t Win32ScenePlatform::ReadPictureTableEntry(uint32_t index)
{
    if (state_.ShowFile == nullptr)
        return 0;
    return ReadJpegOffset(*state_.ShowFile, state_.PictureTableOffset, index);
}

namespace {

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

}  // namespace

void DecodeScenePicture(const char* showPath, const char* tempPath, int32_t textureLimit,
                        int32_t jpegOffset, const std::atomic<bool>* cancelled, PictureSlot& slot)
{
    PictureDecoding decoding;
    decoding.TextureLimit = textureLimit;
    decoding.Cancelled = cancelled;
    // A cancelled decode stops before each costly step: waiting for the file, decoding into it,
    // loading it back. Stopping the worker waits for it, and a key press waits for that.
    auto isCancelled = [cancelled] { return cancelled != nullptr && cancelled->load(); };
    ScenePicture picture = nullptr;
    if (!isCancelled()) {
        DecodeLock& lock = TempFileDecodeLock();
        lock.Enter();
        if (!isCancelled() && ConvertShowPicture(showPath, tempPath, jpegOffset, decoding) &&
            !isCancelled())
            picture = GlobalPictureFromFile(tempPath);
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

void Win32ScenePlatform::LoadScenePicture(int32_t jpegOffset, PictureSlot& slot)
{
    const SceneState& scene = state_.Scene;
    DecodeScenePicture(scene.ShowFilePath, scene.TempBitmapPath, scene.TextureLimit, jpegOffset,
                       nullptr, slot);
}

namespace {

// The pictures a helper thread decodes beside the window thread: every second one, straight into
// memory, since the temporary file serves one decode at a time; each becomes its texture image at
// once, so that the thread holds one decoded picture at a time.
struct HelperDecodes {
    const char* ShowPath;
    int32_t TextureLimit;
    HPALETTE Palette;   // the helper's own copy of the scene's palette
    const int32_t* Offsets;
    PictureSlot* Slots;
    int Count;
};

void DecodeSceneDirect(const char* showPath, int32_t textureLimit, int32_t jpegOffset, PictureSlot& slot)
{
    PictureDecoding decoding;
    decoding.TextureLimit = textureLimit;
    const ScenePicture picture = GlobalPictureFromShow(showPath, jpegOffset, decoding);
    PutDecodedPicture(picture, decoding, jpegOffset, slot);
}

unsigned __stdcall DecodeEverySecondPicture(void* argument)
{
    const HelperDecodes& job = *static_cast<const HelperDecodes*>(argument);
    for (int k = 1; k < job.Count; k += 2) {
        if (job.Offsets[k] <= 0)
            continue;
        DecodeSceneDirect(job.ShowPath, job.TextureLimit, job.Offsets[k], job.Slots[k]);
        if (job.Slots[k].Picture != nullptr)
            MakeSlotTextureImage(nullptr, job.Slots[k], job.Palette);
    }
    return 0;
}

int ProcessorCount()
{
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return int(info.dwNumberOfProcessors);
}

}  // namespace

void Win32ScenePlatform::LoadScenePictures(const int32_t* offsets, PictureSlot* slots, int count)
{
    const SceneState& scene = state_.Scene;
    const HPALETTE scenePalette = state_.Palette;
    HelperDecodes job = {scene.ShowFilePath, scene.TextureLimit, nullptr, offsets, slots, count};
    HANDLE helper = nullptr;
    if (count >= 2 && ProcessorCount() >= 2) {
        // The window thread realises the scene's palette; the helper selects a copy of its own.
        job.Palette = CopyScenePalette(scenePalette);
        if (scenePalette == nullptr || job.Palette != nullptr) {
            helper = reinterpret_cast<HANDLE>(
                _beginthreadex(nullptr, 0, DecodeEverySecondPicture, &job, 0, nullptr));
        }
    }
    // Without a helper the window thread decodes them all.
    const int step = helper != nullptr ? 2 : 1;
    for (int k = 0; k < count; k += step) {
        if (offsets[k] <= 0)
            continue;
        LoadScenePicture(offsets[k], slots[k]);
        if (slots[k].Picture != nullptr)
            MakeTextureImage(slots[k]);
    }
    if (helper != nullptr) {
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
    }
    if (job.Palette != nullptr)
        DeleteObject(job.Palette);
}

void Win32ScenePlatform::DeleteTempBitmapFile()
{
    // Another scene window's worker may be between writing the file and reading it back.
    DecodeLock& lock = TempFileDecodeLock();
    lock.Enter();
    DeleteFileA(state_.Scene.TempBitmapPath);
    lock.Leave();
}

void Win32ScenePlatform::FreeScenePicture(PlatformPicture* picture)
{
    FreeGlobalPicture(picture);
}

void Win32ScenePlatform::DeleteTextureBitmap(PlatformTextureBitmap* bitmap)
{
    DeleteObject(BitmapOf(bitmap));
}

void Win32ScenePlatform::MakeTextureImage(PictureSlot& slot)
{
    MakeSlotTextureImage(state_.Window, slot, state_.Palette);
}

void Win32ScenePlatform::DisableAlphaTest()
{
    glDisable(GL_ALPHA_TEST);
}

namespace {

// A spare texture object of `side` taken out of the window's spares; 0 when there is none.
GLuint TakeSpareTexture(SceneWindowState& state, int32_t side)
{
    for (int i = 0; i < state.SpareCount; ++i) {
        if (state.Spares[i].Side == side) {
            const GLuint name = state.Spares[i].Name;
            state.Spares[i] = state.Spares[--state.SpareCount];
            return name;
        }
    }
    return 0;
}

// The side of the bound texture's image; 0 when it has none.
int32_t BoundTextureSide()
{
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    return width == height ? int32_t(width) : 0;
}

// Takes the error flags earlier calls left, so that the next glGetError reports only its own
// call: each glGetError clears one flag, and an implementation may keep several. The bound ends
// the loop where glGetError keeps answering an error (no current context, a lost context).
void ClearGlErrors()
{
    for (int flags = 0; flags < 8; ++flags) {
        if (glGetError() == GL_NO_ERROR)
            return;
    }
}

}  // namespace

void Win32ScenePlatform::UploadTexture(PictureSlot& slot)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    ClearGlErrors();
    // A spare of the same side takes the image in place: its storage is kept, not given back and
    // taken again with every spread.
    GLuint name = TakeSpareTexture(state_, slot.TextureSide);
    if (name != 0) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slot.TextureSide, slot.TextureSide, GL_BGRA_EXT,
                        GL_UNSIGNED_BYTE, slot.Texels);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &name);
            name = 0;
        }
    } else {
        glGenTextures(1, &name);
        if (name != 0) {
            // Texture parameters belong to each texture object; the environment is the context's.
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            ClearGlErrors();
            glTexImage2D(GL_TEXTURE_2D, 0, 4, slot.TextureSide, slot.TextureSide, 0, GL_BGRA_EXT,
                         GL_UNSIGNED_BYTE, slot.Texels);
            // An image the implementation could not take (out of memory) leaves no texture.
            if (glGetError() != GL_NO_ERROR) {
                glDeleteTextures(1, &name);
                name = 0;
            }
        }
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    slot.TextureName = name;
    // The image lives in the texture object now.
    DeleteTextureBitmap(slot.TextureBitmap);
    slot.TextureBitmap = nullptr;
    slot.Texels = nullptr;
}

void Win32ScenePlatform::DeleteTexture(uint32_t name)
{
    // The book releases the shown spread's textures as it swaps in the next, whose pictures are
    // uploaded during the following pause: up to a spread's worth of texture objects are kept to
    // take those images. Deleting them and making new ones instead gives the OpenGL driver's
    // blocks back to the C library and takes them again each time, which under Wine leaves them
    // spread over the Unix heap (the soak saw it grow by such blocks over an hour).
    GLuint texture = name;
    if (texture == 0)
        return;
    if (state_.SpareCount < kSpareTextureCount) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, texture);
        const int32_t side = BoundTextureSide();
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        if (side > 0) {
            state_.Spares[state_.SpareCount++] = {texture, side};
            return;
        }
    }
    glDeleteTextures(1, &texture);
}

void DeleteSpareTextures(SceneWindowState& state)
{
    for (int i = 0; i < state.SpareCount; ++i) {
        const GLuint name = state.Spares[i].Name;
        glDeleteTextures(1, &name);
    }
    state.SpareCount = 0;
}

bool Win32ScenePlatform::StartSpreadPreparation(const int32_t (&offsets)[kSpreadSlots])
{
    return StartSpreadWorker(state_, offsets);
}

bool Win32ScenePlatform::TakePreparedPicture(int k, PictureSlot& picture)
{
    return TakeSpreadPicture(state_, k, picture);
}

void Win32ScenePlatform::StopSpreadPreparation()
{
    StopSpreadWorker(state_);
}

void Win32ScenePlatform::MakeContextCurrent()
{
    state_.Dc = GetDC(state_.Window);
    wglMakeCurrent(state_.Dc, state_.RenderingContext);
}

void Win32ScenePlatform::ReleaseContext()
{
    wglMakeCurrent(nullptr, nullptr);
    if (state_.Dc != nullptr)
        ReleaseDC(state_.Window, state_.Dc);
    state_.Dc = nullptr;
}

void Win32ScenePlatform::BeginListBinds()
{
    glEnable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void Win32ScenePlatform::CompileList(const DisplayListPlan& list,
                                     const PictureSlot (&slots)[kSlotCount])
{
    glNewList(GLuint(list.Number), GL_COMPILE);
    for (int i = 0; i < list.FaceCount; ++i) {
        const ListFace& face = list.Faces[i];
        if (face.BindSlot >= 0 && face.BindSlot < kSlotCount) {
            // An empty slot binds texture 0, which never gets an image: texturing then has no
            // effect and the face is drawn untextured.
            glBindTexture(GL_TEXTURE_2D, GLuint(slots[face.BindSlot].TextureName));
        }
        const FaceGeometry& geometry = *face.Face;
        glBegin(GL_POLYGON);
        glNormal3fv(geometry.Normal);
        for (int c = 0; c < geometry.CornerCount && c < 4; ++c) {
            const FaceCorner& corner = geometry.Corners[c];
            glTexCoord2f(corner.S, corner.T);
            glVertex3f(corner.X, corner.Y, corner.Z);
        }
        glEnd();
    }
    glEndList();
}

void Win32ScenePlatform::SetTextureState()
{
    MakeContextCurrent();
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    ReleaseContext();
}

uint32_t Win32ScenePlatform::TickCount()
{
    return GetTickCount();
}

unsigned Win32ScenePlatform::StartTimer(unsigned id, uint32_t periodMs)
{
    return unsigned(SetTimer(state_.Window, id, periodMs, nullptr));
}

void Win32ScenePlatform::StopTimer(unsigned id)
{
    KillTimer(state_.Window, id);
}

void Win32ScenePlatform::InvalidateScene()
{
    InvalidateRect(state_.Window, nullptr, FALSE);
}

void SetScenePixelFormat(HDC dc)
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = BYTE(GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL));
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
}

namespace {

HPALETTE PaletteOf(const PALETTEENTRY* entries, UINT count)
{
    // LOGPALETTE holds one entry; the others follow it.
    const size_t size = sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY);
    auto* logical = static_cast<LOGPALETTE*>(std::calloc(1, size));
    if (logical == nullptr)
        return nullptr;
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(count);
    for (UINT i = 0; i < count; ++i)
        logical->palPalEntry[i] = entries[i];
    HPALETTE palette = CreatePalette(logical);
    std::free(logical);
    return palette;
}

}  // namespace

HPALETTE CopyScenePalette(HPALETTE palette)
{
    if (palette == nullptr)
        return nullptr;
    PALETTEENTRY entries[kPaletteSize] = {};
    const UINT count = GetPaletteEntries(palette, 0, kPaletteSize, entries);
    return count > 0 ? PaletteOf(entries, count) : nullptr;
}

HPALETTE CreateScenePalette(HDC dc)
{
    PIXELFORMATDESCRIPTOR format = {};
    if (DescribePixelFormat(dc, GetPixelFormat(dc), sizeof(format), &format) == 0)
        return nullptr;
    PixelColorLayout layout;
    layout.NeedsPalette = (format.dwFlags & PFD_NEED_PALETTE) != 0;
    layout.ColorBits = format.cColorBits;
    layout.RedBits = format.cRedBits;
    layout.RedShift = format.cRedShift;
    layout.GreenBits = format.cGreenBits;
    layout.GreenShift = format.cGreenShift;
    layout.BlueBits = format.cBlueBits;
    layout.BlueShift = format.cBlueShift;
    PaletteColor colors[kPaletteSize];
    if (!ComputeScenePalette(layout, colors))
        return nullptr;
    PALETTEENTRY entries[kPaletteSize] = {};
    for (int i = 0; i < kPaletteSize; ++i)
        entries[i] = {colors[i].Red, colors[i].Green, colors[i].Blue, colors[i].Flags};
    return PaletteOf(entries, kPaletteSize);
}
