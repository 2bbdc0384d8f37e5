#pragma once
// Connects the renderer to the application shell: the renderer stands in for the shell's null
// renderer, its start-up steps take the places of "display options" and "renderer", and the
// render world's shut-down is the "render world" hook; the world update steps the prepared cloth
// and poses its owners' bones each frame. The renderer's questions to the world and
// the physics layer are answered through the hook tables it declares, installed here.

// The renderer's hook tables: the time of day's world queries and the static meshes' collision.
bool render_wiring_install();
// Call after the shell's steps are registered (installs the hook tables too). False with a reason.
bool render_wiring_register();

// What the renderer asks of the characters (the rig records, the animation players' bones for the
// cloth, the cloth owners' flap sounds); part of render_wiring_register. False with a reason.
bool render_wiring_install();
