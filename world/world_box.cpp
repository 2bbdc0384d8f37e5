/*
 * Derives both extents from one set of half sizes, so changing a half size moves the two boxes
 * together.
 */
#include "world/world_box.h"

namespace {

constexpr float BROAD_PHASE_HALF = 4343.5f;
constexpr float BROAD_PHASE_HEIGHT = 1000.0f;
// Taken off each face, so x runs to 4343.5 - 1 = 4342.5; it must stay positive to keep the world
// box inside.
constexpr float WORLD_BOX_MARGIN = 1.0f;

const bbox BROAD_PHASE_BOX{{-BROAD_PHASE_HALF, -BROAD_PHASE_HEIGHT, -BROAD_PHASE_HALF},
                           {BROAD_PHASE_HALF, BROAD_PHASE_HEIGHT, BROAD_PHASE_HALF}};
const bbox WORLD_BOX{
    {-BROAD_PHASE_HALF + WORLD_BOX_MARGIN, -BROAD_PHASE_HEIGHT + WORLD_BOX_MARGIN,
     -BROAD_PHASE_HALF + WORLD_BOX_MARGIN},
    {BROAD_PHASE_HALF - WORLD_BOX_MARGIN, BROAD_PHASE_HEIGHT - WORLD_BOX_MARGIN, BROAD_PHASE_HALF - WORLD_BOX_MARGIN}};

}  // namespace

const bbox& game_world_box() { return WORLD_BOX; }

const bbox& world_broad_phase_box() { return BROAD_PHASE_BOX; }
