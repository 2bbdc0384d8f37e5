#pragma once
// Installs what the characters ask of the level objects (character_level_object_services): the
// cover and action nodes.

// Always true.
bool level_object_services_install();
