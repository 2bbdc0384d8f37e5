#pragma once
// Connects the renderer to the application shell: the renderer stands in for the shell's null
// renderer, its start-up steps take the places of "display options" and "renderer", and the
// render world's shut-down is the "render world" hook; the world update steps the prepared cloth
// and poses its owners' bones each frame. The renderer's questions to the world, the physics layer
// and the effects subsystem (its effect table, effect objects, weather and particle system manager)
// are answered through the hook tables it declares, installed here.

// Call after the shell's steps are registered (installs the hook tables too). False with a reason.
bool render_wiring_register();

// What the renderer asks of the characters (the rig records, the animation players' bones for the
// cloth, the cloth owners' flap sounds) and of the audio library and the interface (the cloth's
// flap sound, the HUD's overlay rectangles), and the overlays drawn after the scene in their order
// (the match's, the public-address lines, the HUD, the interface overlays); part of
// render_wiring_register. A second call changes nothing. False with a reason.
bool render_wiring_install();
