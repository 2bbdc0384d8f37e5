#pragma once
// Fills the human rig's bone level-of-detail table at installation and when a world loads (what
// the locomotion and the controller pass ask of the AI comes with the AI services).

bool locomotion_wiring_install();
