#pragma once
// Installs what non-player characters make of what they hear and see: the reactions to the
// characters' stimuli, to damage, to a touch, to explosions and to rounds flying past, the AI's
// checks that other subsystems ask (a building in reach, forgetting a character, ignoring the
// player, objects round a point), and the reset of the alert shouts and notes at a world load.

bool alerts_wiring_install();
