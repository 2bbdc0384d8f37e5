#pragma once
// Civilians who take up arms beside the player: during a fight, civilians near him switch to the
// allied fighters' team and turn on the nearest attacker, as many as the district's morale allows,
// and a HUD message says how many joined; a VIZ soldier who kills a civilian may turn the
// civilians around him; the AI's reactions may give single civilians their chance. When the fight
// is over the joined fighters are let go. A mission's draft mode keeps converting without a word
// and lets go of fighters who wander off. Nothing runs in a multiplayer match.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;

constexpr int KORRID_JOINED_MAX = 32;
constexpr float KORRID_CONVERSION_DIST_DEFAULT = 60.0f;
constexpr float KORRID_ATTACKER_RANGE = 50.0f;  // strictly nearer to the player
constexpr int32_t KORRID_CALM_MS = 1000;
constexpr int KORRID_KILL_CANDIDATES_MAX = 20;
constexpr float KORRID_NEAR_CONVERT_RANGE = 15.0f;  // horizontally, inclusive
constexpr float KORRID_NEAR_CONVERT_BONUS = 0.25f;
constexpr int KORRID_SQUAD_SPREAD_MIN = 3;
constexpr int KORRID_SQUAD_SPREAD_MAX = 10;
constexpr int32_t KORRID_JOINED_TIP_DELAY_MS = 2000;
constexpr int KORRID_MESSAGE_CAPACITY = 256;
// The chance the death handling passes, and its radius.
constexpr float KORRID_KILL_CONVERSION_RADIUS = 30.0f;
constexpr float KORRID_KILL_CONVERSION_CHANCE = 0.5f;

struct korrid_assist_state {
  object_handle joined[KORRID_JOINED_MAX] = {};
  int joined_count = 0;
  bool in_fight = false;
  bool assist_suppressed = false;  // an activity holds the assist back until the fight ends
  timestamp calm_timer;            // armed when a fight ends and at world load; unset in a fight
  bool draft_mode = false;
  // When set the AI's reactions convert civilians and the killing hook does not.
  bool conversion_by_reaction = false;
};

// Since the level loaded, for the exit line.
struct korrid_assist_counts {
  int joined = 0;
  int let_go = 0;
  int messages = 0;
  int last_message_count = 0;  // the number the last message named
};

// Registers the tweak "Max_korrid_conversion_dist" (the campaign's registration).
bool korrid_assist_tweaks_register();
float korrid_conversion_distance();
void korrid_conversion_distance_set(float metres);

korrid_assist_state& korrid_assist_state_get();
const korrid_assist_counts& korrid_assist_counts_get();
// World load: the calm timer armed (1000 ms), the joined list emptied, draft mode off, the counts
// cleared.
void korrid_assist_reset();

// How many civilians may fight beside the player at a morale fraction: the table 0, 0, 1, 1, 2,
// 2, 3, 4, 5, 6, 12 by tenths (rounded at the half hundredth); and at the current morale.
int korrid_join_limit(float morale_fraction);
int korrid_join_limit_now();

// Once a frame after the alert update: the fight test, the assist while it lasts, the letting go
// when it ends.
void korrid_assist_update();
// Whether the civilian may join now: room under the morale limit, and a living civilian with an AI
// of its own, not scripted or following a player, on foot or driving, not marked never to convert.
bool korrid_can_join(human* c);
// One civilian's chance to join against `other` (a character the VIZ count as allied). A chance
// of 0 or more is asked once per civilian and needs the district's morale at half its maximum; a
// negative chance forces the join. Refused while a mission or a modal activity runs, above green
// or within the calm time after a fight. True when it joined.
bool korrid_join_try(human* c, human* other, float p);
// A VIZ soldier killed a civilian: the civilians within the radius of the centre may turn on the
// killer (the morale fraction times p, plus a quarter for each convert of this call within 15 m);
// a convert's squad of three or more follows it. Nothing while the reactions convert. The number
// that joined.
int32_t korrid_conversion_on_killing(human* killer, const vector3& centre, float radius, float p);

// The draft mode of the console's and the mission scripts' "mission_draft_mode": set, with the
// mission flow's draft-mode request, only while a mission runs (false otherwise, with the reason);
// cleared at mission end.
bool korrid_draft_mode_start();
void korrid_mission_end();
// An activity holds the assist back for the rest of the fight.
void korrid_assist_suppress();

// The message of `count` joined: the text of "HM_KORRID_ASSIST" for one, else the text of
// "HM_KORRIDS_ASSIST" with the count in its one count marker (no other conversion is read).
int korrid_assist_message(char16_t* out, int capacity, int count);
