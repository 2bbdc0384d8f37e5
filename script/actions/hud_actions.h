#pragma once
// The HUD message actions: centre and secondary messages by string id, tool tips, the
// building-destroyed stamp, the fixed notices of a new target and of a fuel cell found, the
// handbook, the HUD's hide count, the player's input lock, full-screen videos and a console line.
// What they show goes through script_ui_services; a console line runs only a command registered
// as safe for scripts (CONSOLE_SCRIPT_SAFE).

// Registers them on the action list; false with a reason.
bool script_register_hud_actions();
