/*
 * Turns the danger facts in a character's awareness into goals such as fleeing, evading, dodging,
 * cowering or falling back to the player. A goal is made of up to three functions: an evaluation
 * that returns its priority or -1 when it is not wanted, a planning check that fills the goal
 * context or refuses, and an adoption step that applies the target and leaves marks such as moods,
 * flags and evade directions. Evaluation and planning look the fact up separately, so a goal that
 * scored can still be refused when the object behind it is gone. The entry flags, above all
 * AI_AW_F_VOICED, and the goal memory carry state from one adoption to later decisions.
 * ai_danger_goals_install must run before these goals can do anything, because it alone connects
 * them to the goal table.
 */
#include "ai/goals/danger_goals.h"

#include <cstring>

#include "ai/ai_confrontations.h"
#include "ai/ai_moods.h"
#include "ai/civilian/danger_reactions.h"
#include "ai/civilian/vehicle_flight.h"
#include "ai/civilian_selection.h"
#include "ai/driving/avoid_rules.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/perception/perception.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/goal_table.h"
#include "base/random.h"
#include "camera/camera_satellite.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/human_voice.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "physics/casts.h"
#include "services/activity_services.h"
#include "vehicles/vehicle.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/inventory_items.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

// The masks test the flags of an awareness entry. AI_FILTER_EMPTY asks for no flag, so a lookup
// with it goes by kind and object type.
const ai_awareness_filter AI_FILTER_EMPTY = {0, 0, 0};
const ai_awareness_filter AI_FILTER_UNSAFE_BUILDING = {0x200000, 0, 0};
// The 0x40 bit is also read by fall_back_projectile, which passes over such projectiles while
// planning. Changing the bit here means changing it there.
const ai_awareness_filter AI_FILTER_ATTACHED_PROJECTILE = {0x40, 0, 0};
const ai_awareness_filter AI_FILTER_CIVILIAN_SAFETY = {0, 0x1008, 0};
const ai_awareness_filter AI_FILTER_SOLDIER_SAFETY = {0x1000, 0, 0};
const ai_awareness_filter AI_FILTER_ENEMY_PRESENCE = {0x8, 0, 0};
// safety_threat copies these three masks field by field into an awareness query, so the driving
// flee test and flee_heavy_vehicle_goal judge a vehicle by the same bits.
const ai_awareness_filter AI_FILTER_VEHICLE_THREAT = {0x420, 0x81000, 0x40};

namespace {

// Serves both as the limit of a 30 degree cone and as the long part of a unit vector turned by 30
// degrees. With a side part of 0.5 the length stays 1, since 0.75 + 0.25 = 1.
constexpr float COS_30 = 0.8660254f;
constexpr float SIN_45 = 0.70710677f;
// These are values of an entry's object_type field within the hazard kind. They are passed to
// first_match and compared with e->object_type, not with the type of a world object.
constexpr uint8_t OBJECT_TYPE_ITEM_HAZARD = 1;
constexpr uint8_t OBJECT_TYPE_MOVER_HAZARD = 2;
constexpr uint8_t OBJECT_TYPE_VEHICLE_HAZARD = 3;
constexpr uint8_t SUBTYPE_WEAPON = 7;
constexpr uint8_t SUBTYPE_PROJECTILE = 8;
constexpr int FRIGHT_MOOD = 7;
// The voice lines by their ids in the line table.
constexpr int LINE_EVADE_VEHICLE_FRIENDLY = 24;
constexpr int LINE_EVADE_VEHICLE_UNFRIENDLY = 25;
constexpr int LINE_FLEE_FROM_ARMY = 58;
constexpr int LINE_FLEE_UNSAFE_BUILDING = 67;
constexpr int LINE_FLEE_FROM_COMBAT = 125;

bool vururedo(const npc* n) { return n->team == TEAM_VURUREDO; }
bool civilian(const npc* n) { return n->team == TEAM_CIVILIAN; }
bool rides(const npc* n) { return n->vehicle_handle != OBJECT_HANDLE_NONE; }
bool uses_vehicle(const npc* n) { return human_uses_vehicle(n, nullptr); }
int world_alert_level() { return character_world_state_services_get().alert_level_get(); }

bool is_projectile(const object* o) { return o && o->type == OBJECT_TYPE_ITEM && o->subtype == SUBTYPE_PROJECTILE; }
bool is_weapon_item(const object* o) { return o && o->type == OBJECT_TYPE_ITEM && o->subtype == SUBTYPE_WEAPON; }

// Gives null both for a character without awareness and for one with no matching entry, so callers
// need a single test.
ai_awareness_entry* first_match(npc* n, int kind, const ai_awareness_filter& f, int object_type) {
  const ai_awareness* a = ai_npc_awareness(n);
  return a ? ai_awareness_find_match(a, kind, f, object_type) : nullptr;
}

// A frightened civilian takes the fright mood.
void take_fright(npc* n) {
  // Characters of other teams are left as they are, which lets the adoption steps call this
  // without asking for the team first.
  if (n && civilian(n)) ai_civilian_set_mood(FRIGHT_MOOD, ai_npc_info(n));
}

void play_line(npc* n, int id) { human_play_voice_line(id, n, nullptr, nullptr, 3, false, false); }

// The id of a line of the line table by its name, -1 when the table has none.
int line_id(const char* name) {
  // The table ends at the first id without a name. Ids start at 0, so 0 is a valid result and
  // callers have to test for id >= 0.
  for (int id = 0; voice_line_name(id); ++id)
    if (std::strcmp(voice_line_name(id), name) == 0) return id;
  return -1;
}

// Tells after ai_apply_goal_target whether the awareness now has a current entry. Without one, the
// adoption that asks stops before it changes mood or goal memory.
bool entry_made_current(npc* n) {
  ai_awareness* a = ai_npc_awareness(n);
  return a && ai_awareness_current_entry(a) != nullptr;
}

void request_flee_flag(npc* n) { ai_npc_flag_set(n, AI_NF_FLEEING, true); }

// The class name is the lookup key into the goal table, so it has to match the table's spelling
// exactly.
void install(const char* class_name, const ai_goal_hooks& hooks) {
  ai_goal_hooks_set(ai_goal_row_find(class_name), hooks);
}

// ---- fixed triggers ----

int on_fire_evaluate(npc* n, const ai_world_state&) { return ai_npc_flag_get(n, AI_NF_ON_FIRE) ? 52000 : -1; }
// No target is set here, since the character's own burning is the reason and there is no object to
// turn to.
bool on_fire_before(ai_goal_context& c, npc*) {
  c.look_state = AI_LOOK_NOTHING;
  c.look_value = 2;
  return true;
}
// missing: the switch of the animation sets' moods (the burning set and the panic mood).
void on_fire_found(npc* n, const ai_goal_context& c) {
  take_fright(n);
  ai_apply_goal_target(n, c);
}

// Both tests are needed: the flag shows how the entry was marked, while the handle may no longer
// lead to a projectile. Entries failing either one are skipped and the search goes on.
ai_awareness_entry* attached_projectile(npc* n) {
  const ai_awareness* a = ai_npc_awareness(n);
  for (ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_PROJECTILE) : nullptr; e;
       e = ai_awareness_next_entry(a, e)) {
    if (ai_awareness_filter_passes(AI_FILTER_ATTACHED_PROJECTILE, e->flags) &&
        is_projectile(object_from_handle(e->handle)))
      return e;
  }
  return nullptr;
}
int attached_evaluate(npc* n, const ai_world_state&) { return attached_projectile(n) ? 51000 : -1; }
bool attached_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = attached_projectile(n);
  // The projectile may have gone since the evaluation, and then the goal is refused. The target
  // becomes its owner, not the projectile, and may be null when the owner no longer exists; the
  // goal still goes ahead.
  const projectile* p = e ? projectile_from_handle(e->handle) : nullptr;
  if (!p) return false;
  c.target = human_from_handle(p->owner);
  c.look_value = 2;
  c.look_state = AI_LOOK_NOTHING;
  return true;
}
void attached_found(npc* n, const ai_goal_context& c) {
  take_fright(n);
  ai_apply_goal_target(n, c);
}

