/*
 * Turns percentage chances into a character's trait bits, and later switches its hiding traits on
 * and off by timer. Both halves read one shared set of chances, writable through its accessor: a
 * change reaches later trait rolls and the next cycle times, but not traits already rolled. The
 * trait roll only returns its bits, so the caller must store them in the record, where the cycle
 * update edits them in place.
 */
#include "ai/records/npc_personality.h"

#include <algorithm>

#include "ai/records/npc_ai_record.h"
#include "base/random.h"

namespace {

ai_personality_chances g_chances;

}  // namespace

ai_personality_chances& ai_personality_chances_get() { return g_chances; }

bool ai_personality_roll(int32_t chance) { return static_cast<int32_t>(random_uint() % 100) <= chance; }

namespace {

// A draw from 1 to the remaining percentage at most the chance.
bool remaining_roll(int32_t remaining, int32_t chance) {
  // With chances 30 and 35 the second draw runs from 1 to 70 and succeeds up to 35. Once earlier
  // chances use up the 100, it fails without drawing.
  return remaining >= 1 && random_int_range(1, remaining) <= chance;
}

}  // namespace

uint16_t ai_personality_roll_traits(int team) {
  const ai_personality_chances& c = g_chances;
  uint16_t traits = 0;
  if (ai_personality_roll(c.flee_to_defensive_cover)) {
    traits |= AI_TRAIT_FLEES_TO_COVER;
  } else if (remaining_roll(100 - c.flee_to_defensive_cover, c.flee_to_safe_building)) {
    traits |= AI_TRAIT_FLEES_TO_BUILDING;
  } else {
    // With neither hiding trait, the cycle mark decides which one the timer gives first: set for
    // building, clear for cover. Chances of 10 for building and 30 for cover set it about one time
    // in four.
    const int32_t both = c.flee_to_safe_building + c.flee_to_defensive_cover;
    const float share = both > 0 ? static_cast<float>(c.flee_to_safe_building) / static_cast<float>(both) : 0.0f;
    if (random_unit_float() <= share) traits |= AI_TRAIT_CYCLE_FLEE;
  }
  if (team == 3) {
    if (ai_personality_roll(c.vururedo_follow_player)) traits |= AI_TRAIT_FOLLOWS_PLAYER;
  } else if (ai_personality_roll(c.remote_charge_panic)) {
    traits |= AI_TRAIT_CHARGE_PANIC;
  }
  // Any other team, negative ones included, uses row 3, which keeps the index inside the array.
  const int fire_row = team >= 0 && team <= 2 ? team : 3;
  if (ai_personality_roll(c.on_fire_panic[fire_row])) traits |= AI_TRAIT_FIRE_PANIC;
  if (ai_personality_roll(c.heavy_vehicle_always_cower))
    traits |= AI_TRAIT_COWERS_FROM_HEAVY | AI_TRAIT_NEVER_FALLS_BACK;
  else if (ai_personality_roll(c.no_fall_back))
    traits |= AI_TRAIT_NEVER_FALLS_BACK;
  if (ai_personality_roll(c.civilian_stand_up_to_viz))
    traits |= AI_TRAIT_STANDS_UP_TO_ARMY;
  else if (remaining_roll(100 - c.civilian_stand_up_to_viz, c.civilian_freeze_cower))
    traits |= AI_TRAIT_FREEZES_COWERS;
  else if (remaining_roll(100 - c.civilian_stand_up_to_viz - c.civilian_freeze_cower, c.civilian_always_flee_viz))
    traits |= AI_TRAIT_FLEES_ARMY;
  return traits;
}

void ai_cycle_flee_update(npc_ai_info* info, bool sniper_hunter_mission) {
  if (!info) return;
  if (!sniper_hunter_mission) {
    info->cycle_flee_timer = timestamp{};
    return;
  }
  const int32_t flee_ms = static_cast<int32_t>(g_chances.cycle_flee_flee_seconds * 1000.0f);
  const int32_t hide_ms = static_cast<int32_t>(g_chances.cycle_flee_hide_seconds * 1000.0f);
  if (!timestamp_valid(info->cycle_flee_timer)) {
    const int32_t longer = std::max(flee_ms, hide_ms);
    // The first wait changes no trait and varies per character: times of 20 s and 10 s give 10000
    // to 20000 ms.
    timestamp_set_random(info->cycle_flee_timer, longer / 2, longer);
    return;
  }
  if (!timestamp_elapsed(info->cycle_flee_timer)) return;
  uint16_t& t = info->personality;
  if (t & AI_TRAIT_FLEES_TO_COVER) {
    // The mark remembers the trait being dropped, so a character returns to the same kind of
    // hiding after its flight.
    t &= ~(AI_TRAIT_FLEES_TO_COVER | AI_TRAIT_CYCLE_FLEE);
  } else if (t & AI_TRAIT_FLEES_TO_BUILDING) {
    t &= ~AI_TRAIT_FLEES_TO_BUILDING;
    t |= AI_TRAIT_CYCLE_FLEE;
  } else {
    // The mark must be read here before the next line clears it.
    t |= (t & AI_TRAIT_CYCLE_FLEE) ? AI_TRAIT_FLEES_TO_BUILDING : AI_TRAIT_FLEES_TO_COVER;
    t &= ~AI_TRAIT_CYCLE_FLEE;
  }
  // Tested after the switch, so the timer gets the length of the state just entered.
  const bool hiding = (t & (AI_TRAIT_FLEES_TO_COVER | AI_TRAIT_FLEES_TO_BUILDING)) != 0;
  timestamp_set(info->cycle_flee_timer, hiding ? hide_ms : flee_ms);
}
