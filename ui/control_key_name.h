#pragma once
// The HUD's name of the key bound to the context action (`veh_action` in a vehicle seat, else
// `of_action`), refreshed after every control scheme change and profile load.

constexpr int CONTROL_KEY_NAME_SIZE = 32;

// Refreshes the shared text (user 0 only).
void control_context_key_name();
// The shared text ("" before the first refresh) and how often it was refreshed.
const char* control_context_key_name_text();
int control_context_key_name_refreshes();
