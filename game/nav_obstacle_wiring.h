#pragma once
// Installs the navigation obstacles' callers: vehicles (whole and parts), movers and buildings that
// come loose, characters at stream-in, stream-out and death, a character's own detour dropped
// before it plans a path, and the detour tables' set-up at a game's start.

bool nav_obstacle_wiring_install();
