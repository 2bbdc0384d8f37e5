/*
 * Reads the melee move table from XML and runs strikes from the first swing to the blow landing. A
 * move holds strike data per animation set; a search through the character's set and its parents
 * picks one entry, and current_strike points to it while the strike plays. The start functions
 * play the animation and reset the per-strike state. After that human_melee_update has to run
 * repeatedly: it reads animation markers, sweeps the strike points through the world and finally
 * releases the strike. Sweeps pass what they meet to melee_apply_hit, whose recoil timer the next
 * update reads to cut the swing short. The table has to be loaded before moves can be found, and
 * after the services are installed, because camera shakes are looked up during reading.
 */
#include "characters/melee.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/match_state.h"
#include "app/table_check.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/matrix.h"
#include "base/message.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/anim/anim_tables.h"
#include "characters/anim/anim_variants.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_hits.h"
#include "characters/human_instance.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "characters/player_life.h"
#include "characters/teams.h"
#include "destruction/material_effect_requests.h"
#include "physics/casts.h"
#include "services/multiplayer_services.h"
#include "world/materials.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// The strike points sweep while marker 9 is active and marker 12 is not. Marker 11 acts as a
// single trigger that fires one separate sweep ahead of the character.
constexpr int MARKER_IMPACT_START = 9;
constexpr int MARKER_SECONDARY_IMPACT = 11;
constexpr int MARKER_IMPACT_END = 12;
constexpr int ANIM_TAG_AIR = 5;
constexpr int ANIM_TAG_FORWARD = 1;
constexpr uint32_t STRIKE_PLAY_FLAGS = 0x20;
constexpr int STRIKE_STOP_FRAMES = 12;
constexpr int ACTION_BLOCK_HIGH = 556;
constexpr int ACTION_BLOCK_LOW = 557;
constexpr int STATE_WALK_BLOCK = 161;
constexpr int32_t STRIKE_ALERT_MS = 5000;
constexpr int32_t RECOIL_MS = 500;
constexpr int32_t AIR_CONTACT_MS = 200;
constexpr float AIR_RAY_RAISE = 0.2f;
constexpr float AIR_RAY_LENGTH = 0.6f;
constexpr float AIR_RISE_SPEED = 1.0f;
// This is a share of the sweep's length, not a distance: when the cast first meets something at
// fraction 0.5, humans up to 0.6 can still be struck.
constexpr float HUMAN_HIT_SLACK = 0.1f;
// The cosine of 45 degrees. A unit normal with a larger y belongs to a surface tilted less than 45
// degrees from level.
constexpr float UPWARD_SURFACE = 0.70710677f;
constexpr float DAMAGE_WITHOUT_DATA = 10.0f;
// Damage within one strike fades from full to this share as the hit count climbs towards
// HIT_COUNT_SCALE.
constexpr float DAMAGE_FLOOR = 0.2f;
constexpr float HIT_COUNT_SCALE = 100.0f;
constexpr float PITCH_LIMIT = 0.5f;
constexpr float LUNGE_SPEED = 2.4f;
constexpr float LUNGE_FAST_SPEED = 3.4f;
constexpr int ANIM_GROUP_TWO_HANDED_CARRY = 14;
constexpr uint8_t ITEM_OBJECT_TYPE = 1;
constexpr uint8_t VEHICLE_OBJECT_TYPE = 3;
constexpr uint8_t MOVER_SUBTYPE_BUILDING = 1;
constexpr int MATERIAL_EFFECT_MELEE = 7;
constexpr uint32_t HUMAN_F2_NOT_STRUCK = 0x02;
constexpr int CAMERA_MODE_MELEE_SIGHT = 8;
// The sweep sees what a shot's ray sees: the world, items and the characters' bodies.
constexpr collision_filter_info MELEE_SWEEP_INFO = 2;
constexpr int32_t MELEE_CLASS_SLEDGEHAMMER = 7;
// The start of a strike.
constexpr int GROUP_IDLE_VARIATION = 997;
constexpr int PARTY_MODE_MELEE = 7;
constexpr int MELEE_USE = 5;
constexpr int MELEE_INDEX_LAST = 3;
constexpr int MELEE_INDEX_SECOND = 1;
constexpr uint32_t F2_NO_HELD_ACTION = 0x1;
constexpr int HELD_ACTION_MODE_CARRY = 2;

// ---- the tables ----

struct melee_tables {
  melee_table base;
  melee_table package;
  // While this is set, loading the base table again returns at once; melee_tables_clear has to run
  // before the file is read anew.
  bool base_loaded = false;
  bool package_active = false;
};
melee_tables& tables() {
  static melee_tables t;
  return t;
}
// Lookups by name and index go through here. The merged table keeps base moves at their base
// positions, so an index found in the base table still names the same move once a package is
// active.
const melee_table& active() { return tables().package_active ? tables().package : tables().base; }

// Copies at most size - 1 characters and ends the text.
void copy_name(char* out, size_t size, const char* text) {
  // A null text gives an empty string. The terminator is written in any case, so size must be at
  // least 1.
  size_t n = 0;
  for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
  out[n] = '\0';
}

// The animation set name without its extension.
void set_name_of(char* out, size_t size, const char* text) {
  copy_name(out, size, text);
  char* dot = strrchr(out, '.');
  // The later of the two separators counts, so a dot in a folder name is no extension: "a.b/walk"
  // stays whole, while "sets/walk.x" becomes "sets/walk".
  const char* slash = std::max(strrchr(out, '\\'), strrchr(out, '/'));
  if (dot && (!slash || dot > slash)) *dot = '\0';
}

// The result indexes set_keys and sets alike. Keys are stored cut to MELEE_SET_KEY_SIZE - 1
// characters, so the comparison stops there too; two set names that differ only after that point,
// or only in case, are the same key.
int set_slot(const melee_move& move, const char* key) {
  for (int i = 0; i < move.set_count; ++i)
    if (strncasecmp(move.set_keys[i], key, MELEE_SET_KEY_SIZE - 1) == 0) return i;
  return -1;
}

// A missing value is noted and reading goes on with 0, so one pass can gather several problems.
float read_required_float(const xml_node* e, const char* name, table_problems& problems) {
  float value = 0.0f;
  if (!xtbl_read_float(&value, e, name)) problems.note(e);
  return value;
}

// The element may be null, which lets callers pass an optional section they did not find and
// receive the fallbacks.
float read_optional_float(const xml_node* e, const char* name, float fallback) {
  float value = fallback;
  return e && xtbl_try_read_float(&value, e, name) ? value : fallback;
}

