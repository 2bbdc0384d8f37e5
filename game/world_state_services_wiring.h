#pragma once
// Installs what the characters ask of the world state (character_world_state_services): the
// districts' faction control, the alert level and the ambient props.

// Always true.
bool world_state_services_install();
