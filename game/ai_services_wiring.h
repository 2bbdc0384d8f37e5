#pragma once
// Fills every services table the folders below declare for the AI and its navigation mesh: one installer for
// all their questions, so that when the AI and its navigation mesh land this is the one place that changes.

bool ai_services_wiring_install();
