#pragma once
// Connects the render asset libraries to the shell: the stream types of meshes and materials
// right after the streaming start-up, the rig preload and the decal set-up as the "rigs" and
// "decals" steps, the demo mesh container, and their release before the render world's shut-down.

// Call from render_wiring_register. False with a reason.
bool asset_wiring_register();