// Returns the name's place in the list plus one, so "Weapon" gives 5 and 0 means no match. The
// order has to agree with the MELEE_POINT constants that strike_points compares against. Unlike
// the flag names, these are matched with case.
int32_t attack_point_of(const char* text, const char* move_name) {
  static const char* const point_names[] = {"Right hand", "Left hand", "Right foot", "Left foot", "Weapon"};
  for (int i = 0; text && i < 5; ++i)
    if (strcmp(text, point_names[i]) == 0) return i + 1;
  msg_set("Unknown AttackPoint in melee.tbl entry %s", move_name);
  return 0;
}

// A name's place in the list is its bit: "structural damage" sets 0x04 and "no orient correction"
// sets 0x10. The null entry holds bit 3 open, so no flag text can set it. Reordering the list
// would change the meaning of the stored flags, and an unknown name is skipped silently.
void read_flags(human_melee_combat_move_data& d, const xml_node* flags) {
  static const char* const flag_names[] = {"always knock down", "npc knockback", "structural damage", nullptr,
                                           "no orient correction"};
  for (const xml_node* f = xml_find_child(flags, "Flag"); f; f = xml_find_next(flags, f, "Flag")) {
    for (int bit = 0; bit < 5; ++bit)
      if (flag_names[bit] && f->text && strcasecmp(f->text, flag_names[bit]) == 0)
        d.flags |= static_cast<uint8_t>(1u << bit);
  }
}

void read_strike(human_melee_combat_move_data& d, const xml_node* e, const melee_move& move, int move_index,
                 table_problems& problems) {
  d.move_index = move_index;
  d.attack_action = anim_action_from_name(xtbl_get_text(e, "AttackAnim"));
  const char* point = xtbl_get_text(e, "AttackPoint");
  d.attack_point = attack_point_of(point, move.name);
  if (d.attack_point == 0) problems.note(e);
  const char* shake = xtbl_get_required_text(e, "CameraShake");
  if (!shake) problems.note(e);
  // The shake is resolved once, through the services installed at this moment. A null result is
  // valid and makes melee_sweep start no shake.
  d.shake = shake ? melee_services_get().camera_shake_find(shake) : nullptr;
  d.hit_radius = read_required_float(e, "HitRadius", problems);
  const xml_node* secondary = xtbl_find(e, "SecondaryImpact");
  // Without a SecondaryImpact section both values become 1, so a secondary sweep still has a
  // usable start and length.
  d.hit_range = read_optional_float(secondary, "HitRange", 1.0f);
  d.hit_height = read_optional_float(secondary, "HitHeight", 1.0f);
  const xml_node* ai = xtbl_find(e, "AI");
  d.min_attack_distance = read_optional_float(ai, "MinAttackDist", 0.0f);
  d.max_attack_distance = read_optional_float(ai, "MaxAttackDist", 1.0f);
  d.impact_force = read_required_float(e, "ImpactForce", problems);
  d.ragdoll_impulse = read_required_float(e, "RagdollImpulse", problems);
  d.away_impulse_scale = read_required_float(e, "AwayImpulseScale", problems);
  const xml_node* damage = xtbl_get_required(e, "Damage");
  if (!damage) problems.note(e);
  d.default_damage = damage ? read_required_float(damage, "DefaultDamage", problems) : 0.0f;
  // The fallbacks build on each other, so the order matters. With DefaultDamage 40 and only
  // PlayerDamageFromNPC given as 25, a player takes 25 from either kind of attacker, while
  // non-player characters, vehicles and structures take 40.
  d.npc_damage = read_optional_float(damage, "NPCDamage", d.default_damage);
  d.player_damage_from_npc = read_optional_float(damage, "PlayerDamageFromNPC", d.default_damage);
  d.player_damage_from_player = read_optional_float(damage, "PlayerDamageFromPlayer", d.player_damage_from_npc);
  d.vehicle_damage = read_optional_float(damage, "VehicleDamage", d.default_damage);
  d.structure_damage = read_optional_float(damage, "StructureDamage", d.default_damage);
  const xml_node* flags = xtbl_get_required(e, "Flags");
  if (!flags) problems.note(e);
  read_flags(d, flags);
  // The presence of the section alone sets this flag. It tells human_melee_update that the data
  // was supplied and makes melee_apply_hit measure shields from the hit height.
  if (secondary) d.flags |= MELEE_SECONDARY_IMPACT;
}

// Claims one entry of the table's shared strike data and links it to the move. Each refusal comes
// before the entry is claimed, so a dropped set uses up no space.
void read_anim_set(melee_table& t, melee_move& move, int move_index, const xml_node* e, table_problems& problems) {
  const char* text = xtbl_get_required_text(e, "AnimSetName");
  if (!text) {
    problems.note(e);
    return;
  }
  char name[MELEE_NAME_SIZE];
  set_name_of(name, sizeof name, text);
  if (set_slot(move, name) >= 0) return;  // the first occurrence wins
  if (move.set_count >= MELEE_ANIM_SETS_PER_MOVE) {
    msg_set("The melee move \"%s\" has more than %d animation sets; \"%s\" is dropped", move.name,
            MELEE_ANIM_SETS_PER_MOVE, name);
    problems.note(e);
    return;
  }
  if (t.data_count >= MELEE_MOVES_MAX * MELEE_ANIM_SETS_PER_MOVE) {
    msg_set("The melee table's strike data is full; \"%s\" of \"%s\" is dropped", name, move.name);
    problems.note(e);
    return;
  }
  human_melee_combat_move_data& d = t.data[t.data_count++];
  // The arrays are reused when a table is read again, so the entry is reset to keep an earlier
  // reading from showing through.
  d = human_melee_combat_move_data();
  copy_name(d.anim_set, sizeof d.anim_set, name);
  copy_name(move.set_keys[move.set_count], MELEE_SET_KEY_SIZE, name);
  // The move keeps a pointer into the table's data array, not a copy. That array must stay in
  // place for as long as the move, or a copy of it, is in use.
  move.sets[move.set_count++] = &d;
  read_strike(d, e, move, move_index, problems);
}

// False means the row has no name. That is decided before its animation sets are read, so the
// caller can reuse the move slot without orphaned strike data.
bool read_move(melee_table& t, melee_move& move, int index, const xml_node* e, table_problems& problems) {
  const char* name = xtbl_get_required_text(e, "Name");
  if (!name) {
    problems.note(e);
    return false;
  }
  copy_name(move.name, sizeof move.name, name);
  const xml_node* list = xtbl_find(e, "MoveDataList");
  for (const xml_node* s = xml_find_child(list, "AnimSet"); s; s = xml_find_next(list, s, "AnimSet"))
    read_anim_set(t, move, index, s, problems);
  return true;
}

int find_in(const melee_table& t, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < t.move_count; ++i)
    if (strcasecmp(t.moves[i].name, name) == 0) return i;
  return -1;
}

bool melee_check(const xml_node* parsed, const char* label) {
  // The check reads into its own table, so the live tables and the strikes that point into them
  // stay untouched.
  static melee_table scratch;
  table_problems problems;
  problems.table = "melee table";
  problems.label = label;
  return melee_table_read(scratch, parsed, problems) && problems.report();
}

