#pragma once
// Connects the renderer to the application shell: the renderer stands in for the shell's null
// renderer, its start-up steps take the places of "display options" and "renderer", and the
// render world's shut-down is the "render world" hook; the effects subsystem's effect table,
// effect objects, weather and particle system manager go behind the renderer's effect hooks.

// Call after the shell's steps are registered. False with a reason.
bool render_wiring_register();
