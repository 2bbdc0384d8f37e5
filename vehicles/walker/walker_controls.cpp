#include "vehicles/walker/walker_controls.h"

#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_legs.h"

// MINIMAL: the walker's controls are not built: nobody changes its resting pose, which stays the
// crouch it streams in with.
void walker_reset_controls(walker*, int, int) {}

// MINIMAL: the locomotion step is not built: the foot body keeps the motion the physics world
// gives it (it rests where it stands); only the body height follows the feet.
void walker_locomotion_step(walker* w, float dt) { walker_body_height_step(w, dt); }

// MINIMAL: the ground probe is not built: the walker knows no ground object.
void walker_ground_probe(walker*) {}
