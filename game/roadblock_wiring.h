#pragma once
// Installs what bounding boxes, dummies, placed lights and roadblocks ask of the layers above the
// world (movers from chunk files, the movers' dynamic flag, the turret table), the roadblock
// tables at start-up (the roadblocks' and the placed lights' frame steps are rows of
// game/frame_passes.cpp).

bool roadblock_wiring_install();
// The hook tables alone (tests over a world without the start-up).
void roadblock_wiring_install_hooks();