// This is the highest value returned among the goals here, well above burning at 52000 and an
// attached projectile at 51000.
int fetal_evaluate(npc* n, const ai_world_state&) { return ai_npc_flag_get(n, AI_NF_FETAL) ? 110000 : -1; }
// Surrender is never chosen.
int surrender_evaluate(npc*, const ai_world_state&) { return -1; }
// The curfew needs alert level 2 or more; level 1 already lengthens other civilian reactions, in
// restricted_evaluate and safety_threat.
int curfew_evaluate(npc* n, const ai_world_state&) { return n && civilian(n) && world_alert_level() >= 2 ? 5000 : -1; }

// Being in a moving vehicle rules the goal out before any flag is read, even for a character
// already on its way into the safehouse.
int safehouse_evaluate(npc* n, const ai_world_state&) {
  if (!n) return -1;
  if (const object* v = object_from_handle(n->vehicle_handle)) {
    if (vector3_length(character_vehicle_services_get().vehicle_velocity(const_cast<object*>(v))) > 0.1f) return -1;
  }
  // safehouse_found sets this flag at adoption, so the goal keeps its 30000 afterwards even if the
  // player leaves the safehouse or the seeker flags are cleared.
  if (ai_npc_flag_get(n, AI_NF_ENTERING_SAFEHOUSE)) return 30000;
  if (ai_npc_flag_get(n, AI_NF_SAFEHOUSE_SEEKER) && ai_npc_flag_get(n, AI_NF_SAFEHOUSE_ALLOWED) &&
      player_in_safehouse())
    return 30000;
  return -1;
}
// missing: the notice to the player's squad that the character leaves it for the safehouse.
void safehouse_found(npc* n, const ai_goal_context&) { ai_npc_flag_set(n, AI_NF_ENTERING_SAFEHOUSE, true); }

// The building piece of the running raid when the character stands in its demolition area.
object* demolition_area_building(const npc* n) {
  // Null stands for every reason not to leave: no character, a position outside the area, or no
  // building piece. The evaluation and the planning check both rest on that.
  if (!n || !activity_services_get().raid_demolition_area_contains(n->position)) return nullptr;
  return activity_services_get().raid_building_piece();
}
int demolition_evaluate(npc* n, const ai_world_state&) { return demolition_area_building(n) ? 7100 : -1; }
bool demolition_before(ai_goal_context& c, npc* n) {
  c.target = demolition_area_building(n);
  c.awareness_kind = AI_AW_BUILDING;
  c.look_state = AI_LOOK_ALERT;
  return c.target != nullptr;
}
void demolition_found(npc* n, const ai_goal_context& c) { ai_apply_goal_target(n, c); }

// ---- buildings and debris ----

ai_awareness_entry* unsafe_building_fact(npc* n) {
  // Passes over flagged entries whose object is gone or is no mover, so a stale first entry does
  // not hide a usable later one.
  const ai_awareness* a = ai_npc_awareness(n);
  for (ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_BUILDING) : nullptr; e;
       e = ai_awareness_next_entry(a, e)) {
    const object* o = object_from_handle(e->handle);
    if (ai_awareness_filter_passes(AI_FILTER_UNSAFE_BUILDING, e->flags) && o && o->type == OBJECT_TYPE_MOVER) return e;
  }
  return nullptr;
}
int unsafe_building_evaluate(npc* n, const ai_world_state&) {
  if (!n || vururedo(n) || rides(n)) return -1;
  const ai_awareness_entry* e = unsafe_building_fact(n);
  object* building = e ? object_from_handle(e->handle) : nullptr;
  if (!building) return -1;
  // A squad that is after a human keeps its members from breaking off because of a building. A
  // squad target of another type does not hold them back.
  const object* squad_target = ai_squad_target(ai_npc_info(n));
  if (squad_target && squad_target->type == OBJECT_TYPE_HUMAN) return -1;
  // The distance is measured to the building's box, not its centre. A dead building drives
  // characters off from within 15 m (limit 225 squared), one still standing only from within 0.1
  // m, which means practically touching it. A character 10 m from the box therefore flees a dead
  // building and ignores a standing one.
  const float r = building->is_dead() ? 15.0f : 0.1f;
  return object_box_distance_squared(n->position, building) < r * r ? 7000 : -1;
}
// The distance and squad tests of the evaluation are not repeated; only the entry is looked up
// again.
bool unsafe_building_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = unsafe_building_fact(n);
  if (!e) return false;
  c.target = object_from_handle(e->handle);
  c.awareness_kind = AI_AW_BUILDING;
  c.look_state = AI_LOOK_NOTHING;
  c.aim_mode = 2;
  c.look_value = 2;
  return true;
}
// The entry is marked as voiced even when no ally is near and no line was played. An ally who
// arrives later therefore does not trigger the line for the same building.
void unsafe_building_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  ai_awareness_entry* e = ai_goal_context_find_entry(n, c);
  if (!e || (e->flags & AI_AW_F_VOICED)) return;
  if (ai_awareness_head(ai_npc_awareness(n), AI_AW_CLOSEST_ALLY)) play_line(n, LINE_FLEE_UNSAFE_BUILDING);
  e->flags |= AI_AW_F_VOICED;
}

int debris_evaluate(npc* n, const ai_world_state&) {
  // This asks human_uses_vehicle where the unsafe building goal tests the vehicle handle, so the
  // two goals can treat a character near or entering a vehicle differently.
  if (!n || vururedo(n) || uses_vehicle(n)) return -1;
  const ai_awareness_entry* e = first_match(n, AI_AW_HAZARD, AI_FILTER_EMPTY, OBJECT_TYPE_MOVER_HAZARD);
  if (!e) return -1;
  // Standing on the falling piece itself, off the mesh, there is nowhere to flee to.
  if (e->value == 0.0f && !ai_object_on_navmesh_ground(n, AI_GROUND_TOLERANCE, nullptr)) return -1;
  return 6300;
}
bool debris_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = first_match(n, AI_AW_HAZARD, AI_FILTER_EMPTY, OBJECT_TYPE_MOVER_HAZARD);
  if (!e) return false;
  // The entry is named by kind and object type and not by a target. debris_found relies on this
  // pair to find it again through the context.
  c.awareness_kind = e->kind;
  c.awareness_key = e->object_type;
  c.look_state = AI_LOOK_FACT;
  c.look_value = 2;
  return true;
}
void debris_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  // No line is played here; the mark alone keeps other code that honours the flag from voicing
  // this piece.
  if (ai_awareness_entry* e = ai_goal_context_find_entry(n, c)) e->flags |= AI_AW_F_VOICED;
}

// ---- vehicles on the way ----

