#pragma once
// Installs what the squads ask of the characters, vehicles and the AI (members, their AI records,
// vehicle hit points, road routes) and the AI helper library's answers to the questions the
// characters, weapons, guard nodes and the AI's own passes ask about squads.

bool squad_wiring_install();
// The hook tables alone (tests over a world without the start-up).
void squad_wiring_install_hooks();
