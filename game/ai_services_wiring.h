#pragma once
// Installs what the characters and the camera ask of the AI (character_ai_services,
// camera_ai_services): what exists of it today, the planner's records, the awareness that hears
// the stimuli, the idle and busy tests, and the straight-line navigation.

// Always true.
bool ai_services_install();
