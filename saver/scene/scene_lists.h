// What display lists 1 and 2 hold: for each face in drawing order, its geometry and which slot's
// texture is bound right before it. The binding rules are decided here from the slots as they are
// when the list is compiled, so the scene window only replays the plan into a GL list.
#pragma once

#include "face_tables.h"
#include "scene_state.h"

constexpr int kNoBind = -1;

struct ListFace {
    const FaceGeometry* Face;
    // Slot whose texture is bound right before the face (an empty slot binds texture 0, which has
    // no image and leaves the face untextured), or kNoBind: the texture bound last before it
    // stays.
    int BindSlot;
};

struct DisplayListPlan {
    int Number = 0;  // kTurningList or kUnderneathList
    int FaceCount = 0;
    ListFace Faces[kSlotCount] = {};
};

struct SceneListPlans {
    int Count = 0;
    DisplayListPlan Lists[2];
};

// Lists at creation: the card, pyramid or cube (list 1 only); the book and the spinning pages get
// the book's creation lists 1 and 2.
SceneListPlans PlanSceneLists(const SceneState& state);
// The book's lists 1 and 2 at the end of a pause.
SceneListPlans PlanBookListsAfterPause(const SceneState& state);
// The book's list 2 at the end of every turn but the first: the right-hand page alone.
DisplayListPlan PlanBookListAfterTurn(const SceneState& state);