int heavy_vehicle_evaluate(npc* n, const ai_world_state&) {
  // The flag is tested first, so a character that is not prone to flee costs no awareness search.
  if (!ai_npc_flag_get(n, AI_NF_FLEE_PRONE)) return -1;
  return first_match(n, AI_AW_VEHICLE, AI_FILTER_VEHICLE_THREAT, -1) ? 5920 : -1;
}
bool heavy_vehicle_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = first_match(n, AI_AW_VEHICLE, AI_FILTER_VEHICLE_THREAT, -1);
  if (!e) return false;
  c.awareness_kind = AI_AW_VEHICLE;
  c.target = object_from_handle(e->handle);
  // The evaluation accepts the entry alone, but planning needs the object too and refuses when the
  // handle leads nowhere.
  return c.target != nullptr;
}
void heavy_vehicle_found(npc* n, const ai_goal_context& c) {
  ai_awareness* a = ai_npc_awareness(n);
  // The planning check puts no look or aim mode into the context, so they are given directly here
  // and ai_apply_goal_target is not used.
  if (a && c.target) ai_awareness_set_target(a, c.target->handle, AI_AW_VEHICLE, AI_LOOK_FACT, AI_AIM_AUTOMATIC, -1);
}

bool heavy_armour(object* v) { return v && character_vehicle_services_get().vehicle_armored(v); }

// The tests run from the strongest reason to the weakest: a far advanced confrontation, a fresh
// threat inside a restricted area, then an unfriendly human near by. The first two need no human
// to be known.
int restricted_evaluate(npc* n, const ai_world_state&) {
  if (!n || !civilian(n) || rides(n) || ai_npc_flag_get(n, AI_NF_RESTRICTED_AREA_EXEMPT)) return -1;
  const npc_ai_info* info = ai_npc_info(n);
  if (!info) return -1;
  if (info->goal_memory.confrontation_stage >= 4) return 5800;
  // The scare is the threaten timer a soldier's threat starts (unset: never threatened, as good as
  // run out). While it runs the civilian leaves a restricted area, and otherwise answers the
  // soldier who threatened it when he stands near; once it has run out only a civilian who flees
  // restricted areas by nature still does.
  const timestamp& scare = n->ai_marks.threat_timer;
  const bool scared = timestamp_valid(scare) && !timestamp_elapsed(scare);
  if (scared && ai_in_restricted_area(n, false)) return 5800;
  if (!scared && (!ai_npc_flee_restricted(n) || ai_npc_flag_get(n, AI_NF_FLEE_PRONE))) return -1;
  const ai_awareness_entry* e = ai_awareness_head(&info->awareness, AI_AW_UNFRIENDLY);
  const human* h = e ? human_from_handle(e->handle) : nullptr;
  if (!h) return -1;
  // The reach is 20 m to start the goal and 25 m while it runs, so a civilian at the edge does not
  // switch back and forth. Alert level 1 or more multiplies the squares by 4 and so doubles both:
  // 400 becomes 1600, which is 40 m, and 625 becomes 2500, which is 50 m.
  float r2 = ai_npc_current_goal_is(n, "flee_restricted_area_goal") ? 625.0f : 400.0f;
  if (world_alert_level() >= 1) r2 *= 4.0f;
  return vector3_distance_squared(n->position, h->position) <= r2 ? 5800 : -1;
}

bool courier_of_running_chase(const npc* n) {
  return activity_services_get().courier_chase_active() && activity_services_get().courier_chase_is_courier_vehicle(n);
}

// A character in a vehicle considers its own vehicle and nothing else; it leaves it when it is
// armoured, unless the character is the courier of a running chase. On foot, the first armoured
// vehicle in the awareness list decides: if it is more than 12 m away (144 squared) the answer is
// null, and later entries are not examined.
object* vehicle_to_flee(npc* n) {
  if (object* own = object_from_handle(n->vehicle_handle)) {
    if (courier_of_running_chase(n) || !heavy_armour(own)) return nullptr;
    return own;
  }
  const ai_awareness* a = ai_npc_awareness(n);
  for (ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_VEHICLE) : nullptr; e;
       e = ai_awareness_next_entry(a, e)) {
    object* v = object_from_handle(e->handle);
    if (!heavy_armour(v)) continue;
    return vector3_distance_squared(n->position, v->position) <= 144.0f ? v : nullptr;
  }
  return nullptr;
}
int from_vehicle_evaluate(npc* n, const ai_world_state&) { return n && vehicle_to_flee(n) ? 6500 : -1; }
bool from_vehicle_before(ai_goal_context& c, npc* n) {
  object* v = vehicle_to_flee(n);
  if (!v) return false;
  c.awareness_kind = AI_AW_VEHICLE;
  c.target = v;
  // The key is the world object's type, not one of the hazard numbers, because the entry belongs
  // to the vehicle kind.
  c.awareness_key = v->type;
  c.look_state = -1;
  c.aim_mode = -1;
  return true;
}
void from_vehicle_found(npc* n, const ai_goal_context& c) {
  // The flee flag is set whether or not the target could be applied, unlike in flee_enemies_found,
  // which first checks for a current entry.
  take_fright(n);
  request_flee_flag(n);
  ai_apply_goal_target(n, c);
  // MINIMAL: the audio subsystem: the personas' voice actions; the flee-from-vehicle action says
  // nothing.
}

// ---- projectiles and thrown weapons ----

ai_awareness_entry* item_hazard(npc* n) {
  // Gives the first item hazard only. If that is a thrown weapon, evade_projectile_goal finds
  // nothing, even with a projectile further down the list, and the same holds the other way round.
  return first_match(n, AI_AW_HAZARD, AI_FILTER_EMPTY, OBJECT_TYPE_ITEM_HAZARD);
}

bool in_cover(const npc* n) { return n->movement_state == HUMAN_ACTION_STATE_COVER; }

int evade_projectile_evaluate(npc* n, const ai_world_state&) {
  const npc_ai_info* info = ai_npc_info(n);
  if (!info || vururedo(n) || ai_npc_turret_locked(n)) return -1;
  int priority = -1;
  // The dodge goals return 6800, which lies between the two values here, so the level decides on
  // which side of a dodge this goal ranks. Level 1 gives 6700 and level 2 gives 6900, except that
  // a character in cover falls to 6700 about half the time. The draw is made anew at each
  // evaluation, and before the hazard is looked up, so the result can change from one call to the
  // next.
  switch (info->evade_level) {
    case 1: priority = 6700; break;
    case 2: priority = in_cover(n) && random_percent(50) ? 6700 : 6900; break;
    default: return -1;
  }
  if (rides(n)) return -1;
  const ai_awareness_entry* e = item_hazard(n);
  return e && is_projectile(object_from_handle(e->handle)) ? priority : -1;
}

// Shared by both evade goals; the predicate tells a projectile from a thrown weapon. The predicate
// must see a live object, so the null test comes first.
bool evade_before(ai_goal_context& c, npc* n, bool (*wanted)(const object*)) {
  const ai_awareness_entry* e = item_hazard(n);
  object* threat = e ? object_from_handle(e->handle) : nullptr;
  if (!threat || !wanted(threat)) return false;
  c.awareness_kind = e->kind;
  c.target = threat;
  c.look_state = AI_LOOK_NOTHING;
  // The search returns true when no direction was clear. The goal is still accepted then, with the
  // best guess in evade_direction and the flag to warn whoever carries it out.
  if (ai_evade_direction_search(n, threat, &c.evade_direction)) c.flags |= AI_CONTEXT_NO_CLEAR_DIRECTION;
  return true;
}
bool evade_projectile_before(ai_goal_context& c, npc* n) { return evade_before(c, n, is_projectile); }
bool evade_thrown_before(ai_goal_context& c, npc* n) { return evade_before(c, n, is_weapon_item); }

