#pragma once
// The navigation reset at a game's start: it reaches every table navigation keeps, so it sits above
// all of them.

// The waypoint pool, the search scratch and navpoint heap, the route states, the detour tables (a
// hook) and the per-frame update's remembered cell, all as at a game's start.
void nav_state_reset();
