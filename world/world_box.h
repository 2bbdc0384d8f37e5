#pragma once
// The game world's extent. Every object stays inside the world box; the broad phases (the physics
// kit's, and the object spatial index's sweeps) cover one metre more on every side.

#include "base/geometry.h"

// (-4342.5, -999, -4342.5) .. (4342.5, 999, 4342.5): one metre inside the broad-phase box.
const bbox& game_world_box();
// (-4343.5, -1000, -4343.5) .. (4343.5, 1000, 4343.5).
const bbox& world_broad_phase_box();