void evade_projectile_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  ai_awareness* a = ai_npc_awareness(n);
  ai_awareness_entry* e = a ? ai_awareness_current_entry(a) : nullptr;
  // Works on the entry that became current, not on the one seen in planning. If applying the
  // target made something else current, neither mood nor direction nor voice changes.
  if (!e || !is_projectile(object_from_handle(e->handle))) return;
  take_fright(n);
  // The direction is copied from the planning context into the goal memory, so that it outlives
  // the context.
  ai_npc_info(n)->goal_memory.evade_direction = c.evade_direction;
  if (e->flags & AI_AW_F_VOICED) return;
  if (ai_awareness_head(a, AI_AW_CLOSEST_ALLY)) {
    const bool thrown = projectile_is_thrown_explosive(object_from_handle(e->handle));
    // These lines are found by name, so a table without the name gives -1 and the character stays
    // silent. The entry is marked as voiced in any case.
    const int id = line_id(thrown ? "com_wep_grenade_react_to_ally" : "com_wep_projectile_spot");
    if (id >= 0) play_line(n, id);
  }
  e->flags |= AI_AW_F_VOICED;
}

int evade_thrown_evaluate(npc* n, const ai_world_state&) {
  if (!n || vururedo(n) || rides(n)) return -1;
  const ai_awareness_entry* e = item_hazard(n);
  if (!e || !is_weapon_item(object_from_handle(e->handle))) return -1;
  // Draws from 0 to 50 give 6700 and from 51 to 99 give 6900, one below and one above the 6800 of
  // the dodge goals. The evade level plays no part here.
  return static_cast<int>(random_uint() % 100) <= 50 ? 6700 : 6900;
}
void evade_thrown_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  // The direction is kept only when a current entry exists, so the goal memory is not overwritten
  // by an adoption that found no target.
  if (!entry_made_current(n)) return;
  take_fright(n);
  ai_npc_info(n)->goal_memory.evade_direction = c.evade_direction;
}

// The local player aims at the character: he carries his aiming flag, targets... is its target,
// within 15 m, and his forward direction lies within 30 degrees of the way to it.
bool player_aims_at(npc* n) {
  player* p = local_player_get();
  if (!p || !(p->locomotion_flags & LOCO_AIMING) || human_get_target(n) != p) return false;
  if (vector3_distance_squared(n->position, p->position) >= 225.0f) return false;
  vector3 forward;
  human_get_look_direction(p, &forward);
  // Both directions are flattened to the ground plane, so aiming high or low makes no difference.
  // A character 20 degrees off the player's forward direction gives about 0.94 and counts as aimed
  // at; one 45 degrees off gives about 0.71 and does not.
  const vector3 to_npc = vector3_normalized_xz(n->position - p->position);
  return vector3_dot(vector3_normalized_xz(forward), to_npc) > COS_30;
}

// The item hazard when it is a projectile fired by a human unfriendly to the character.
projectile* hostile_projectile(npc* n, human** shooter) {
  const ai_awareness* a = ai_npc_awareness(n);
  for (ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_HAZARD) : nullptr; e; e = ai_awareness_next_entry(a, e)) {
    if (e->object_type != OBJECT_TYPE_ITEM_HAZARD) continue;
    projectile* p = projectile_from_handle(e->handle);
    human* owner = p ? human_from_handle(p->owner) : nullptr;
    // Unlike item_hazard this keeps looking past projectiles without an owner or with a friendlier
    // one, so a squad mate's shot does not hide an enemy's.
    if (owner && human_get_attitude(n, owner) <= 1) {
      if (shooter) *shooter = owner;
      return p;
    }
  }
  return nullptr;
}

int dodge_projectile_evaluate(npc* n, const ai_world_state&) {
  const npc_ai_info* info = ai_npc_info(n);
  if (!info) return -1;
  // Being aimed at is tested before the evade level and the vehicle, so it counts even for a
  // character with level 0 or one riding.
  if (player_aims_at(n)) return 6800;
  if (info->evade_level == 0 || rides(n)) return -1;
  return hostile_projectile(n, nullptr) ? 6800 : -1;
}
bool dodge_projectile_before(ai_goal_context& c, npc* n) {
  c.awareness_kind = -1;
  c.look_state = AI_LOOK_NOTHING;
  // The same order as in the evaluation: the aiming player comes before a projectile in flight.
  // His position then serves as the point to dodge.
  if (player_aims_at(n)) {
    c.target = local_player_get();
    c.destination = c.target->position;
    return true;
  }
  human* shooter = nullptr;
  projectile* p = hostile_projectile(n, &shooter);
  if (!p) return false;
  ai_threat_estimate e;
  // A prediction counts only when the estimate succeeded and its time is not negative. Otherwise
  // the projectile's present position stands in for the predicted point.
  const bool predicted = threat_estimate(p, n, &e) && e.time >= 0.0f;
  c.target = shooter;
  c.destination = predicted ? e.point : p->position;
  // The context's vehicle field carries the projectile here, beside the shooter in target. Code
  // that reads the field for this goal must not take it for a vehicle.
  c.vehicle = p;
  return true;
}
void dodge_found(npc* n, const ai_goal_context&) { take_fright(n); }

// A non-inventory weapon thrown by a human unfriendly to the character that may fire again within
// 3000 ms.
weapon* hostile_thrown_weapon(npc* n, human** thrower) {
  const ai_awareness* a = ai_npc_awareness(n);
  for (ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_HAZARD) : nullptr; e; e = ai_awareness_next_entry(a, e)) {
    if (e->object_type != OBJECT_TYPE_ITEM_HAZARD) continue;
    weapon* w = weapon_from_handle(e->handle);
    // A weapon that fails one of these tests is skipped and the search continues. The winfo test
    // has to precede the flag test, which reads through it.
    if (!w || !w->winfo || !(w->winfo->flags & WEAPON_NON_INVENTORY) || ai_weapon_refire_time_left(w) > 3000) continue;
    human* owner = human_from_handle(w->owner);
    if (owner && human_get_attitude(n, owner) <= 1) {
      if (thrower) *thrower = owner;
      return w;
    }
  }
  return nullptr;
}
int dodge_thrown_evaluate(npc* n, const ai_world_state&) {
  // Neither the evade level nor the team is asked, so characters that ignore projectiles by level
  // can still dodge a thrown weapon.
  if (!n || rides(n)) return -1;
  return hostile_thrown_weapon(n, nullptr) ? 6800 : -1;
}
bool dodge_thrown_before(ai_goal_context& c, npc* n) {
  human* thrower = nullptr;
  weapon* w = hostile_thrown_weapon(n, &thrower);
  if (!w) return false;
  ai_threat_estimate e;
  const bool predicted = threat_estimate(w, n, &e) && e.time >= 0.0f;
  // With no awareness kind set, the context describes the danger by target and destination alone,
  // and dodge_found applies no goal target.
  c.awareness_kind = -1;
  c.target = thrower;
  c.look_state = AI_LOOK_NOTHING;
  c.destination = predicted ? e.point : w->position;
  return true;
}

// ---- vehicles, cowering ----