// A package's moves replace the base moves of the same name or follow them.
bool merge_package(melee_table& out, const melee_table& base, const melee_table& package) {
  out.move_count = base.move_count;
  // The merged table owns no strike data: its moves go on pointing into the arrays of the base and
  // the package table, which both have to outlive it.
  out.data_count = 0;
  for (int i = 0; i < base.move_count; ++i) out.moves[i] = base.moves[i];
  for (int i = 0; i < package.move_count; ++i) {
    // The search runs over the growing result, so a package move can also replace one the package
    // itself added earlier under the same name.
    int at = find_in(out, package.moves[i].name);
    if (at < 0) {
      if (out.move_count >= MELEE_MOVES_MAX) {
        msg_set("The melee table is full (%d moves); \"%s\" is not added", MELEE_MOVES_MAX, package.moves[i].name);
        return false;
      }
      at = out.move_count++;
    }
    out.moves[at] = package.moves[i];
    // The strike data still carries the index from the package's own file. A package move read as
    // number 0 and appended after 30 base moves gets 30 here, so that melee_move_get finds the
    // right move again from its strike data.
    for (int s = 0; s < out.moves[at].set_count; ++s) out.moves[at].sets[s]->move_index = at;
  }
  return true;
}

// ---- services ----

const camera_shake* no_shake_found(const char*) { return nullptr; }
void no_shake(const camera_shake*, float) {}
void no_named_shake(const char*, float) {}
object_handle no_camera_target() { return local_player_handle(); }
// False sends look_direction to the body's forward axis and leaves a secondary sweep starting at
// the character.
bool no_camera(vector3*, vector3*) { return false; }
// False means the blow was not taken, which melee_apply_hit answers with a recoil where one is
// allowed.
bool no_object_hit(object*, float, const vector3&, const vector3&, object_handle, const weapon_info*) { return false; }
// With no tag found, a strike whose point is the weapon yields no strike points and so sweeps
// nothing.
bool no_weapon_tag(object*, int, vector3*) { return false; }

constexpr melee_services DEFAULTS = {
    .camera_shake_find = no_shake_found,
    .camera_shake_start = no_shake,
    .camera_shake_start_by_name = no_named_shake,
    .camera_target = no_camera_target,
    .camera_frame = no_camera,
    .object_take_melee_hit = no_object_hit,
    .weapon_melee_tag = no_weapon_tag,
};
melee_services g_services = DEFAULTS;

// ---- strikes ----

