#pragma once
// The render model of a general mover. Debris carries one piece, drawn on its own from its
// building's mesh where the mover's body holds it: the mover is placed in its building's frame, so
// the piece is drawn at its place in the building carried by the mover's transform. A placed chunk
// object draws its general object's LOD record of the chunk's mesh at the mover's transform, when
// the chunk gives it one. Transform and opacity reach the drawing instance at the hand-off.

class general_mover;

// The piece's (or general object's) instance as the mover's render model; false when no instance
// is free. A chunk object whose general object has no LOD record gets no model and succeeds.
bool debris_model_build(general_mover* mover);
void debris_model_release(general_mover* mover);
// The mover's transform and opacity into its instance (hidden at alpha 0 and while a fader draws
// the mover).
void debris_model_update(general_mover* mover);
// The fader at detonation: the piece fades out where it was for the time left until the mover's
// removal (at least 0.3 s), following the mover. True when the fader was made (the mover then
// hides its own model); false for a chunk object, which draws no instance.
bool debris_model_fader_start(general_mover* mover);

// Fills the general mover's render-model hooks. Called once at start-up.
void debris_render_model_install();
