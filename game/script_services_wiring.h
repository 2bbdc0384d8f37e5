#pragma once
// Installs what the characters and the camera ask of the mission scripts
// (character_script_services, camera_script_services): what exists of them today, the script
// events.

// Always true.
bool script_services_install();