bool is_player(const human* h) { return h && h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool is_local(const human* h) { return h && (h->is_local_player || h->handle == local_player_handle()); }

vector3 flat(const vector3& v) { return vector3_normalized_safe(vector3{v.x, 0.0f, v.z}); }

// Halfway between the position and the eye: with the eye 1.6 above the position, the point lies
// 0.8 above it. Blow directions and shield tests are measured from here.
vector3 centre_point(human* h) {
  vector3 eye;
  human_get_eye_point(h, &eye);
  return (h->position + eye) * 0.5f;
}

// The camera steers just the local character; others look along their body, as does the local one
// when no camera frame is available.
vector3 look_direction(human* h) {
  vector3 forward, position;
  if (is_local(h) && g_services.camera_frame(&forward, &position)) return forward;
  return h->orientation.forward;
}

bool group_plays(const human* h, int group) {
  const anim_controller* c = human_anim_controller(h);
  return c && anim_controller_find_slot(group, c) >= 0;
}

// The nearest living human that is not friendly to the player, with its distance.
human* nearest_enemy(human* h, float* distance) {
  human* best = nullptr;
  // Stays 0 when nobody qualifies, so the distance has a meaning only together with a non-null
  // result.
  float best_d = 0.0f;
  world& w = world_main();
  for (int i = 0; w.objects && i < w.object_count; ++i) {
    human* other = human_of(w.objects[i]);
    if (!other || other == h || other->is_dead() || other->is_being_destroyed() || objects_are_friendly(h, other))
      continue;
    const float d = vector3_distance(h->position, other->position);
    if (!best || d < best_d) {
      best = other;
      best_d = d;
    }
  }
  *distance = best_d;
  return best;
}

// Turns a strike towards the nearest enemy. The start of a strike and later updates both use it,
// but the part after the starting test runs once per strike: it decides whether the strike lunges
// and which animation variant plays.
void facing_step(human* h, bool starting, bool force, bool running) {
  const human_melee_combat_move_data* data = h->current_strike;
  const bool correct = data && !(data->flags & MELEE_NO_ORIENT_CORRECTION);
  vector3 direction = is_player(h) ? flat(look_direction(h)) : h->orientation.forward;
  float d = -1.0f;
  // missing: the cover links' target; a non-player faces the nearest enemy as a player does.
  human* target = nearest_enemy(h, &d);
  // A distance of -1 lies below any turn distance of zero or more, so range never keeps a
  // non-player from turning; the angle limit still applies.
  if (!is_player(h)) d = -1.0f;
  if (correct) h->heading_request.direction = direction;
  const character_tweak_values& tw = g_character_tweaks;
  if (target) {
    const vector3 to = flat(target->position - h->position);
    // The signed angle from the current direction to the target, about the character's up axis.
    // For a direction along z, a target along x and up along y, the cross part is 1 and the dot
    // part 0, giving a quarter turn. The test below uses only its size.
    const float a =
        std::atan2(vector3_dot(vector3_cross(direction, to), h->orientation.up), vector3_dot(direction, to));
    if (d < tw.camera_melee_turn_distance && std::fabs(a) < tw.camera_melee_turn_angle && correct) {
      direction = to;
      h->heading_request.direction = to;
      matrix33 facing;
      matrix33_from_forward(facing, to);
      if (anim_controller* c = human_anim_controller(h))
        anim_controller_blend_heading_to_partner(HUMAN_GROUP_STRIKE, c, facing, h->orientation, h->position,
                                                 h->position, 0.2f);
    }
  }
  if (!starting) return;
  const bool lunge = is_local(h);
  const bool running_lunge = lunge && d > tw.melee_running_distance;
  // The flag may be left from an earlier strike, so it is cleared before the new decision.
  h->human_state_flags &= ~HUMAN_STATE_LUNGE;
  bool set = false;
  // A forced start takes the caller's word. Otherwise the local character lunges when the nearest
  // enemy is farther than the running distance, and the rest are judged by their movement.
  if (force) {
    set = running;
  } else if (lunge) {
    set = running_lunge;
  } else {
    const vector3 root = vector3_is_zero(h->root_motion_velocity) ? h->orientation.forward : h->root_motion_velocity;
    const anim_controller* c = human_anim_controller(h);
    // A non-player in sub-state 2 or above lunges at any speed. Others must move within 1 radian,
    // about 57 degrees, of the strike direction: a desired speed of 3.0 is enough only in the
    // two-handed carry group, while 3.5 is enough in any group. The clamp keeps rounding from
    // pushing the dot product outside the range of acos.
    set = (!is_player(h) && h->action_sub_state >= 2) ||
          (h->desired_speed > LUNGE_SPEED &&
           std::acos(std::clamp(vector3_dot(flat(root), direction), -1.0f, 1.0f)) < 1.0f &&
           (h->desired_speed > LUNGE_FAST_SPEED || (c && c->anim_group == ANIM_GROUP_TWO_HANDED_CARRY)));
  }
  if (set) h->human_state_flags |= HUMAN_STATE_LUNGE;
  anim_controller* c = human_anim_controller(h);
  // More than 200 ms since the last ground contact makes this an air strike, which takes
  // precedence over a lunge variant. The flag set here also stops human_melee_update from turning
  // the character until the strike ends.
  if (timestamp_valid(h->loco.last_ground_time) && timestamp_time_since(h->loco.last_ground_time) > AIR_CONTACT_MS) {
    h->heading_request.kind = is_player(h) ? 1 : 0;
    if (c) anim_controller_choose_variant(HUMAN_GROUP_STRIKE, c, ANIM_TAG_AIR, false);
    h->human_flags[2] |= HUMAN_F2_AIR_STRIKE;
  } else if (set) {
    h->heading_request.kind = is_player(h) ? 2 : 0;
    if (c) anim_controller_choose_variant(HUMAN_GROUP_STRIKE, c, ANIM_TAG_FORWARD, false);
  }
}

// The strike points of the human now; their count.
int strike_points(human* h, vector3 out[MELEE_STRIKE_POINTS]) {
  object* weapon = human_get_weapon(h);
  const int point = h->current_strike ? h->current_strike->attack_point : 0;
  matrix33 m;
  if (point == MELEE_POINT_WEAPON && weapon) {
    vector3 tags[4];
    bool has[4];
    for (int i = 0; i < 4; ++i) has[i] = g_services.weapon_melee_tag(weapon, i, &tags[i]);
    int n = 0;
    // Tags 2 and 3 are used only when both 0 and 1 are absent. Found points are packed from the
    // front, so a weapon with tag 1 alone returns one point, in slot 0. A slot must mean the same
    // tag from one update to the next, since sweeps join equal slots.
    if (has[0] || has[1]) {
      if (has[0]) out[n++] = tags[0];
      if (has[1]) out[n++] = tags[1];
    } else {
      if (has[2]) out[n++] = tags[2];
      if (has[3]) out[n++] = tags[3];
    }
    return n;
  }
  // The main hand serves every case not picked out below, including a weapon strike when no weapon
  // is held.
  int tag = h->main_hand_tag;
  if (weapon && point == MELEE_POINT_LEFT_HAND) tag = h->off_hand_tag;
  if (weapon && point == MELEE_POINT_RIGHT_FOOT) tag = h->find_tag("r-foot");
  if (weapon && point == MELEE_POINT_LEFT_FOOT) tag = h->find_tag("l-foot");
  h->get_tag_transform(tag, &out[0], &m, nullptr, nullptr);
  return 1;
}

struct sweep_filter_data {
  human* attacker;
  bool secondary;
};

// Serves both as the physics cast's callback and as a plain test in add_swept_humans, so the two
// kinds of target follow the same rules. It leaves out the attacker, humans flagged as not to be
// struck, items attached to the attacker and, in a secondary sweep, zones.
bool sweep_accepts(object* obj, void* data) {
  const sweep_filter_data* f = static_cast<const sweep_filter_data*>(data);
  if (!obj || obj == f->attacker) return false;
  if (obj->type == OBJECT_TYPE_HUMAN) {
    const human* h = human_of(obj);
    return h && !(h->human_flags[2] & HUMAN_F2_NOT_STRUCK);
  }
  if (obj->type == ITEM_OBJECT_TYPE && obj->parent_handle == f->attacker->handle) return false;
  return !(f->secondary && obj->type == OBJECT_TYPE_ZONE);
}

void play_hit_effect(human* h, object* struck, human* victim, const vector3& point, const vector3& normal,
                     uint8_t material) {
  // One strike shows at most one effect, however many things it hits. human_melee_attack clears
  // the mark, and it is set only when the request was accepted, so a refused one leaves the next
  // hit free to try.
  if (h->strike_hit_effect_played || (victim && human_is_protected_character(victim))) return;
  material_effect_params p;
  p.kind = MATERIAL_EFFECT_MELEE;
  p.material_id = victim && human_is_blocking_melee(victim) ? material_id_from_name("Steel") : material;
  p.position = point;
  matrix33 m;
  matrix33_from_forward(m, normal);
  p.orientation = &m;
  p.object = victim ? OBJECT_HANDLE_NONE : struck->handle;
  // missing: the weapon rows' melee impact group and the riot shield's; the material's own effect
  // plays.
  if (material_effect_request_add(p)) h->strike_hit_effect_played = 1;
}

// What one sweep strikes: the object, where along the sweep and where on it.
struct sweep_hit {
  // 0 at the sweep's start and 1 at its end; hits are ordered by it.
  float fraction;
  object* obj;
  vector3 point;
  uint8_t material;
};
constexpr int MELEE_SWEEP_HITS = 64;

// The humans the sweep strikes. Characters stand in the kit as phantoms, which casts pass through,
// so those whose box the sweep crosses (widened by its radius) are tested against their posed hit
// shapes: each once, at its nearest contact. A dead one touched by its box alone is struck at the
// sweep's end. Returns the new count.
int add_swept_humans(human* h, const vector3& from, const vector3& to, float radius, float reach,
                     sweep_filter_data* filter, sweep_hit* found, int count) {
  const world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  const vector3 widen{radius, radius, radius};
  const float length = vector3_distance(from, to);
  for (int i = 0; i < humans.count && count < MELEE_SWEEP_HITS; ++i) {
    object* obj = w.objects[humans.items[i]];
    if (!obj || obj->is_being_destroyed() || !sweep_accepts(obj, filter)) continue;
    vector3 lo, hi, entry;
    obj->get_world_bbox(&lo, &hi);
    // The box is a cheap first test. It is widened by the radius on each side so that a sweep
    // passing just beside it still reaches the exact test.
    if (!segment_intersects_box(from, to, lo - widen, hi + widen, entry)) continue;
    human* victim = human_of(obj);
    vector3 contact, normal, closest;
    int bone = -1;
    const int part = human_bone_sweep_test(victim, from, to, &contact, radius, &bone, &normal);
    segment_closest_point(closest, contact, from, to);
    vector3 point = contact;
    // A contact farther from the sweep's line than the radius counts as a miss. A living victim is
    // then dropped, while a dead one moves to the sweep's end, fraction 1. The reach test still
    // follows: with a wall at 0.3 the reach is 0.4, and that dead one is not struck.
    if (part < 0 || vector3_distance(closest, contact) > radius) {
      if (!victim->is_dead()) continue;
      point = closest = to;
    }
    // A sweep of no length would divide by zero, so its contacts count as being at the start.
    const float fraction = length > 0.0f ? vector3_distance(from, closest) / length : 0.0f;
    if (fraction > reach) continue;
    found[count++] = {fraction, obj, point, human_get_material_effect(victim)};
  }
  return count;
}

}  // namespace

