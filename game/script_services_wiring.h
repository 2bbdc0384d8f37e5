#pragma once

// Fills every services table the folders below declare for the mission scripts: one installer for
// all their questions, so that when the mission scripts land this is the one place that changes.
//
// Installs what the characters and the camera ask of the mission scripts
// (script_services): what exists of them today, the script
// events.

bool script_services_wiring_install();
