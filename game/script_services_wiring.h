#pragma once
// Fills every services table the folders below declare for the mission scripts: one installer for
// all their questions, so that when the mission scripts land this is the one place that changes.

bool script_services_wiring_install();
