#pragma once
// Small signs of life: greeting another NPC or the player, muttering near the player, ambient
// lines, yelling at a vehicle that rushes past, gawking and dropping a carried prop. Five global
// timers (one per kind of chatter) keep the crowd from talking at once and three lists of recent
// speakers keep one NPC from speaking again and again.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

class npc;
class object;

constexpr int VOICE_LINE_ALLY_VEHICLE_DODGE = 24;   // "amb_ally_veh_dodge"
constexpr int VOICE_LINE_ENEMY_VEHICLE_DODGE = 25;  // "amb_enemy_veh_dodge"
constexpr int VOICE_LINE_MUTTER_LOW = 43;           // "amb_talkself_morale_low", then med and high
constexpr int VOICE_LINE_GREET_LOW = 46;            // "amb_pc_greet_morale_low", then med and high
constexpr int VOICE_LINE_GREET_LOW_FAMOUS = 49;     // "amb_pc_greet_morale_low_famous", then med and high
constexpr int VOICE_LINE_KORID_THREATEN = 54;       // "amb_krd_threaten"
constexpr int VOICE_GROUP_AMBIENT = 2;
constexpr int CHATTER_SPEAKERS = 8;
constexpr int32_t CHATTER_GREET_MS = 8000;
constexpr int32_t CHATTER_ANSWER_MS = 1500;

// The five timers and the three speaker lists.
enum chatter_timer : int {
  CHATTER_GREET_NPC = 0,
  CHATTER_GREET_PLAYER,
  CHATTER_MUTTER,
  CHATTER_AMBIENT_LINE,
  CHATTER_YELL,
  CHATTER_TIMERS
};
enum chatter_list : int { SPEAKERS_GREET_NPC = 0, SPEAKERS_GREET_PLAYER, SPEAKERS_MUTTER, SPEAKER_LISTS };

// Unsets the timers and empties the speaker lists (a level start: NPCs that reuse the handles of
// earlier speakers are not silenced).
void ambient_chatter_reset();
timestamp& ambient_chatter_timer(int which);
// Writes the speaker into a random slot of the list.
void ambient_speaker_add(int list, object_handle handle);
// The NPC's handle is in one of the lists (entries naming no living NPC are dropped first).
bool recent_speaker(const npc* n);

// No escorted group's member stands within 20 m of the player (true without a player).
bool ambient_chatter_allowed();
// The NPC says a line now (a line is set and its end not yet stamped).
bool ambient_speaking(const npc* n);
// The first vehicle rushing past the NPC with a friendly driver, or null.
object* find_rushing_vehicle(npc* n);
// The nearest friendly ambient pedestrian within 10 m facing the NPC while the NPC faces it.
npc* find_greet_partner(npc* n);
// Ends the NPC's line `line` (the line index the human plays) when it is still the current one at
// priority 4 or lower: the subtitle ends, the sound stops and the voice state is cleared.
void voice_line_cut(npc* n, int line);
// The line index of a voice line id (0..128), -1 when the audio tables lack it.
int ambient_line_index(int id);
// The morale line of a greeting or a mutter: base id + the district's morale level (-1 none).
int ambient_morale_line(npc* n, int base_id);

// ---- the actions ----
class greet_npc_action : public civilian_row_action {
 public:
  greet_npc_action() : civilian_row_action("greet_npc_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class greet_player_action : public civilian_row_action {
 public:
  greet_player_action() : civilian_row_action("greet_player_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class mutter_player_action : public civilian_row_action {
 public:
  mutter_player_action() : civilian_row_action("mutter_player_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class say_ambient_line_action : public civilian_row_action {
 public:
  say_ambient_line_action() : civilian_row_action("say_ambient_line_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class yell_at_vehicle_action : public civilian_row_action {
 public:
  yell_at_vehicle_action() : civilian_row_action("yell_at_vehicle_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class gawk_action : public civilian_row_action {
 public:
  gawk_action() : civilian_row_action("gawk_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class gawk_vehicle_action : public civilian_row_action {
 public:
  gawk_vehicle_action() : civilian_row_action("gawk_vehicle_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class drop_ambient_prop_action : public civilian_row_action {
 public:
  drop_ambient_prop_action() : civilian_row_action("drop_ambient_prop_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
