#pragma once
// Installs what the characters and the camera ask of the activities (character_activity_services,
// camera_activity_services): what a running activity counts, allows or excuses, and its
// suspension under the satellite view.

// Always true.
bool activity_services_install();