ai_awareness_entry* vehicle_hazard(npc* n) {
  ai_awareness_entry* e = first_match(n, AI_AW_HAZARD, AI_FILTER_EMPTY, OBJECT_TYPE_VEHICLE_HAZARD);
  // Only the first vehicle hazard is tried; when its vehicle no longer exists the result is null,
  // even if another hazard follows.
  return e && vehicle_from_handle(e->handle) ? e : nullptr;
}
int evade_vehicle_evaluate(npc* n, const ai_world_state&) {
  // A turret operator stays at the turret, and a character using a vehicle is left to the driving
  // code's own avoidance.
  if (!n || human_get_operated_turret(n) || uses_vehicle(n)) return -1;
  return vehicle_hazard(n) ? 5700 : -1;
}
bool evade_vehicle_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = vehicle_hazard(n);
  if (!e) return false;
  c.target = object_from_handle(e->handle);
  c.awareness_kind = e->kind;
  c.look_state = AI_LOOK_OBJECT;
  if (ai_evade_direction_search(n, c.target, &c.evade_direction)) c.flags |= AI_CONTEXT_NO_CLEAR_DIRECTION;
  return true;
}
human* vehicle_driver(object* v) {
  const vehicle* car = vehicle_from_object(v);
  // A valid leaving time means the driver is out, even while driver_handle still names him, so an
  // abandoned car rolling on is blamed on nobody.
  if (!car || timestamp_valid(car->driver_left_time)) return nullptr;
  return human_from_handle(car->driver_handle);
}
void evade_vehicle_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  ai_awareness_entry* e = ai_goal_context_find_entry(n, c);
  human* driver = vehicle_driver(c.target);
  if (e && !(e->flags & AI_AW_F_VOICED)) {
    // The voiced mark guards the sighting as well as the line, so a driver of attitude 0 is
    // reported at the first evasion of this entry. The line is played without asking for an ally
    // near by, unlike those for buildings and projectiles.
    if (driver && human_get_attitude(n, driver) == 0) ai_see_enemy_default(ai_npc_awareness(n), driver, true);
    const int team = character_vehicle_services_get().vehicle_object_team(c.target);
    play_line(n, team >= 0 && team_get_attitude(n->team, team) <= 1 ? LINE_EVADE_VEHICLE_UNFRIENDLY
                                                                    : LINE_EVADE_VEHICLE_FRIENDLY);
    e->flags |= AI_AW_F_VOICED;
  }
  npc_ai_info* info = ai_npc_info(n);
  if (!info) return;
  info->goal_memory.evade_direction = c.evade_direction;
  // A handle is stored, not a pointer, so the memory stays usable after the vehicle is destroyed.
  info->goal_memory.evaded_vehicle = c.target ? c.target->handle : OBJECT_HANDLE_NONE;
  // This stands outside the voiced test, so a soldier of this team reports an unfriendly driver at
  // every adoption, and already from attitude 1 downwards.
  if (n->team == TEAM_VIZ && driver && human_get_attitude(n, driver) <= 1)
    ai_see_enemy_default(ai_npc_awareness(n), driver, true);
}

ai_awareness_entry* cower_hazard(npc* n) {
  // Only the head of the hazard list is considered, and only when its value is at most 10.
  ai_awareness_entry* e = ai_awareness_head(ai_npc_awareness(n), AI_AW_HAZARD);
  return e && e->value <= 10.0f && object_from_handle(e->handle) ? e : nullptr;
}
int cower_evaluate(npc* n, const ai_world_state&) {
  const npc_ai_info* info = ai_npc_info(n);
  if (!info || vururedo(n) || ai_npc_flag_get(n, AI_NF_SAFEHOUSE_SEEKER) || rides(n)) return -1;
  const ai_awareness_entry* e = cower_hazard(n);
  if (!e) return -1;
  object* threat = object_from_handle(e->handle);
  // A radius of -1 marks a hazard that is neither projectile nor vehicle. It skips the path test
  // below and makes the character cower simply because it is near.
  float radius = -1.0f;
  if (const projectile* p = projectile_from_object(threat)) {
    const human* shooter = human_from_handle(p->owner);
    object* leader = ai_get_squad_leader_or_player(info, true);
    // The shooter must be tested for null too, because a missing leader and a missing shooter
    // would otherwise compare equal.
    if (shooter && leader == shooter) return -1;
    if (!weapon_info_can_damage_structures(p->winfo) || info->evade_level == 0) return -1;
    // The blast's crumble radius is used as the danger width. A weapon without an explosion gives
    // 0, so the projectile has to pass within 0.5 m.
    radius = p->winfo && p->winfo->explosion ? p->winfo->explosion->crumble_radius : 0.0f;
  } else if (threat->type == OBJECT_TYPE_VEHICLE) {
    const human* driver = vehicle_driver(threat);
    if (driver && object_is_local_player(driver) && human_get_attitude(n, driver) >= 3) return -1;
    vector3 lo, hi;
    threat->get_local_bbox(&lo, &hi);
    // Half the width of the vehicle's own box, so that the path test below asks whether its side
    // would reach the character.
    radius = (hi.x - lo.x) * 0.5f;
  }
  if (radius >= 0.0f) {
    const bool heavy_exempt = vehicle_is_heavy(threat) && ai_npc_cowers_from_heavy_vehicle(n);
    ai_threat_estimate est;
    threat_estimate(threat, n, &est);
    // The threat must be moving and pass within its radius plus 0.5 m. A vehicle 2 m wide has
    // radius 1: passing at 1.4 m it makes the character cower, at 1.6 m it does not. A heavy
    // vehicle skips the test for characters that cower from such vehicles, so it scares them even
    // when parked.
    if (!heavy_exempt && (!est.moving || est.miss < 0.0f || est.miss > radius + 0.5f)) return -1;
  }
  return 4000;
}
bool cower_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = cower_hazard(n);
  if (!e) return false;
  c.target = object_from_handle(e->handle);
  c.awareness_kind = AI_AW_HAZARD;
  c.awareness_key = e->object_type;
  c.look_state = AI_LOOK_NOTHING;
  c.aim_mode = 2;
  return true;
}
// missing: the stop of the cower animations (1002 and 1003); the animation player is not asked.
void cower_found(npc* n, const ai_goal_context& c) { ai_apply_goal_target(n, c); }

// ---- flight from enemies and to safety ----

// How far a character wants to keep from a human it fears: farther from an armed one.
constexpr float FLEE_DISTANCE_ARMED = 20.0f;
constexpr float FLEE_DISTANCE_UNARMED = 10.0f;
// Measured against the other human's weapon, not the character's own.
float flee_distance(const human* h) { return human_get_weapon(h) ? FLEE_DISTANCE_ARMED : FLEE_DISTANCE_UNARMED; }

ai_awareness_entry* query_first(npc* n, const ai_awareness_query* q, int count) {
  return ai_awareness_query_first(ai_npc_awareness(n), q, count, OBJECT_HANDLE_NONE);
}

