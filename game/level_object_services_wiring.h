#pragma once
// Fills every services table the folders below declare for the level objects: one installer for
// all their questions, so that when the level objects land this is the one place that changes.

bool level_object_services_wiring_install();
