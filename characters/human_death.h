#pragma once
// The start of a human's death: it lets go of what it was doing (the music of a player's death,
// the ladder's sound, cover, the ambient prop, a vehicle's seat, its path), takes its ragdoll or
// plays its death action, sets the body timer, drops what the rules make it drop and tells the
// others (cover nodes nearby, the script event, the navigation obstacles).

class human;

void human_begin_death(human* h);