HOOK_TABLE_DEFINE(melee_services, g_services, DEFAULTS);

// ---- the table ----

bool melee_table_read(melee_table& table, const xml_node* parsed, table_problems& problems) {
  table.move_count = 0;
  table.data_count = 0;
  // The count is tested before any row is written, because the moves array has a fixed size. Noted
  // problems do not make the result false; a caller that cares has to ask the problems object.
  const int count = xml_count_children(parsed, "MeleeMove");
  if (count > MELEE_MOVES_MAX) {
    msg_set("The melee table holds %d moves; at most %d fit", count, MELEE_MOVES_MAX);
    return false;
  }
  for (const xml_node* e = xml_find_child(parsed, "MeleeMove"); e; e = xml_find_next(parsed, e, "MeleeMove")) {
    melee_move& move = table.moves[table.move_count];
    move = melee_move();
    // The count moves on only for a named row, so a nameless one is overwritten by the next.
    if (read_move(table, move, table.move_count, e, problems)) ++table.move_count;
  }
  return true;
}

// A negative dlc loads the base table; any other value reads that package's table and merges it
// over the base. The base has to be loaded first for its moves to be in the merged result.
bool melee_table_load(int dlc) {
  melee_tables& t = tables();
  if (dlc < 0 && t.base_loaded) return true;
  const xml_node* parsed = dlc < 0 ? xtbl_open(MELEE_TABLE_FILE) : xtbl_open_dlc(dlc, MELEE_TABLE_FILE);
  // Remembered before the fallback below replaces the pointer, since the merge must know whether
  // the rows came from the package.
  const bool own_file = parsed != nullptr;
  if (!parsed && dlc >= 0) parsed = xtbl_open(MELEE_TABLE_FILE);
  if (!parsed) return false;
  table_problems problems;
  problems.table = "melee table";
  problems.label = MELEE_TABLE_FILE;
  // Static because the merged table's moves point into its strike data after this function has
  // returned.
  static melee_table read;
  bool ok = melee_table_read(dlc < 0 ? t.base : read, parsed, problems);
  xtbl_close(parsed);
  if (dlc < 0) {
    t.base_loaded = ok;
    t.package_active = false;
    return ok;
  }
  // A package without its own table uses the base one.
  ok = ok && merge_package(t.package, t.base, own_file ? read : melee_table());
  t.package_active = ok;
  return ok;
}

// Only the counts and marks are reset. The entries stay as they are until the next read writes
// over them, so strikes that point into them should be over before a reload.
void melee_tables_clear() {
  melee_tables& t = tables();
  t.base.move_count = t.base.data_count = 0;
  t.package.move_count = t.package.data_count = 0;
  t.base_loaded = t.package_active = false;
}

int melee_move_find(const char* name) { return find_in(active(), name); }

const melee_move* melee_move_get(int index) {
  return index >= 0 && index < active().move_count ? &active().moves[index] : nullptr;
}

int melee_move_count() { return active().move_count; }

// The given name is trimmed the same way as the table's names were, so one with a folder or an
// extension still matches. Null means that the move has no data for this very set; parent sets are
// the caller's matter.
const human_melee_combat_move_data* melee_move_data(const melee_move* move, const char* anim_set) {
  if (!move || !anim_set) return nullptr;
  char name[MELEE_NAME_SIZE];
  set_name_of(name, sizeof name, anim_set);
  const int slot = set_slot(*move, name);
  return slot >= 0 ? move->sets[slot] : nullptr;
}

melee_services& melee_services_get() { return g_services; }
void melee_services_reset() { g_services = DEFAULTS; }

// ---- strikes ----

const human_melee_combat_move_data* human_find_melee_attack(human* h, int move) {
  const anim_controller* c = human_anim_controller(h);
  if (!h || !h->info || !c || move < 0) return nullptr;
  const melee_move* m = melee_move_get(move);
  // The search climbs from the current set through its parents, so the most specific data wins and
  // a set without its own entry inherits the nearest parent's.
  for (const anim_set* set = c->current_set; m && set; set = set->parent)
    if (const human_melee_combat_move_data* d = melee_move_data(m, set->name)) return d;
  return nullptr;
}

// Starts a strike from data already chosen. The refusals, including an animation that will not
// play, come before any strike state changes, so false leaves a running strike as it was.
bool human_melee_attack(human* h, const human_melee_combat_move_data* data, bool force, bool running) {
  if (!h) return false;
  const int pending = h->heading_request.action_group;
  if (pending != -1 && group_plays(h, pending)) return false;
  // missing: the player's cover moves here; no cover strike is chosen, and a strike in cover plays
  // the strike data's own action.
  if (!data) return false;
  anim_controller* c = human_anim_controller(h);
  if (!c || anim_play_action(c, data->attack_action, HUMAN_GROUP_STRIKE, STRIKE_PLAY_FLAGS, 1.0f, 1.0f) < 0)
    return false;
  h->heading_request.action_group = HUMAN_GROUP_STRIKE;
  const bool melee_weapon = human_has_melee_weapon(h);
  // With a melee weapon, or when a player holds a non-inventory item, the alert timer is cleared
  // instead of being refreshed for 5000 ms.
  const bool quiet = (is_player(h) && human_holds_non_inventory_item(h)) || melee_weapon;
  if (quiet) h->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
  // The lock is taken only when no strike was running, since the update gives it back once at the
  // end. Counting a replaced strike twice would leave the weapon locked.
  if (!h->current_strike) ++h->weapon_lock;
  h->current_strike = data;
  // Zero marks a point as not yet known. The first update inside the impact window then just
  // records the position; without the reset it would sweep from where the last strike ended.
  h->strike_points[0] = h->strike_points[1] = vector3{};
  h->human_flags[1] |= HUMAN_F1_STRIKE_SWEEPING;
  h->strike_hit_effect_played = 0;
  h->strike_hit_count = 0;
  if (!quiet) human_refresh_alert_timer(h, STRIKE_ALERT_MS, false);
  if (human_is_falling_fast(h)) {
    physics_ray_request r;
    r.from = h->position + h->orientation.up * AIR_RAY_RAISE;
    r.to = r.from - h->orientation.up * AIR_RAY_LENGTH;
    r.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
    physics_hit_list hits;
    vector3 body;
    human_get_body_velocity(h, &body);
    // A fall counts as an air strike when the body rises faster than 1.0 or the short ray finds no
    // ground. This path returns before facing_step, so such a strike follows the look direction
    // and does not turn to an enemy.
    if (body.y > AIR_RISE_SPEED || !physics_ray_cast(&r, &hits)) {
      anim_controller_choose_variant(HUMAN_GROUP_STRIKE, c, ANIM_TAG_AIR, false);
      h->human_flags[2] |= HUMAN_F2_AIR_STRIKE;
      h->heading_request.kind = 1;
      h->heading_request.heading_offset = 0.0f;
      h->heading_request.direction = flat(look_direction(h));
      return true;
    }
  }
  facing_step(h, true, force, running);
  return true;
}