// Three kinds of character are judged differently. A civilian fears the first enemy location it
// knows. A VIP looks for contacts and then for signs of an attack. The rest flee only when alone,
// on foot and outnumbered by vururedos.
ai_awareness_entry* flee_enemies_threat(npc* n) {
  const npc_ai_info* info = ai_npc_info(n);
  if (!info || vururedo(n) || npc_in_player_ally_squad(n->handle)) return nullptr;
  const ai_awareness* a = &info->awareness;
  if (civilian(n)) return ai_awareness_head(a, AI_AW_ENEMY_LOCATION);
  if (ai_npc_flag_get(n, AI_NF_VIP)) {
    // The two queries about the player are left out without one (a none handle matches anybody).
    const object_handle p = local_player_handle();
    const ai_awareness_query contact[] = {{AI_AW_FIRST_CONTACT, p, -1, 0, 0, 0},
                                          {AI_AW_ENEMY_EXISTS, p, 20000, 0x8, 0, 0},
                                          {AI_AW_ENEMY_EXISTS, OBJECT_HANDLE_NONE, 20000, 0x8, 0, 0}};
    // Skipping two leaves just the last query, the one for any enemy. With a player present all
    // three are used.
    const int skip = p == OBJECT_HANDLE_NONE ? 2 : 0;
    if (ai_awareness_entry* e = query_first(n, contact + skip, 3 - skip)) return e;
    const ai_awareness_query signs[] = {{AI_AW_EXPLOSION, OBJECT_HANDLE_NONE, -1, 0x1000, 0, 0},
                                        {AI_AW_DAMAGE_TAKEN, OBJECT_HANDLE_NONE, -1, 0, 0, 0},
                                        {AI_AW_BULLET_IMPACT, OBJECT_HANDLE_NONE, -1, 0x1000, 0, 0},
                                        {AI_AW_SHOT_AT, OBJECT_HANDLE_NONE, -1, 0, 0, 0}};
    const ai_awareness_entry* sign = query_first(n, signs, 4);
    // A sign of an attack names who caused it, and that one must also be known as an existing
    // enemy. When the sign found leads to no such entry, the VIP does not flee.
    return sign ? ai_awareness_find_entry(a, sign->handle, AI_AW_ENEMY_EXISTS) : nullptr;
  }
  if (ai_awareness_head(a, AI_AW_CLOSEST_ALLY) || rides(n)) return nullptr;
  int vururedos = 0;
  ai_awareness_entry* first = nullptr;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_LOCATION); e; e = ai_awareness_next_entry(a, e)) {
    const human* h = human_from_handle(e->handle);
    if (!h || h->team != TEAM_VURUREDO) continue;
    if (!first) first = e;
    ++vururedos;
  }
  // At least three are needed: two vururedos give null, three give the first one in the list.
  return vururedos > 2 ? first : nullptr;
}
int flee_enemies_evaluate(npc* n, const ai_world_state&) {
  const ai_awareness_entry* e = n ? flee_enemies_threat(n) : nullptr;
  human* h = e ? human_from_handle(e->handle) : nullptr;
  if (!h) return -1;
  if (ai_npc_flag_get(n, AI_NF_VIP)) return 5930;
  // Something this same human did within the last 5000 makes the character flee at any distance.
  // What others did does not count against him.
  const ai_awareness_query recent[] = {{AI_AW_EXPLOSION, h->handle, 5000, 0, 0, 0},
                                       {AI_AW_DAMAGE_TAKEN, h->handle, 5000, 0, 0, 0},
                                       {AI_AW_BULLET_IMPACT, h->handle, 5000, 0, 0, 0},
                                       {AI_AW_COMBAT_SOUND, h->handle, 5000, 0, 0, 0}};
  if (query_first(n, recent, 4)) return 5930;
  const float flee = flee_distance(h);
  const float to_entry = vector3_distance(n->position, e->position);
  const float to_human = vector3_distance(n->position, h->position);
  // The shorter of the distances to the remembered place and to the real one counts. An armed
  // enemy now 30 m away but last known at 18 m is still fled from, since 20 >= 18; an unarmed one
  // is not, since 10 < 18.
  return flee >= (to_entry < to_human ? to_entry : to_human) ? 5930 : -1;
}
bool flee_enemies_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = flee_enemies_threat(n);
  if (!e) return false;
  // Recency and distance are not tested again here; the threat alone is enough to plan.
  c.awareness_kind = e->kind;
  c.awareness_key = e->object_type;
  c.target = object_from_handle(e->handle);
  c.look_state = -1;
  c.aim_mode = -1;
  return true;
}
void flee_enemies_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  ai_awareness* a = ai_npc_awareness(n);
  ai_awareness_entry* e = a ? ai_awareness_current_entry(a) : nullptr;
  if (!e) return;
  take_fright(n);
  request_flee_flag(n);
  // A civilian's threat is an enemy location entry, so the matching existence entry is looked up
  // first and may be missing. The 0x8 bit set on it is the one the VIP's contact queries ask for,
  // so an enemy once fled from can satisfy them later.
  if (e->kind != AI_AW_ENEMY_EXISTS) e = ai_awareness_find_entry(a, e->handle, AI_AW_ENEMY_EXISTS);
  if (e) e->flags |= 0x8;
}

// The global driver-panic switch: civilians at the wheel flee even without a danger.
bool flee_everyone() { return vehicle_driver_panic(); }

bool carries_weapon(const npc* n) {
  // Looks into the inventory too, so putting the weapon away does not turn a soldier into an
  // unarmed one.
  return human_has_ranged_weapon(n) || human_inventory_find_firearm(n) || human_inventory_find_melee(n);
}

// The single judgement of what is dangerous enough to run from. It also feeds ai_flee_danger_entry
// and, through it, the driving flee test, so a change here alters how characters drive as well as
// this goal.
ai_awareness_entry* safety_threat(npc* n) {
  const npc_ai_info* info = ai_npc_info(n);
  if (!info || vururedo(n) || npc_in_player_ally_squad(n->handle) || ai_npc_flag_get(n, AI_NF_VIP)) return nullptr;
  const ai_awareness* a = &info->awareness;
  const ai_awareness_filter& safety = civilian(n) ? AI_FILTER_CIVILIAN_SAFETY : AI_FILTER_SOLDIER_SAFETY;
  // Projectiles come before the weapon test, so an armed soldier still runs from one that passes
  // his filter while he ignores the signs below.
  if (ai_awareness_entry* e = ai_awareness_find_match(a, AI_AW_PROJECTILE, safety, -1)) return e;
  // A soldier who carries a weapon stands his ground, also while it is put away (riding a car).
  if (!civilian(n) && carries_weapon(n) && !satellite_camera_get().active) return nullptr;
  // Civilians remember danger three times as long once the alert level is 1 or more: 30000 against
  // 10000. Soldiers keep the shorter span at any level.
  const int32_t age = civilian(n) && world_alert_level() >= 1 ? 30000 : 10000;
  const ai_awareness_query signs[] = {{AI_AW_EXPLOSION, OBJECT_HANDLE_NONE, age, 0, 0, 0},
                                      {AI_AW_DAMAGE_TAKEN, OBJECT_HANDLE_NONE, age, 0, 0, 0},
                                      {AI_AW_VEHICLE, OBJECT_HANDLE_NONE, age, AI_FILTER_VEHICLE_THREAT.all_of,
                                       AI_FILTER_VEHICLE_THREAT.any_of, AI_FILTER_VEHICLE_THREAT.none_of},
                                      {AI_AW_BULLET_IMPACT, OBJECT_HANDLE_NONE, age, 0, 0, 0},
                                      {AI_AW_COMBAT_SOUND, OBJECT_HANDLE_NONE, age, 0, 0, 0}};
  return query_first(n, signs, 5);
}
int safety_evaluate(npc* n, const ai_world_state&) {
  if (!n) return -1;
  // Under the panic switch a civilian using a vehicle gets the goal without any threat, which is
  // why safety_before must accept a missing entry.
  if (civilian(n) && flee_everyone() && uses_vehicle(n)) return 5900;
  const ai_awareness_entry* e = safety_threat(n);
  // A vehicle does not start this goal, though safety_threat may return one. That entry still
  // reaches callers of ai_flee_danger_entry.
  return e && e->kind != AI_AW_VEHICLE ? 5900 : -1;
}
bool safety_before(ai_goal_context& c, npc* n) {
  ai_awareness_entry* e = safety_threat(n);
  // Without a threat the goal stands only because of the panic switch, and the context then names
  // no target.
  if (!e) return flee_everyone();
  ai_cycle_flee_update(ai_npc_info(n), false);
  c.awareness_kind = e->kind;
  c.awareness_key = e->object_type;
  c.target = object_from_handle(e->handle);
  c.look_state = -1;
  c.aim_mode = -1;
  return true;
}
void safety_found(npc* n, const ai_goal_context& c) {
  take_fright(n);
  ai_apply_goal_target(n, c);
  // Remembers whether the character was already fleeing, so that a renewed adoption does not make
  // it speak again.
  const bool was_current = ai_npc_current_goal_is(n, "flee_to_safety_goal");
  request_flee_flag(n);
  const player* p = local_player_get();
  if (!ai_npc_flag_get(n, AI_NF_FLEE_PRONE) || was_current || !p) return;
  // The line is meant for the player's ears, so it is dropped when he is 20 m away or more (400
  // squared).
  if (vector3_distance_squared(n->position, p->position) >= 400.0f) return;
  const ai_awareness_entry* e = ai_goal_context_find_entry(n, c);
  if (!e || e->kind != AI_AW_COMBAT_SOUND) return;
  const human* source = human_from_handle(e->handle);
  if (!source) return;
  // missing: the camera-frame box test for army soldiers in the player's view; a player's shot
  // counts as one with no soldier in view.
  if (source->is_player)
    play_line(n, LINE_FLEE_FROM_COMBAT);
  else if (source->team == TEAM_VIZ)
    play_line(n, LINE_FLEE_FROM_ARMY);
  else
    play_line(n, LINE_FLEE_FROM_COMBAT);
}

