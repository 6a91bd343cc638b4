// A paint plan replayed on 4 x 4 matrices (paint_matrix.h): the matrix at each list call and at
// each light position.
#pragma once
#include <vector>

#include "paint_matrix.h"
#include "scene_drawing.h"

// What the replay saw at each list call and each light position.
struct Body {
    int List;
    Matrix AtCall;   // the matrix the list is drawn with
    Matrix AtLight;  // the matrix in force when the light position was last given
};

inline std::vector<Body> Replay(const PaintPlan& plan)
{
    std::vector<Body> bodies;
    Matrix current = Matrix::Identity();
    Matrix light{};
    for (int i = 0; i < plan.Count; ++i) {
        const PaintOp& op = plan.Ops[i];
        ApplyMove(current, op);
        if (op.Kind == PaintOpKind::SetLightPosition)
            light = current;
        else if (op.Kind == PaintOpKind::CallList)
            bodies.push_back({op.List, current, light});
    }
    return bodies;
}
