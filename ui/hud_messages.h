#pragma once
// HUD messages of the game world: the building-destroyed message and plain messages.

#include <cstdint>

// MINIMAL: the HUD is not built; messages are counted and the last text kept.
void hud_building_destroyed_message(const char* building_name, int importance);
void hud_message_show(const char* text);
int hud_messages_shown();
const char* hud_message_last();
void hud_messages_clear();

// MINIMAL: the HUD is not built; the pick-up messages are recorded as the HUD would show them.
// A message for a time (on the secondary list when asked): shown as a plain message.
void hud_message_timed(const char* text, float seconds, bool secondary);
// "You picked up $%.2f": a money message while an earlier one is still shown adds its amount to it
// (the message shows the running sum) and starts its time again.
void hud_money_message(float amount, float seconds);
// Money messages started afresh, and the text of the current one.
int hud_money_messages_shown();
const char* hud_money_message_text();
// A pick-up icon with the amount gained and the total (-1 none), `full` for a full reserve.
void hud_pickup_icon(const char* icon, int amount, int total, bool full);
int hud_pickup_icons_shown();
const char* hud_pickup_icon_last(int* amount, int* total, bool* full);
// The interaction prompt: its style (0 none) and the object it names; prompts shown so far.
void hud_interaction_prompt(int32_t style, uint32_t target);
int32_t hud_interaction_prompt_last(uint32_t* target);
int hud_interaction_prompts_shown();
void hud_tool_tip(const char* name);
const char* hud_tool_tip_last();
