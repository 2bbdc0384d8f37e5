#pragma once
// Fills every services table the folders below declare for the level objects: one installer for
// all their questions, so that when the level objects land this is the one place that changes.
//
// Installs what the characters ask of the level objects (character_level_object_services): the
// cover and action nodes.

bool level_object_services_wiring_install();
