#pragma once
// HUD messages of the game world: the building-destroyed message and plain messages.

#include <cstdint>

// MINIMAL: the HUD subsystem: plain messages and pick-up icons show nothing; a tool tip is kept in
// the tool-tip record (ui/hud_notices.h). The money message's running sum and the interaction
// prompt are kept as the HUD would show them.
void hud_building_destroyed_message(const char* building_name, int importance);
void hud_message_show(const char* text);
// A message for a time (on the secondary list when asked): shown as a plain message.
void hud_message_timed(const char* text, float seconds, bool secondary);
// Forgets the money message and the prompt.
void hud_messages_clear();

// "You picked up $%.2f": a money message while an earlier one is still shown adds its amount to it
// (the message shows the running sum) and starts its time again.
void hud_money_message(float amount, float seconds);
// Money messages started afresh, and the text of the current one.
int hud_money_messages_shown();
const char* hud_money_message_text();
// A pick-up icon with the amount gained and the total (-1 none), `full` for a full reserve.
void hud_pickup_icon(const char* icon, int amount, int total, bool full);
// The interaction prompt: its style (0 none) and the object it names.
void hud_interaction_prompt(int32_t style, uint32_t target);
int32_t hud_interaction_prompt_last(uint32_t* target);
void hud_tool_tip(const char* name);
// Ends the subtitle of the speaker's voice line; the number of ends asked for, and the last speaker.
void hud_message_end(uint32_t speaker);
int hud_message_ends();
uint32_t hud_message_last_ended();