bool human_melee_attack_with_weapon(human* h, int index, bool force, bool running) {
  object* weapon = human_get_weapon(h);
  const weapon_info* row = weapon ? equipment_services_get().weapon_row_of(weapon) : nullptr;
  if (!row || index < 0 || index > 2) return false;
  // missing: the weapon's combo request; a strike still running refuses another.
  if (h->current_strike) return false;
  const weapon_row_view view = weapon_row_view_get(row);
  // The row lists the standing moves first and the crouching ones three places later, so index 1
  // reads entry 1 when standing and entry 4 when crouched.
  const int move = view.melee_moves[index + (h->crouch_state == 1 ? 3 : 0)];
  const human_melee_combat_move_data* data = human_find_melee_attack(h, move);
  if (!data) return false;
  return human_melee_attack(h, data, force, running);
}

void human_melee_update(human* h) {
  if (!h) return;
  if (!h->current_strike) {
    h->human_flags[2] &= ~HUMAN_F2_PRIMARY_IMPACT;
    return;
  }
  anim_controller* c = human_anim_controller(h);
  if (!(h->human_flags[2] & HUMAN_F2_AIR_STRIKE)) facing_step(h, false, false, false);
  // Either the timer or the flag ends the swing. melee_apply_hit starts the timer for 500 ms after
  // a blow that was stopped.
  if ((timestamp_valid(h->melee_recoil_timer) && !timestamp_elapsed(h->melee_recoil_timer)) ||
      (h->human_flags[1] & HUMAN_F1_MELEE_RECOIL)) {
    object* weapon = human_get_weapon(h);
    const bool sledge = !weapon || weapon_row_view_get(equipment_services_get().weapon_row_of(weapon)).weapon_class ==
                                       MELEE_CLASS_SLEDGEHAMMER;
    // While this reaction plays, the early return also skips the closing step below, so the strike
    // and its weapon lock are kept.
    if (sledge && human_anim_action_is(h, "impact from front")) return;
    h->human_flags[1] &= ~(HUMAN_F1_STRIKE_SWEEPING | HUMAN_F1_MELEE_RECOIL);
    anim_stop_action(HUMAN_GROUP_STRIKE, c, STRIKE_STOP_FRAMES);
  } else if (c && anim_controller_find_slot(HUMAN_GROUP_STRIKE, c) >= 0) {
    const human_melee_combat_move_data* data = h->current_strike;
    if ((h->human_flags[1] & HUMAN_F1_STRIKE_SWEEPING) &&
        anim_controller_marker_active(HUMAN_GROUP_STRIKE, c, anim_standard_marker(MARKER_IMPACT_START)) &&
        !anim_controller_marker_active(HUMAN_GROUP_STRIKE, c, anim_standard_marker(MARKER_IMPACT_END))) {
      h->human_flags[2] |= HUMAN_F2_PRIMARY_IMPACT;
      if (human_get_weapon(h)) {
        vector3 points[MELEE_STRIKE_POINTS];
        const int n = strike_points(h, points);
        for (int i = 0; i < n; ++i) {
          // Sweeping from the last position to the present one covers the whole path between two
          // updates, so a fast swing cannot jump over a thin target.
          if (!vector3_is_zero(h->strike_points[i])) melee_sweep(h, h->strike_points[i], points[i], false);
          h->strike_points[i] = points[i];
        }
      }
    }
    if (anim_controller_marker_triggered(HUMAN_GROUP_STRIKE, c, anim_standard_marker(MARKER_SECONDARY_IMPACT))) {
      // A mismatch between animation and table is only reported; the sweep below still runs with
      // the values the data holds.
      if (!(data->flags & MELEE_SECONDARY_IMPACT)) {
        const melee_move* move = melee_move_get(data->move_index);
        msg_set(
            "Melee animation for move %s in animation set %s has secondary impact trigger, but melee table "
            "entry lacks secondary impact data.",
            move ? move->name : "", data->anim_set);
        debug_printf("%s\n", thread_scratch_text());
      }
      vector3 from = h->position + h->orientation.up * data->hit_height;
      vector3 direction = h->orientation.forward;
      if (is_player(h)) {
        const vector3 look = look_direction(h);
        // How much steeper the player looks than the body points, held to 0.5 radians. A look with
        // y of 0.7 against a level body gives about 0.78 and is cut to 0.5. The inner clamps keep
        // rounding errors out of asin.
        const float angle =
            std::clamp(std::asin(std::clamp(look.y, -1.0f, 1.0f)) - std::asin(std::clamp(direction.y, -1.0f, 1.0f)),
                       -PITCH_LIMIT, PITCH_LIMIT);
        direction = vector3_rotated_about_unit_axis(direction, h->orientation.right, -angle);
      }
      vector3 camera_forward, camera_position;
      if (is_local(h) && h->movement_state == CAMERA_MODE_MELEE_SIGHT &&
          g_services.camera_frame(&camera_forward, &camera_position)) {
        from = camera_position;
        direction = camera_forward;
      }
      melee_sweep(h, from, from + direction * data->hit_range, true);
    }
  }
  // The strike lasts as long as its animation holds a slot. This is where current_strike is
  // dropped and the lock from human_melee_attack is given back, so a caller that stops updating a
  // striking character leaves its weapon locked.
  if (!c || anim_controller_find_slot(HUMAN_GROUP_STRIKE, c) < 0) {
    h->current_strike = nullptr;
    if (h->weapon_lock > 0) --h->weapon_lock;
    h->human_flags[2] &= ~(HUMAN_F2_PRIMARY_IMPACT | HUMAN_F2_AIR_STRIKE);
  }
}

