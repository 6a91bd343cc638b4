// The scene core driven by any show header and picture table: the creation sequence, then the
// timer messages a window would get (the running timer's, one after another), each followed by the
// paint plan. Pictures that do not decode and texture images that cannot be made come from the
// input too. The recording platform of the unit tests reports GL work outside a current context and
// translucent uploads; at the end every picture and texture image is released and no timer runs.
#include <fuzzer/FuzzedDataProvider.h>

#include "fake_scene_platform.h"
#include "fuzz_support.h"
#include "scene_drawing.h"

namespace {

// The table entries come from the show file as the scene window reads them.
class ShowTablePlatform : public FakeScenePlatform {
public:
    ShowTablePlatform(ByteSource& show, uint64_t tableOffset) : show_(show), tableOffset_(tableOffset) {}
    int32_t ReadPictureTableEntry(uint32_t index) override
    {
        return ReadJpegOffset(show_, tableOffset_, index);
    }

private:
    ByteSource& show_;
    uint64_t tableOffset_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const uint32_t tickCount = input.ConsumeIntegral<uint32_t>();
    const uint8_t undecodable = input.ConsumeIntegral<uint8_t>();
    const bool noTextureBitmaps = input.ConsumeBool();
    const int ticks = input.ConsumeIntegralInRange(0, 600);
    const int width = input.ConsumeIntegralInRange(-10, 5000);
    const int height = input.ConsumeIntegralInRange(-10, 5000);
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    const std::vector<uint8_t> show = ShowFileFrom(rest.data(), rest.size(), kShowHeaderOffset);
    MemorySource file(show);
    const ShowContents contents = ReadShowContents(file);

    ShowTablePlatform platform(file, contents.PictureTableOffset);
    for (int32_t offset = 1; offset < 64; ++offset) {
        if (offset % 8 == undecodable % 8)
            platform.Undecodable.insert(offset);
    }
    platform.TextureBitmapFails = noTextureBitmaps;
    platform.Side = 1 << (undecodable >> 6);

    static SceneState state;   // 4 KiB of picture order: not on the stack
    state = SceneState();
    CreateScene(state, platform, contents.Header, tickCount);
    FUZZ_CHECK(state.PictureCount >= 0 && state.PictureCount <= kMaxPictureCount);
    const double aspect = ProjectionAspect(width, height);
    FUZZ_CHECK(aspect >= 1);

    for (int tick = 0; tick < ticks && !platform.RunningTimers.empty(); ++tick) {
        FUZZ_CHECK(platform.RunningTimers.size() == 1);
        OnSceneTimer(state, platform, *platform.RunningTimers.begin());
        const PaintPlan plan = PlanScenePaint(state);
        FUZZ_CHECK(plan.Count > 0 && plan.Count <= 40);
        if (!IsBook(state))
            FUZZ_CHECK(state.SpinAngleX < 360 && state.SpinAngleY < 360 && state.SpinAngleZ < 360 &&
                       state.OrbitAngle < 360);
        FUZZ_CHECK(state.PictureCount >= 0 && state.PictureCount <= kMaxPictureCount);
    }

    StopSceneTimers(state, platform);
    platform.MakeContextCurrent();
    platform.ReleaseContext();
    EmptySlots(state, platform);
    FUZZ_CHECK(platform.Faults.empty());
    FUZZ_CHECK(platform.LivePictures == 0 && platform.LiveBitmaps == 0);
    FUZZ_CHECK(platform.RunningTimers.empty());
    return 0;
}
