#pragma once
// The weapon classes' own steps of the weapons' pre-update, once a frame for every weapon: the arc
// welder's arcs, the repair tool's and the flamethrower's continuous effects.

void weapon_class_steps_pass(float frame_time);
