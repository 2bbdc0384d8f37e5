#pragma once

// Fills every services table the folders below declare for the user interface (its HUD, map, menus and front end): one
// installer for all their questions, so that when the user interface lands this is the one place that changes.
//
// Installs what the characters and the camera ask of the interface (interface_services): what exists of it today, the
// HUD's messages, prompts, sight and tool tips, the inventory overlay, the map's icons, the control mode, the
// confirmation box, the context action's key name and the removal of every highlight; what the mission scripts ask of
// it (script_ui_services): the HUD's timer element, the objective table, the HUD's notices, the localised texts, the
// map's records, the ground markers and the objective highlights; and what the audio's bracket drawing asks of it
// (audio_ui_services): the bracket list and the in-world bitmaps. The highlights are reset with each new world, the
// in-world bitmaps handed to the HUD's overlay at each frame's hand-off, and the HUD's font and textures loaded at
// start-up.

bool interface_services_wiring_install();

// The interface's steps of the game's start and its worlds: the HUD's font once the renderer is up,
// the objective tables with the other tables, and no objective shown in a new world.
bool interface_startup_wiring_install();
