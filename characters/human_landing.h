#pragma once
// The landing of a jump or a fall, once, when the character controller reports ground: the
// landing action chosen from the fall's speed and the jump (light, normal, hard, a soft one while
// an airborne strike goes on), the camera shake, the fall damage with a ragdoll for a fatal or a
// long fall, the heading the human keeps and the landing effect of the ground underfoot.

class human;

void human_apply_fall_damage(human* h);
// The landing, once, when the character controller reports ground after a jump or fall.
void human_land(human* h);
