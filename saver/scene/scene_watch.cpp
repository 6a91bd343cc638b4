/*
 * Acts in place of a message the scene waited for too long. DecideWatchAction compares the ticks
 * waited with the awaited timer's period plus kWatchGraceMs. SceneWatchAction picks that period
 * from the scene's Waiting. RunSceneWatch then calls the animation to do what the lost message
 * would have done. OnSceneTimerMessage sends the watch timer's messages here and every other
 * timer's to the animation.
 */
#include "scene_watch.h"

#include "animation.h"

WatchAction DecideWatchAction(SceneWait waiting, uint32_t since, uint32_t now, uint32_t periodMs)
{
    // Unsigned subtraction wraps: since 0xFFFFFF00 and now 0x100 give 512. Widening to 64 bits
    // keeps the period plus grace from overflowing.
    const uint64_t waited = uint32_t(now - since);
    // Example: with a 5000 ms pause, it counts as lost only after more than 6000 ms.
    const bool late = waited > uint64_t(periodMs) + kWatchGraceMs;
    switch (waiting) {
    case SceneWait::Tick:
        return late ? WatchAction::RestartAnimation : WatchAction::None;
    case SceneWait::PauseEnd:
        return late ? WatchAction::EndPause : WatchAction::None;
    case SceneWait::Pictures:
        // The worker's notice may be lost at any time: what is ready is taken at every look, as
        // the notice would have done.
        return WatchAction::TakePictures;
    case SceneWait::Nothing:
        break;
    }
    return WatchAction::None;
}

namespace {

// The scene's wait and the period of its timer, decided at `now`.
WatchAction SceneWatchAction(const SceneState& state, uint32_t now)
{
    // Tick, Pictures and Nothing get the animation period; of these, only Tick uses it.
    const uint32_t period = state.Waiting == SceneWait::PauseEnd ? PausePeriod(state.Header)
                                                                 : AnimationPeriod(state.Header);
    return DecideWatchAction(state.Waiting, state.WaitingSince, now, period);
}

}  // namespace

void StartSceneWatch(ScenePlatform& platform)
{
    platform.StartTimer(kWatchTimer, kWatchPeriodMs);
}

void StopSceneWatch(ScenePlatform& platform)
{
    platform.StopTimer(kWatchTimer);
}

void RunSceneWatch(SceneState& state, ScenePlatform& platform)
{
    switch (SceneWatchAction(state, platform.TickCount())) {
    case WatchAction::RestartAnimation:
        StartAnimation(state, platform);
        break;
    case WatchAction::EndPause:
        EndPause(state, platform);
        // Asks the window to repaint once the pause has been ended here.
        platform.InvalidateScene();
        break;
    case WatchAction::TakePictures:
        ReceivePreparedPictures(state, platform);
        break;
    case WatchAction::None:
        break;
    }
}

void OnSceneTimerMessage(SceneState& state, ScenePlatform& platform, unsigned timerId)
{
    if (timerId == kWatchTimer)
        RunSceneWatch(state, platform);
    else
        OnSceneTimer(state, platform, timerId);
}