// Strikes what lies between the two points and returns how many hits were applied. The physics
// cast supplies objects, add_swept_humans supplies characters, and both lists are merged before
// any blow lands, so that blows go from near to far.
int melee_sweep(human* h, const vector3& from, const vector3& to, bool secondary) {
  const human_melee_combat_move_data* data = h ? h->current_strike : nullptr;
  if (!data) return 0;
  sweep_filter_data filter{h, secondary};
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.radius = data->hit_radius;
  r.hit_mode = PHYSICS_HIT_ALL;
  r.filter_info = MELEE_SWEEP_INFO;
  r.filter_callback = sweep_accepts;
  r.filter_data = &filter;
  physics_hit_list hits;
  physics_linear_cast(&r, &hits);
  sweep_hit found[MELEE_SWEEP_HITS];
  int count = 0;
  // Humans only near the first thing the sweep meets: one behind a wall is not struck.
  const float reach = hits.count() > 0 ? hits[0].fraction + HUMAN_HIT_SLACK : 1.0f + HUMAN_HIT_SLACK;
  object* own_weapon = human_get_weapon(h);
  for (int i = 0; i < hits.count() && count < MELEE_SWEEP_HITS; ++i) {
    const physics_ray_hit& hit = hits[i];
    object* obj = object_from_handle(hit.object);
    if (!obj || obj == own_weapon || obj->type == OBJECT_TYPE_HUMAN) continue;
    // Keeps non-player characters from hitting the ground: zone surfaces less than 45 degrees from
    // level are skipped for them, while walls still count.
    if (!is_player(h) && obj->type == OBJECT_TYPE_ZONE && hit.normal.y > UPWARD_SURFACE) continue;
    const bool building = obj->type == OBJECT_TYPE_MOVER && obj->subtype == MOVER_SUBTYPE_BUILDING;
    bool seen = false;
    // Objects are struck once per sweep, but a building may be struck at several points, since the
    // duplicate test leaves it out.
    for (int j = 0; j < count && !building; ++j) seen = seen || found[j].obj == obj;
    if (!seen) found[count++] = {hit.fraction, obj, hit.position, hit.material_id_b};
  }
  count = add_swept_humans(h, from, to, data->hit_radius, reach, &filter, found, count);
  // The order matters because damage fades with each hit, so the nearest target takes the most. At
  // equal fractions objects stay ahead of humans.
  std::stable_sort(found, found + count,
                   [](const sweep_hit& a, const sweep_hit& b) { return a.fraction < b.fraction; });
  const vector3 s = vector3_normalized_safe(to - from);
  for (int i = 0; i < count; ++i) {
    const vector3 hv = found[i].point - centre_point(h);
    // The double cross product keeps the part of the sweep at right angles to the line from the
    // attacker's centre to the hit. With the hit at (0, 0, 2) and a sweep along (0.6, 0, 0.8) it
    // gives (2.4, 0, 0), normalized to (1, 0, 0): the blow pushes sideways, along the swing.
    vector3 d = vector3_normalized_safe(vector3_cross(vector3_cross(hv, s), hv));
    // A thrust straight along that line leaves nothing at right angles, so the sweep's own
    // direction is used.
    if (vector3_is_zero(d)) d = s;
    human* victim = found[i].obj->type == OBJECT_TYPE_HUMAN ? human_of(found[i].obj) : nullptr;
    play_hit_effect(h, found[i].obj, victim, found[i].point, -d, found[i].material);
    object* weapon = human_get_weapon(h);
    melee_apply_hit(found[i].obj, found[i].point, -d, d,
                    weapon ? equipment_services_get().weapon_row_of(weapon) : nullptr, h, data, found[i].material,
                    true);
  }
  // One shake per sweep, however many hits it had, and only when the camera follows this attacker.
  if (count > 0 && h->current_strike && g_services.camera_target() == h->handle && data->shake)
    g_services.camera_shake_start(data->shake, 1.0f);
  return count;
}

float melee_damage(object* struck, const human_melee_combat_move_data* data, human* attacker) {
  if (!data) return DAMAGE_WITHOUT_DATA;
  float damage = data->default_damage;
  if (struck && struck->type == OBJECT_TYPE_HUMAN) {
    if (struck->subtype == OBJECT_SUBTYPE_PLAYER) {
      damage = is_player(attacker) ? data->player_damage_from_player : data->player_damage_from_npc;
    } else {
      damage = data->npc_damage;
    }
  } else if (struck && struck->type == OBJECT_TYPE_MOVER) {
    damage = data->structure_damage;
    if (multi_match_active()) damage *= g_character_tweaks.mp_melee_structure_multiplier;
  } else if (struck && struck->type == VEHICLE_OBJECT_TYPE) {
    damage = data->vehicle_damage;
  }
  // Earlier hits of the same strike weaken this one. With 50 damage and 25 earlier hits the share
  // is 0.2 + 0.8 * 0.75 = 0.8, giving 40; from 100 hits on it stays at 0.2, giving 10. Without an
  // attacker there is no fading.
  const float h =
      attacker ? std::clamp(static_cast<float>(attacker->strike_hit_count) / HIT_COUNT_SCALE, 0.0f, 1.0f) : 0.0f;
  return damage * (DAMAGE_FLOOR + (1.0f - DAMAGE_FLOOR) * (1.0f - h));
}

// Applies one blow: shield, knockdown, damage, then recoil. The data may be null; the blow then
// carries the fixed damage and no impulse.
void melee_apply_hit(object* struck, const vector3& point, const vector3& normal, const vector3& direction,
                     const weapon_info* weapon, human* attacker, const human_melee_combat_move_data* data,
                     uint8_t material, bool recoil_allowed) {
  if (!struck || !attacker) return;
  // missing: an item hanging from a turret standing for the turret.
  human* victim = struck->type == OBJECT_TYPE_HUMAN ? human_of(struck) : nullptr;
  if (victim) {
    const vector3 reference = data && (data->flags & MELEE_SECONDARY_IMPACT)
                                  ? attacker->position + attacker->orientation.up * data->hit_height
                                  : centre_point(attacker);
    // A shield turned towards the attacker swallows the blow whole: no damage, no hit counted and
    // no recoil.
    if (human_shield_faces_point(victim, reference, false)) return;
  }
  if (victim && !is_player(victim)) {
    if (data && (data->flags & MELEE_ALWAYS_KNOCK_DOWN) && !human_is_protected_character(victim)) {
      human_enter_ragdoll(victim, false, static_cast<int>(attacker->handle));
      timestamp_set(victim->ragdoll_timer, 1500);
    }
    // A strike that knocks non-player characters back asks their AI for a knockdown.
    if (data && (data->flags & MELEE_NPC_KNOCKBACK)) character_ai_services_get().npc_ai_knock_back(victim);
  }
  const float damage = melee_damage(struck, data, attacker);
  const float size = data ? (victim ? data->ragdoll_impulse : data->impact_force) : 0.0f;
  const float away = data ? data->away_impulse_scale : 0.0f;
  // The blow's direction plus a share of the attacker's forward axis, so targets are also pushed
  // away. Direction (1, 0, 0), forward (0, 0, 1), away 0.5 and size 200 give (200, 0, 100).
  const vector3 impulse = (direction + attacker->orientation.forward * away) * size;
  // Counted after the damage was worked out, so the first hit of a strike lands in full.
  ++attacker->strike_hit_count;
  bool counted;
  if (victim) {
    counted = take_melee_hit(victim, attacker, damage, impulse, point, normal, 0, attacker);
  } else {
    counted = g_services.object_take_melee_hit(struck, damage, point, impulse, attacker->handle, weapon);
  }
  // Body armor makes the weapon bounce even though the hit was taken, but not in multiplayer
  // matches or party mode.
  const bool armored = victim && victim->info && !multi_match_active() && !multi_party_mode_active() &&
                       (victim->info->flags2 & CHARACTER2_BODY_ARMOR) != 0;
  if ((!counted || armored) && recoil_allowed) {
    if (g_services.camera_target() == attacker->handle && human_has_melee_weapon(attacker))
      g_services.camera_shake_start_by_name("hammer_stop", 1.0f);
    // Zones do not make non-player characters recoil, so scenery in the way does not cut their
    // strikes short.
    if (is_player(attacker) || struck->type != OBJECT_TYPE_ZONE) {
      human_melee_recoil(attacker);
      timestamp_set(attacker->melee_recoil_timer, RECOIL_MS);
    }
  }
  (void)material;
}