// The first of the character's settled, damaging projectiles within its weapon's knockdown radius
// that a player owns.
projectile* fall_back_projectile(npc* n, bool planning) {
  const ai_awareness* a = ai_npc_awareness(n);
  // The blast is measured from the body's centre, not from the position at the feet.
  vector3 centre;
  human_get_center_point(n, &centre);
  for (ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_PROJECTILE) : nullptr; e;
       e = ai_awareness_next_entry(a, e)) {
    // Both bits of 0x60000 are required, so one alone is not enough. Projectiles with the 0x40 bit
    // are passed over while planning but still count in the evaluation, so such a projectile alone
    // gives 4450 and is then refused.
    if ((e->flags & 0x60000) != 0x60000 || (planning && (e->flags & 0x40))) continue;
    projectile* p = projectile_from_handle(e->handle);
    const explosion_info* blast = p && p->winfo ? p->winfo->explosion : nullptr;
    const human* owner = p ? human_from_handle(p->owner) : nullptr;
    if (!blast || !owner || !owner->is_player) continue;
    if (vector3_distance_squared(centre, p->position) <= blast->knockdown_radius * blast->knockdown_radius) return p;
  }
  return nullptr;
}
int fall_back_evaluate(npc* n, const ai_world_state&) {
  // Only characters whose team has exactly attitude 4 towards this team fall back, and they need a
  // weapon in hand and a known enemy.
  if (!n || team_get_attitude(n->team, TEAM_KORID) != 4) return -1;
  if (rides(n) || ai_npc_entering_seat(n) || !human_get_weapon(n)) return -1;
  if (!ai_awareness_head(ai_npc_awareness(n), AI_AW_ENEMY_LOCATION)) return -1;
  return fall_back_projectile(n, false) ? 4450 : -1;
}
bool fall_back_before(ai_goal_context& c, npc* n) {
  const projectile* p = fall_back_projectile(n, true);
  if (!p) return false;
  // The player who owns the projectile becomes the second object, and fall_back_found stores his
  // handle as the one to follow. The projectile itself is not passed on.
  c.second_object = human_from_handle(p->owner);
  return c.second_object != nullptr;
}
void fall_back_found(npc* n, const ai_goal_context& c) {
  if (npc_ai_info* info = ai_npc_info(n))
    info->goal_memory.follow = c.second_object ? c.second_object->handle : OBJECT_HANDLE_NONE;
}

// ---- the evade search ----

vector3 horizontal_perpendicular(const vector3& v) { return vector3{v.z, 0.0f, -v.x}; }

// Carries what candidate_clear needs through the untyped user pointer. When have_where is false,
// the character's place in the navigation data is unknown and the ray test alone decides.
struct clearance_probe {
  npc* n;
  float length;
  ai_nav_position where;
  bool have_where;
};

// Asks whether the navigation data lets the character get to the target, in one of two ways: a
// straight walk over mesh cells, or the navpoint graph. A place that cannot be judged counts as
// passable, so missing data does not block every direction.
bool nav_test(clearance_probe* probe, const vector3& target) {
  if (!probe->have_where) return true;
  if (probe->where.cell) {
    nav_move_request r;
    r.start = probe->n->position;
    r.start_cell = probe->where.cell;
    r.dx = target.x - r.start.x;
    r.dz = target.z - r.start.z;
    nav_move_result m;
    nav_move_probe(&m, r);
    // A walk that stops within 0.25 m of the target (0.0625 squared) is good enough.
    return m.kind == NAV_MOVE_REACHED || vector3_distance_squared_xz(m.end, target) <= 0.0625f;
  }
  // The graph is consulted only when the character stands within 0.5 m of its own navpoint;
  // farther away the graph says too little about where it is.
  if (probe->where.navpoint == OBJECT_HANDLE_NONE || probe->where.distance_sq > 0.25f) return true;
  float d2 = 0.0f;
  const navpoint* near = navpoint_find_nearest(target, &d2);
  return near && d2 <= 0.0625f && navpoint_graph_reachable(probe->where.navpoint, near->handle, probe->n, target);
}

bool candidate_clear(const vector3& c, void* user) {
  clearance_probe* probe = static_cast<clearance_probe*>(user);
  const vector3 up{0.0f, 0.4f, 0.0f};
  const vector3 from = probe->n->position + c * 0.55f + up;
  // The ray starts 0.55 m out and must reach at least 1 m. With a length of 0.5 m it would
  // otherwise end before its own start and test the wrong stretch.
  const float reach = probe->length > 1.0f ? probe->length : 1.0f;
  const vector3 to = probe->n->position + c * reach + up;
  if (physics_ray_test(to, from)) return false;
  vector3 centre;
  human_get_center_point(probe->n, &centre);
  // The navigation test uses the true length, not the lengthened one, since it asks where the
  // character would end up.
  return nav_test(probe, centre + c * probe->length);
}

}  // namespace

