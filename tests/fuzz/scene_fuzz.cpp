// The scene core driven by any show header and picture table: the creation sequence, then the
// messages a window would get, each followed by the paint plan: the running timer's, and the
// worker's notices as the pictures of the book's next spread become ready, early or late, in an
// order the input chooses. Pictures that do not decode and texture images that cannot be made
// come from the input too. The recording platform of the unit tests reports GL work outside a
// current context and translucent uploads; at the end every picture, texture image and texture
// object is released, no preparation runs and no timer runs.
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
    const bool holdPreparation = input.ConsumeBool();
    const uint64_t schedule = input.ConsumeIntegral<uint64_t>();  // which message comes next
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
    platform.HoldPreparation = holdPreparation;
    platform.Side = 1 << (undecodable >> 6);

    static SceneState state;   // 4 KiB of picture order: not on the stack
    state = SceneState();
    CreateScene(state, platform, contents.Header, tickCount);
    FUZZ_CHECK(state.PictureCount >= 0 && state.PictureCount <= kMaxPictureCount);
    const double aspect = ProjectionAspect(width, height);
    FUZZ_CHECK(aspect >= 1);

    for (int step = 0; step < ticks; ++step) {
        // Three bits of the schedule a step: a worker notice for spread slot 0..3, or a tick.
        const unsigned choice = unsigned(schedule >> (3 * (step % 21))) & 7;
        if (platform.Preparing && choice < kSpreadSlots) {
            platform.FinishPicture(int(choice));
            ReceivePreparedPictures(state, platform);
        } else if (!platform.RunningTimers.empty()) {
            FUZZ_CHECK(platform.RunningTimers.size() == 1);
            OnSceneTimer(state, platform, *platform.RunningTimers.begin());
        } else if (platform.Preparing) {
            // No timer runs while the end of a pause waits for its pictures: the rest arrive.
            platform.FinishPreparation();
            ReceivePreparedPictures(state, platform);
        } else {
            break;
        }
        const PaintPlan plan = PlanScenePaint(state);
        FUZZ_CHECK(plan.Count > 0 && plan.Count <= 40);
        if (!IsBook(state))
            FUZZ_CHECK(state.SpinAngleX < 360 && state.SpinAngleY < 360 && state.SpinAngleZ < 360 &&
                       state.OrbitAngle < 360);
        FUZZ_CHECK(state.PictureCount >= 0 && state.PictureCount <= kMaxPictureCount);
    }

    DestroyScene(state, platform);
    FUZZ_CHECK(platform.Faults.empty());
    FUZZ_CHECK(platform.LivePictures == 0 && platform.LiveBitmaps == 0);
    FUZZ_CHECK(platform.Textures.empty() && !platform.Preparing);
    FUZZ_CHECK(platform.RunningTimers.empty());
    return 0;
}
