#pragma once
// Installs what the humans' locomotion, their character controller pass and their pose level of
// detail ask of the AI, and fills the human rig's bone level-of-detail table when a world loads.

bool locomotion_wiring_install();