// Proposes horizontal unit directions, with the distance to run in length. A still threat gives
// three, a moving one two to four. The order here matters, because sorting keeps it for equal
// directions.
void ai_evade_candidates_build(const ai_threat_estimate& t, const vector3& npc_position, ai_evade_candidates* out) {
  if (!out) return;
  *out = ai_evade_candidates{};
  vector3 away = npc_position - t.position;
  away.y = 0.0f;
  if (!t.moving) {
    out->length = 9.5f;
    // Standing exactly on the threat leaves no direction to normalise, so a fixed one is taken.
    if (vector3_length_squared(away) == 0.0f) away = vector3{0.0f, 0.0f, 1.0f};
    const vector3 a = vector3_normalized(away);
    // For a = (0, 0, 1) the side is (1, 0, 0), and the candidates are (0, 0, 1), (0.71, 0, 0.71)
    // and (-0.71, 0, 0.71): straight away and 45 degrees to both sides.
    const vector3 side = horizontal_perpendicular(a);
    out->directions[0] = a;
    out->directions[1] = (a + side) * SIN_45;
    out->directions[2] = (a - side) * SIN_45;
    out->count = 3;
    return;
  }
  // Five times the threat's speed, at most 7 m. Speed 1 gives 5 m, and from 1.4 upwards the limit
  // holds.
  out->length = t.speed * 5.0f < 7.0f ? t.speed * 5.0f : 7.0f;
  // On top of the threat, stepping across its path is the next choice. If it moves straight up or
  // down, that is zero as well and the x axis is taken.
  if (vector3_length_squared(away) == 0.0f) away = horizontal_perpendicular(t.direction);
  if (vector3_length_squared(away) == 0.0f) away = vector3{1.0f, 0.0f, 0.0f};
  const vector3 d = vector3_normalized(away);
  vector3 p = horizontal_perpendicular(d);
  // The side is turned to agree with the threat's travel, so the + p candidates lean along with it
  // and the - p candidate leans against it.
  if (vector3_dot(t.direction, p) < 0.0f) p = p * -1.0f;
  p = p * 0.5f;
  out->directions[out->count++] = d;
  out->directions[out->count++] = d * COS_30 + p;
  // The riskier directions are offered only when the run is long enough to clear the threat's
  // width. With length 5 and radius 1.5 the third is added, since 5 > 3, but not the last, which
  // leads back past the threat and needs more than 6.
  if (out->length > 2.0f * t.radius) out->directions[out->count++] = d * COS_30 - p;
  if (out->length > 4.0f * t.radius) out->directions[out->count++] = d * -COS_30 + p;
}

// Puts the directions nearest to the character's facing first, so it prefers to run ahead over
// turning round. Dot products of -0.87, 0.5 and 1 end up as 1, 0.5, -0.87. The strict comparison
// leaves equal ones in their built order.
void ai_evade_candidates_sort(ai_evade_candidates* c, const vector3& forward) {
  if (!c) return;
  for (int pass = 0; pass < c->count - 1; ++pass) {
    for (int i = 0; i < c->count - 1 - pass; ++i) {
      if (vector3_dot(c->directions[i], forward) < vector3_dot(c->directions[i + 1], forward)) {
        const vector3 t = c->directions[i];
        c->directions[i] = c->directions[i + 1];
        c->directions[i + 1] = t;
      }
    }
  }
}

// Returns false on success and true when no direction is clear, which is easy to read the wrong
// way round. In the second case out still gets the first candidate, or zero when there are none. A
// null test function accepts nothing.
bool ai_evade_candidates_pick(const ai_evade_candidates& c, bool (*clear)(const vector3& c, void* user), void* user,
                              vector3* out) {
  for (int i = 0; i < c.count; ++i) {
    if (clear && clear(c.directions[i], user)) {
      if (out) *out = c.directions[i];
      return false;
    }
  }
  if (out) *out = c.count > 0 ? c.directions[0] : vector3{0.0f, 0.0f, 0.0f};
  return true;
}

// Has the same sense as the pick: true means no clear direction. A missing character or threat
// also gives true, with a zero direction.
bool ai_evade_direction_search(npc* n, object* threat, vector3* out) {
  if (out) *out = vector3{0.0f, 0.0f, 0.0f};
  if (!n || !threat) return true;
  ai_threat_estimate estimate;
  threat_estimate(threat, n, &estimate);
  // The directions lead away from where the threat is now, whatever place the estimate filled in.
  estimate.position = threat->position;
  ai_evade_candidates candidates;
  ai_evade_candidates_build(estimate, n->position, &candidates);
  ai_evade_candidates_sort(&candidates, n->orientation.forward);
  clearance_probe probe{n, candidates.length, {}, false};
  // The lookup is done once for the character and reused for each candidate. Its failure is
  // recorded in the probe and does not end the search.
  probe.have_where = ai_find_nav_position(n, &probe.where);
  return ai_evade_candidates_pick(candidates, candidate_clear, &probe, out);
}

// Either sign is enough, the character's own mark or the running goal, and a human that is no npc
// gives false.
bool ai_npc_cowering(const human* h) {
  const npc* n = ai_npc_of(const_cast<human*>(h));
  return n && (n->cowering || ai_npc_current_goal_is(n, "cower_goal"));
}

// Hands a projectile that stuck to a human to that human's awareness, which is where the goals
// here look for it. A null projectile or a human without awareness is ignored.
void ai_projectile_attached(object* projectile_object, human* h) {
  npc* n = ai_npc_of(h);
  ai_awareness* a = ai_npc_awareness(n);
  if (a && projectile_object) ai_assess_projectile(a, projectile_object, nullptr, 0);
}

// The three functions are given in the order evaluation, planning check, adoption, with null where
// a goal has no such step. Some of these class names are also compared as strings above, for the
// restricted area, safety and cower goals, so renaming one here would quietly break those checks.
void ai_danger_goals_install() {
  drive_avoid_set_flee_test([](npc* n) { return ai_flee_danger_entry(n) != nullptr; });
  install("react_on_fire_goal", {on_fire_evaluate, on_fire_before, on_fire_found});
  install("react_attached_projectile_goal", {attached_evaluate, attached_before, attached_found});
  install("fetal_position_goal", {fetal_evaluate, nullptr, nullptr});
  install("surrender_goal", {surrender_evaluate, nullptr, nullptr});
  install("high_alert_curfew_goal", {curfew_evaluate, nullptr, nullptr});
  install("go_into_safehouse_goal", {safehouse_evaluate, nullptr, safehouse_found});
  install("leave_demolition_area_goal", {demolition_evaluate, demolition_before, demolition_found});
  install("flee_unsafe_building_goal", {unsafe_building_evaluate, unsafe_building_before, unsafe_building_found});
  install("flee_debris_goal", {debris_evaluate, debris_before, debris_found});
  install("flee_heavy_vehicle_goal", {heavy_vehicle_evaluate, heavy_vehicle_before, heavy_vehicle_found});
  install("flee_restricted_area_goal", {restricted_evaluate, nullptr, nullptr});
  install("flee_from_vehicle_goal", {from_vehicle_evaluate, from_vehicle_before, from_vehicle_found});
  install("evade_projectile_goal", {evade_projectile_evaluate, evade_projectile_before, evade_projectile_found});
  install("evade_thrown_weapon_goal", {evade_thrown_evaluate, evade_thrown_before, evade_thrown_found});
  install("dodge_projectile_goal", {dodge_projectile_evaluate, dodge_projectile_before, dodge_found});
  install("dodge_thrown_weapon_goal", {dodge_thrown_evaluate, dodge_thrown_before, dodge_found});
  install("evade_vehicle_goal", {evade_vehicle_evaluate, evade_vehicle_before, evade_vehicle_found});
  install("cower_goal", {cower_evaluate, cower_before, cower_found});
  install("flee_enemies_goal", {flee_enemies_evaluate, flee_enemies_before, flee_enemies_found});
  install("flee_to_safety_goal", {safety_evaluate, safety_before, safety_found});
  install("fall_back_to_player_goal", {fall_back_evaluate, fall_back_before, fall_back_found});
}

// Returns vehicle threats too, which safety_evaluate leaves out, so callers must not take a result
// to mean that flee_to_safety_goal is wanted.
ai_awareness_entry* ai_flee_danger_entry(npc* n) { return safety_threat(n); }
