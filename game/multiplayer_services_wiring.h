#pragma once
// Fills every services table the folders below declare for multiplayer matches (networking, lobby, modes and shell):
// one installer for all their questions, so that when multiplayer matches land this is the one place that changes.

bool multiplayer_services_wiring_install();
