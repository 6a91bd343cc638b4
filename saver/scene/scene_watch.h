// The scene's watch: a slow timer of its own that notices when the message the scene waits for
// never came (a lost or stopped timer of the animation or of the pause, or a lost notice of a
// prepared picture) and does what that message would have done, so that the show never stops.
// While the messages come, it does nothing that shows. It sits above the animation: it calls the
// animation, which knows nothing of it.
#pragma once
#include <cstdint>

#include "scene_platform.h"
#include "scene_state.h"

constexpr uint32_t kWatchPeriodMs = 1000;
// How much later than its period a timer's message may come before it is taken as lost: far more
// than a busy machine delays one, little enough that a stall is not seen.
constexpr uint32_t kWatchGraceMs = 1000;

enum class WatchAction {
    None,
    RestartAnimation,  // no animation tick came: start the animation timer again
    EndPause,          // the pause has run out without its timer's message: end it now
    TakePictures,      // the end of a pause waits for pictures: take those that are ready
};

// What the watch does at `now` for a scene that has waited for `waiting` since `since` (tick
// counts in milliseconds; the difference holds across the counter's wrap), where the awaited
// timer's period is `periodMs`.
WatchAction DecideWatchAction(SceneWait waiting, uint32_t since, uint32_t now, uint32_t periodMs);

// Starts and stops the watch timer.
void StartSceneWatch(ScenePlatform& platform);
void StopSceneWatch(ScenePlatform& platform);
// The watch timer's message: looks at the scene and recovers what was lost.
void RunSceneWatch(SceneState& state, ScenePlatform& platform);
// The scene window's timer message: the watch's to RunSceneWatch, every other to the animation
// (OnSceneTimer).
void OnSceneTimerMessage(SceneState& state, ScenePlatform& platform, unsigned timerId);
