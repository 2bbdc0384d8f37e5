/*
 * Creates the reaction and investigation actions by class name and destroys them together. A table
 * pairs each name with two functions built for its class, and both work on that class's one static
 * slot, so construction and release meet at the same object. A pointer handed out stays valid
 * until the release.
 */
#include "ai/reactions/reaction_rows.h"

#include <cstring>
#include <optional>

#include "ai/reactions/investigation.h"
#include "ai/reactions/reactions.h"

namespace {

// Each T gets its own static optional, empty until first use. The object lives inside it, so its
// address does not change while it exists.
template <typename T>
std::optional<T>& slot() {
  static std::optional<T> s;
  return s;
}

template <typename T>
ai_action* make() {
  std::optional<T>& s = slot<T>();
  // A second request finds the slot filled and returns the same object with its state kept.
  if (!s) s.emplace();
  return &*s;
}

template <typename T>
void drop() {
  slot<T>().reset();
}

struct reaction_row {
  const char* class_name;
  ai_action* (*make)();
  void (*drop)();
};

// The template argument and the name must belong together, as nothing compares them.
template <typename T>
constexpr reaction_row row(const char* class_name) {
  return {class_name, make<T>, drop<T>};
}

const reaction_row ROWS[] = {
    row<catch_breath_action>("catch_breath_action"),
    row<battle_cry_action>("battle_cry_action"),
    row<point_out_enemy_action>("point_out_enemy_action"),
    row<react_to_enemy_action>("react_to_enemy_action"),
    row<react_watch_action>("react_watch_action"),
    row<surprised_by_projectile_action>("surprised_by_projectile_action"),
    row<drove_off_civilian_action>("drove_off_civilian_action"),
    row<react_vehicle_commandeered>("react_vehicle_commandeered"),
    row<react_cower_rule>("react_cower_rule"),
    row<react_bomb_rule>("react_bomb_rule"),
    row<return_taunt_action>("return_taunt_action"),
    row<react_to_taunt_action>("react_to_taunt_action"),
    row<flee_from_taunt_action>("flee_from_taunt_action"),
    row<watch_raid_end_action>("watch_raid_end_action"),
    row<celebrate_raid_end_action>("celebrate_raid_end_action"),
    row<approach_raid_area_action>("approach_raid_area_action"),
    row<react_killed_enemy_action>("react_killed_enemy_action"),
    row<examine_disturbance_action>("examine_disturbance_action"),
    row<find_disturbance_action>("find_disturbance_action"),
    row<look_at_disturbance_action>("look_at_disturbance_action"),
    row<accompany_investigation_action>("accompany_investigation_action"),
    row<go_to_corpse_action>("go_to_corpse_action"),
    row<examine_corpse_action>("examine_corpse_action"),
    row<move_away_from_mine_action>("move_away_from_mine_action"),
    row<examine_mine_action>("examine_mine_action"),
};

const reaction_row* find(const char* class_name) {
  // A null name counts as not found, which keeps strcmp from reading it.
  if (!class_name) return nullptr;
  for (const reaction_row& r : ROWS)
    if (strcmp(r.class_name, class_name) == 0) return &r;
  return nullptr;
}

}  // namespace

ai_action* ai_reaction_row_construct(const char* class_name) {
  const reaction_row* r = find(class_name);
  return r ? r->make() : nullptr;
}

bool ai_reaction_row_owned(const char* class_name) { return find(class_name) != nullptr; }

void ai_reaction_rows_release() {
  // Resetting an empty slot does nothing, so rows never constructed need no test and a second
  // release is harmless.
  for (const reaction_row& r : ROWS) r.drop();
}
