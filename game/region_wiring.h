#pragma once
// Installs what trigger regions, safehouses and upgrade nodes ask of the characters, the AI, the
// explosion queue and the interface, and their world-load and start-up steps.

void region_wiring_install_hooks();
bool region_wiring_install();
