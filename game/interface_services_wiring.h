#pragma once
// Fills every services table the folders below declare for the user interface (its HUD, map, menus and front end): one
// installer for all their questions, so that when the user interface land this is the one place that changes.

bool interface_services_wiring_install();