bool human_is_blocking_melee(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  if (!c) return false;
  return anim_controller_find_slot(ACTION_BLOCK_LOW, c) >= 0 || anim_controller_find_slot(ACTION_BLOCK_HIGH, c) >= 0 ||
         anim_controller_base_is(c, STATE_WALK_BLOCK);
}

bool human_melee_busy(const human* h) { return h && h->current_strike; }

// Only the victim's death rules damage out here; whether the two are friendly is not asked.
bool human_melee_can_damage(const human* attacker, human* victim) { return attacker && victim && !victim->is_dead(); }

namespace {

// The checks every attack passes before it starts, and the actions it cuts short: false when none
// may start now.
bool melee_attack_prepare(human* h, object* weapon, const weapon_row_view& view) {
  // A player in cover may strike without leaving it only as the local player, with a melee weapon
  // whose row does not forbid cover. Otherwise the cover is ended below.
  const bool cover_melee = h->is_local_player && h->movement_state == HUMAN_ACTION_STATE_COVER &&
                           human_has_melee_weapon(h) && !(view.flags & WEAPON_ROW_DISABLE_PLAYER_COVER);
  if (h->ragdoll_state != 0 && h->ragdoll_state != 4) return false;
  if (multi_party_mode_active() &&
      (multiplayer_services_get().party_mode_state() != PARTY_MODE_MELEE || view.ammo_type != WEAPON_ROW_AMMO_MELEE))
    return false;
  if (multi_match_active() && !multiplayer_services_get().multi_mode_weapon_allowed(
                                  h, equipment_services_get().weapon_row_of(weapon), MELEE_USE))
    return false;
  anim_controller* c = human_anim_controller(h);
  // Firing is stopped before the equip and held-action test, so an attack refused by that test has
  // already ended it. The refusals above this point change nothing.
  if (group_plays(h, HUMAN_GROUP_FIRE)) anim_stop_action(HUMAN_GROUP_FIRE, c, 0);
  if (group_plays(h, HUMAN_GROUP_EQUIP) || group_plays(h, HUMAN_GROUP_HELD_ACTION)) return false;
  if (is_player(h) && h->movement_state == HUMAN_ACTION_STATE_COVER && !cover_melee) human_end_cover(h, 0);
  if (group_plays(h, GROUP_IDLE_VARIATION)) anim_stop_action(GROUP_IDLE_VARIATION, c, 0);
  return true;
}

// The bookkeeping after an attack started (index -1: an attack not among the weapon's moves).
void melee_attack_started(human* h, int index) {
  if (multi_match_active() && index >= 0 && index <= MELEE_INDEX_LAST) {
    // The strike's two-bit counter, replicated to the other machines.
    const int shift = 1 + 2 * index;
    const uint32_t counter = ((h->human_state_flags >> shift) + 1) & 0x3u;
    h->human_state_flags = (h->human_state_flags & ~(0x3u << shift)) | (counter << shift);
  }
  if (!(h->human_flags[2] & F2_NO_HELD_ACTION)) h->held_action_mode = is_player(h) ? HELD_ACTION_MODE_CARRY : 0;
  if (is_player(h)) {
    player* p = static_cast<player*>(h);
    if (p->zoom_mode != 0 && !human_movement_hooks_get().turret_keeps_zoom(p)) player_leave_zoom(p);
  }
}

}  // namespace

bool human_start_melee_attack(human* h, int index, bool force, bool running) {
  object* weapon = human_get_weapon(h);
  if (!weapon || h->status.turret != OBJECT_HANDLE_NONE) return false;
  const weapon_row_view view = weapon_row_view_get(equipment_services_get().weapon_row_of(weapon));
  if (!melee_attack_prepare(h, weapon, view)) return false;
  // A thrown charge not in the render world (its item is not drawn) strikes with the second move.
  if ((view.ammo_type == WEAPON_ROW_AMMO_MELEE || index == MELEE_INDEX_LAST) &&
      view.weapon_class == WEAPON_ROW_CLASS_THROWN_CHARGE && !weapon->has_flag_b(OBJECT_B_STREAMED_IN))
    index = MELEE_INDEX_SECOND;
  // Other weapons skip the strike and go straight to the bookkeeping, so true does not by itself
  // mean that a strike animation plays.
  if ((view.ammo_type == WEAPON_ROW_AMMO_MELEE || index == MELEE_INDEX_LAST) &&
      !human_melee_attack_with_weapon(h, index, force, running))
    return false;
  melee_attack_started(h, index);
  return true;
}

// Starts a strike the caller has already chosen, past the weapon's move list. The preparation has
// to pass first, because it ends actions that would play alongside the strike. The index of -1
// leaves the replicated counters as they are.
bool human_start_melee_strike(human* h, const human_melee_combat_move_data* data, bool force, bool running) {
  object* weapon = h ? human_get_weapon(h) : nullptr;
  if (!data || !weapon || h->status.turret != OBJECT_HANDLE_NONE) return false;
  const weapon_row_view view = weapon_row_view_get(equipment_services_get().weapon_row_of(weapon));
  if (!melee_attack_prepare(h, weapon, view) || !human_melee_attack(h, data, force, running)) return false;
  melee_attack_started(h, -1);
  return true;
}

bool human_start_attack(human* h, int kind) {
  // Kinds 0 and 1 both give move 0, and higher kinds are one above their index, so kind 3 gives
  // move 2.
  return human_start_melee_attack(h, kind == 0 ? 0 : kind - 1, false, false);
}

bool melee_check_register() { return table_check_register(MELEE_TABLE_FILE, melee_check); }
