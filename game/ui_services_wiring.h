#pragma once
// Installs what the characters and the camera ask of the interface (character_ui_services,
// camera_ui_services): what exists of it today, the HUD's messages, prompts, sight and tool tips,
// the inventory overlay, the map's icons, the control mode, the confirmation box and the context
// action's key name.

// Always true.
bool ui_services_install();
