#pragma once
// Connects the renderer to the application shell: the renderer stands in for the shell's null
// renderer, its start-up steps take the places of "display options" and "renderer", and the
// render world's shut-down is the "render world" hook.

// Call after the shell's steps are registered. False with a reason.
bool render_wiring_register();

// The part that needs no start-up step, installed at once by render_wiring_register: the audio
// library behind the cloth's flap sound, the HUD's overlay rectangles, and the overlays drawn after
// the scene in their order (the match's, the public-address lines, the HUD, the interface
// overlays). A second call changes nothing. False with a reason.
bool render_wiring_install();
