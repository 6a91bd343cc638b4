// The scene's effects on Win32 and OpenGL: pictures into slots by the scene's one path, texture
// objects, display lists, the texture environment, the window's timers.
#include <windows.h>

#include <GL/gl.h>

#include <process.h>

#include "picture_slot.h"
#include "scene_picture_win.h"
#include "scene_pixel_format_win.h"
#include "scene_platform_win.h"
#include "scene_spread_win.h"
#include "show_file.h"

int32_t Win32ScenePlatform::ReadPictureTableEntry(uint32_t index)
{
    if (state_.ShowFile == nullptr)
        return 0;
    return ReadJpegOffset(*state_.ShowFile, state_.PictureTableOffset, index);
}

namespace {

// The window thread's steps of the one path: through the temporary file, with the window's palette.
ScenePictureSteps WindowPictureSteps(const SceneWindowState& state)
{
    ScenePictureSteps steps;
    steps.ShowPath = state.Scene.ShowFilePath;
    steps.TempPath = state.Scene.TempBitmapPath;
    steps.TextureLimit = state.Scene.TextureLimit;
    steps.Window = state.Window;
    steps.Palette = state.Palette;
    return steps;
}

// The pictures a helper thread prepares beside the window thread: every second one, decoded
// straight into memory, since the temporary file serves one decode at a time; each becomes its
// texture image at once, so that the thread holds one decoded picture at a time.
struct HelperPictures {
    ScenePictureSteps Steps;   // straight into memory, with the helper's own copy of the palette
    const int32_t* Offsets;
    PictureSlot* Slots;
    int Count;
};

unsigned __stdcall PrepareEverySecondPicture(void* argument)
{
    HelperPictures& job = *static_cast<HelperPictures*>(argument);
    for (int k = 1; k < job.Count; k += 2) {
        if (job.Offsets[k] > 0)
            PutPictureIntoSlot(job.Steps, job.Offsets[k], job.Slots[k]);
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

void Win32ScenePlatform::PreparePicture(int32_t jpegOffset, PictureSlot& slot)
{
    ScenePictureSteps steps = WindowPictureSteps(state_);
    PutPictureIntoSlot(steps, jpegOffset, slot);
}

void Win32ScenePlatform::PreparePictures(const int32_t* offsets, PictureSlot* slots, int count)
{
    HelperPictures job = {WindowPictureSteps(state_), offsets, slots, count};
    job.Steps.TempPath = nullptr;
    job.Steps.Window = nullptr;
    job.Steps.Palette = nullptr;
    HANDLE helper = nullptr;
    if (count >= 2 && ProcessorCount() >= 2) {
        // The window thread realises the scene's palette; the helper selects a copy of its own.
        job.Steps.Palette = CopyScenePalette(state_.Palette);
        if (state_.Palette == nullptr || job.Steps.Palette != nullptr) {
            helper = reinterpret_cast<HANDLE>(
                _beginthreadex(nullptr, 0, PrepareEverySecondPicture, &job, 0, nullptr));
        }
    }
    // Without a helper the window thread prepares them all.
    const int step = helper != nullptr ? 2 : 1;
    for (int k = 0; k < count; k += step) {
        if (offsets[k] > 0)
            PreparePicture(offsets[k], slots[k]);
    }
    if (helper != nullptr) {
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
    }
    if (job.Steps.Palette != nullptr)
        DeleteObject(job.Steps.Palette);
}

void Win32ScenePlatform::DeleteTempBitmapFile()
{
    ::DeleteTempBitmapFile(state_.Scene.TempBitmapPath);
}

void Win32ScenePlatform::FreeScenePicture(PlatformPicture* picture)
{
    FreeSlotPicture(picture);
}

void Win32ScenePlatform::DeleteTextureBitmap(PlatformTextureBitmap* bitmap)
{
    DeleteSlotBitmap(bitmap);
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
