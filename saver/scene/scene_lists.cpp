#include "scene_lists.h"

namespace {

// A face whose texture comes from `slot`. With IfFilled the texture is bound only when
// `conditionSlot` is filled; that is the face's own slot except on the book's first turning page.
ListFace PlanFace(const FaceGeometry& face, int slot, BindRule rule, int conditionSlot,
                  const SceneState& state)
{
    if (rule == BindRule::IfFilled && !SlotFilled(state.Slots[conditionSlot]))
        return {&face, kNoBind};
    return {&face, slot};
}

void AddFace(DisplayListPlan& list, const ListFace& face)
{
    if (list.FaceCount < kSlotCount)
        list.Faces[list.FaceCount++] = face;
}

// Slot of position k (0..2) of the first spread: k modulo PictureCount, as the first pictures
// were loaded. A show without pictures has no remainder to take and uses the slot k itself,
// which is empty.
int FirstSpreadSlot(int k, int32_t pictureCount)
{
    return pictureCount > 0 ? int(k % pictureCount) : k;
}

}  // namespace

SceneListPlans PlanSceneLists(const SceneState& state)
{
    SceneListPlans plans;
    const SolidFaces solid = SolidFacesFor(state.Style);
    if (solid.Count > 0) {
        DisplayListPlan& list = plans.Lists[plans.Count++];
        list.Number = kTurningList;
        for (int i = 0; i < solid.Count; ++i) {
            const SolidFace& face = solid.Faces[i];
            AddFace(list, PlanFace(face.Geometry, face.Slot, face.Bind, face.Slot, state));
        }
        return plans;
    }

    const int32_t n = state.PictureCount;
    DisplayListPlan& turning = plans.Lists[plans.Count++];
    turning.Number = kTurningList;
    AddFace(turning, PlanFace(kRightPageFront, FirstSpreadSlot(0, n), BindRule::Always, 0, state));
    AddFace(turning, PlanFace(kRightPageBack, FirstSpreadSlot(1, n), BindRule::IfFilled, 1, state));
    DisplayListPlan& underneath = plans.Lists[plans.Count++];
    underneath.Number = kUnderneathList;
    AddFace(underneath,
            PlanFace(kRightPageFront, FirstSpreadSlot(2, n), BindRule::Always, 2, state));
    return plans;
}

SceneListPlans PlanBookListsAfterPause(const SceneState& state)
{
    SceneListPlans plans;
    DisplayListPlan& turning = plans.Lists[plans.Count++];
    turning.Number = kTurningList;
    AddFace(turning, PlanFace(kRightPageFront, 2, BindRule::Always, 2, state));
    AddFace(turning, PlanFace(kRightPageBack, 3, BindRule::IfFilled, 3, state));
    DisplayListPlan& underneath = plans.Lists[plans.Count++];
    underneath.Number = kUnderneathList;
    AddFace(underneath, PlanFace(kRightPageFront, 4, BindRule::Always, 4, state));
    AddFace(underneath, PlanFace(kLeftPage, 1, BindRule::IfFilled, 1, state));
    return plans;
}

DisplayListPlan PlanBookListAfterTurn(const SceneState& state)
{
    DisplayListPlan underneath;
    underneath.Number = kUnderneathList;
    AddFace(underneath, PlanFace(kRightPageFront, 4, BindRule::Always, 4, state));
    return underneath;
}
