#pragma once
// HUD messages of the game world: the building-destroyed message and plain messages.

// MINIMAL: the HUD is not built; messages are counted and the last text kept.
void hud_building_destroyed_message(const char* building_name, int importance);
void hud_message_show(const char* text);
int hud_messages_shown();
const char* hud_message_last();
void hud_messages_clear();
