// The slideshow: which pictures are loaded when, the solid's spins and orbit, and the book's page
// turns and pauses. Plain functions over SceneState; every effect goes through ScenePlatform.
#pragma once
#include <cstdint>

#include "scene_platform.h"
#include "scene_state.h"

// Stores the show's settings made safe for the scene's tables (PictureCount within 0..1024,
// FaceCount above 6 taken as 6, the cube, DistanceIndex within 0..3, a negative PauseSeconds taken
// as 0), the style their FaceCount gives, and takes PictureCount from them.
void ApplyShowHeader(SceneState& state, const ShowHeader& read);

// Empty slots, zero angles and timer id; seeds the shared generator with the tick count and
// draws OrbitTilt (the first draw after seeding, modulo 360).
void ResetAnimation(SceneState& state, uint32_t tickCount);

// Book: slots 0..2 from positions 0..2 of the order. Otherwise: slots 0..FirstSlotCount-1 from the
// first table entries in table order. Then the temporary bitmap file is deleted.
void LoadFirstPictures(SceneState& state, ScenePlatform& platform);
// Number of slots filled at creation: 3 for the book, one per face for a solid, FaceCount (at
// most 6, none when negative) for the spinning pages.
int FirstSlotCount(const SceneState& state);
// With the context current: the texture images of slots first..first+count-1 (made by the one
// path, opaque) each uploaded into a texture object of its own. A slot without an image, or whose
// texture object could not be made, is left empty.
void UploadSlotTextures(SceneState& state, ScenePlatform& platform, int first, int count);
// Once the context's texture limit is known (state.TextureLimit): the slots whose texture images
// were made larger than it (the first pictures, made for the window's limit before the context
// existed) are prepared again within it.
void RemakeLargeTextureImages(SceneState& state, ScenePlatform& platform);
// Frees what the slot holds (a texture object only with the context current) and clears it.
void ReleaseSlot(ScenePlatform& platform, PictureSlot& slot);
// Compiles the creation lists (PlanSceneLists) with the context current and binds enabled.
void BuildSceneLists(SceneState& state, ScenePlatform& platform);

// AnimationTimer period: 1200 ms with SlowTicks, else 25 ms. PauseTimer: PauseSeconds x 1000 ms.
uint32_t AnimationPeriod(const ShowHeader& header);
uint32_t PausePeriod(const ShowHeader& header);

// Starts AnimationTimer and records its id; the scene now waits for its ticks.
void StartAnimation(SceneState& state, ScenePlatform& platform);
// A timer message of the animation (the watch's own goes to the watch, OnSceneTimerMessage): a
// solid tick for any timer outside the book (each angle moved by its step, within 0..359, wrapping
// both ways), and in the book a page-turn step (AnimationTimer) or the end of a pause (PauseTimer),
// followed by a repaint. A page-turn step never lands on 270 (the page edge-on to the viewer); the
// turn ends, and the pause starts, when the angle becomes exactly 180.
void OnSceneTimer(SceneState& state, ScenePlatform& platform, unsigned timerId);
// PauseTimer: the next spread comes in now when all its pictures have arrived, otherwise with the
// last of them (ReceivePreparedPictures).
void EndPause(SceneState& state, ScenePlatform& platform);
// The window's side of the next spread's preparation: takes each picture the platform has ready
// and uploads it into a texture object of its own; ends the pause when it has run out and this was
// the last one.
void ReceivePreparedPictures(SceneState& state, ScenePlatform& platform);

// Frees every held picture, deletes every texture bitmap and, with the context current, every
// texture object, and clears all six slots and the next spread's slots.
void EmptySlots(SceneState& state, ScenePlatform& platform);
// Stops whichever timer runs: PauseTimer when the animation timer id is 0, else AnimationTimer.
void StopSceneTimers(const SceneState& state, ScenePlatform& platform);
