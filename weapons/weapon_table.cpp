/*
 * Builds the table of weapon rows from parsed XML records and answers lookups by name, checksum,
 * id, index and inventory item. Loading works in passes: a fresh pass appends rows, while later
 * passes write over rows found by exact name, either with multiplayer overrides or with the normal
 * records again to undo them. Each record runs through a fixed chain of steps that share one
 * record_reader, and later steps use fields set by earlier ones. Lookups hand out pointers into
 * the rows, which the next base load resets and sorts anew.
 */
#include "weapons/weapon_table.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "app/upgrades.h"
#include "base/hash.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "camera/camera_shake.h"
#include "characters/anim/anim_names.h"
#include "services/audio_services.h"
#include "weapons/aim_drift.h"
#include "weapons/firing_patterns.h"
#include "weapons/item_table.h"
#include "world/effect_hooks.h"
#include "world/inventory_items.h"
#include "world/materials.h"
#include "world/table_fields.h"
#include "world/team.h"

// The list is passed to xtbl_read_flags without any values, so a name's flag can only follow from
// its place here. Moving a name would change the meaning of the WEAPON_* flag constants tested
// elsewhere.
const char* const WEAPON_FLAG_NAMES[WEAPON_FLAG_COUNT] = {"armor piercing",
                                                          "can fine aim",
                                                          "can scope",
                                                          "shatter",
                                                          "held in left hand",
                                                          "draw projectile in opposite hand",
                                                          "silent bullets",
                                                          "penetrating bullets",
                                                          "non-inventory",
                                                          "use even spread",
                                                          "disable player cover",
                                                          "mp selectable",
                                                          "is obvious weapon",
                                                          "auto-aim curved trail",
                                                          "looping effects",
                                                          "never in cabinet",
                                                          "use secondary weapon heat",
                                                          "dont drop on death"};

// The order carries the meaning here too: each place must agree with the matching
// WEAPON_PROJECTILE_* constant.
const char* const WEAPON_PROJECTILE_FLAG_NAMES[WEAPON_PROJECTILE_FLAG_COUNT] = {"rocket flight",
                                                                                "attach on impact",
                                                                                "detonate on impact",
                                                                                "detonate on explosion impact",
                                                                                "bounce on impact",
                                                                                "attach to ground",
                                                                                "align orient to flightpath",
                                                                                "placeable",
                                                                                "tossable",
                                                                                "MP IED",
                                                                                "dont attach to humans",
                                                                                "pseudoseek",
                                                                                "damage on impact",
                                                                                "air bomb",
                                                                                "use cloud spline",
                                                                                "immediate effect detach",
                                                                                "allow mid air detonation",
                                                                                "attach orient to flight path"};

// A row stores its class as an index into this list, and weapon_class_from_name searches the same
// list. The order must therefore match the WEAPON_CLASS_* constants.
const char* const WEAPON_CLASS_NAMES[WEAPON_CLASS_COUNT] = {"bullet",
                                                            "launcher",
                                                            "thrown",
                                                            "thrown_charge",
                                                            "thrown_mine",
                                                            "thrown_grenade",
                                                            "melee",
                                                            "melee_sledgehammer",
                                                            "melee_gutter",
                                                            "grinder",
                                                            "arc_welder",
                                                            "nano_rifle",
                                                            "mass_driver",
                                                            "harpoon",
                                                            "singularity_bomb",
                                                            "repair",
                                                            "flame"};

// The stored trigger type is the index, so "automatic" has to stay at the place
// WEAPON_TRIGGER_AUTOMATIC names.
const char* const WEAPON_TRIGGER_TYPE_NAMES[WEAPON_TRIGGER_TYPE_COUNT] = {"single", "automatic", "charge"};

namespace {

// Degrees in the table, radians in the rows.
constexpr float DEGREES_TO_RADIANS = 0.017453f;
// The one inventory item that several weapons may share without the link step reporting it.
constexpr const char* GENERIC_INVENTORY_ITEM = "generic_inventory_item";
// Element names in the order of the row's melee_moves: index 3 holds the move named by
// "CrouchingPrimary".
constexpr const char* MELEE_MOVE_NAMES[WEAPON_MELEE_MOVES] = {"StandingPrimary",    "StandingSecondary",
                                                              "StandingTertiary",   "CrouchingPrimary",
                                                              "CrouchingSecondary", "CrouchingTertiary"};

// Stands in for three different lookups in the default hooks; -1 is also what the readers store
// for a name that finds nothing.
int no_row(const char*) { return -1; }
// Without the explosion table's answer no explosion harms structures.
float no_vehicle_damage(const explosion_info*) { return 0.0f; }

// The defaults find nothing: the game installs the lookups of the tables the rows name.
const weapon_table_hooks DEFAULT_HOOKS{no_row, no_row, no_row, no_vehicle_damage};
weapon_table_hooks g_hooks = DEFAULT_HOOKS;

// One record being read: the pass decides what an absent element means.
struct record_reader {
  // Consulted for the projectile model, whose lookup differs while a table is being checked.
  weapon_table& table;
  weapon_info& row;
  const xml_node* record;
  bool fresh;       // fresh defaults for absent elements (the fresh and the restoring passes)
  bool keep_texts;  // the restoring pass: the name and texts are the row's own
  // The pool that takes the copies of the record's texts: the base pool or the package pool, as
  // the pass decides.
  string_pool& strings;
  table_problems& problems;
  bool ok = true;  // false once a required element is missing in the fresh pass
};

// Whether the child is there; a required child missing in the fresh pass is noted and refuses the
// record. Override passes keep the current value of any absent element.
bool present(record_reader& r, const xml_node* group, const char* name, bool required) {
  // Presence is tested apart from reading so that the same read functions serve all passes: an
  // absent element leaves the field alone, and what it then holds was settled beforehand, by a
  // fresh row, a reset or a copied default.
  if (xtbl_find(group, name)) return true;
  if (required && r.fresh) {
    xtbl_get_required(group, name);
    r.problems.note(group);
    // The refusal is only remembered here. Reading goes on, so one run can note several problems
    // of the same record.
    r.ok = false;
  }
  return false;
}

void read_float(record_reader& r, float* out, const xml_node* group, const char* name, bool required = false) {
  if (present(r, group, name, required)) table_optional_float(out, group, name, r.problems);
}

void read_int(record_reader& r, int32_t* out, const xml_node* group, const char* name, bool required = false,
              int32_t min = INT32_MIN, int32_t max = INT32_MAX) {
  if (present(r, group, name, required)) table_optional_int(out, group, name, r.problems, min, max);
}

void read_short(record_reader& r, int16_t* out, const xml_node* group, const char* name, bool required = false) {
  // Starting from the current value means an absent element writes the same number back.
  int32_t value = *out;
  read_int(r, &value, group, name, required, INT16_MIN, INT16_MAX);
  *out = static_cast<int16_t>(value);
}

void read_byte(record_reader& r, uint8_t* out, const xml_node* group, const char* name) {
  int32_t value = *out;
  // The limits passed are those of the target type, so a value within them survives the cast back
  // to a byte.
  read_int(r, &value, group, name, false, 0, UINT8_MAX);
  *out = static_cast<uint8_t>(value);
}

// A float given in degrees, kept in radians.
void read_degrees(record_reader& r, float* out, const xml_node* group, const char* name) {
  // Read into a local first, so a failed read leaves the field as it was. For example, 5 degrees
  // are kept as 5 * 0.017453 = 0.087265.
  float degrees;
  if (!present(r, group, name, false) || !table_optional_float(&degrees, group, name, r.problems)) return;
  *out = degrees * DEGREES_TO_RADIANS;
}

// An angle in degrees kept as the cosine of its half.
void read_cone(record_reader& r, float* out, const xml_node* group, const char* name) {
  // A full angle of 60 degrees gives cos(30 degrees), about 0.866. The wider the cone, the smaller
  // the stored number, so comparisons against it run the opposite way from comparisons of angles.
  float degrees;
  if (!present(r, group, name, false) || !table_optional_float(&degrees, group, name, r.problems)) return;
  *out = std::cos(degrees * DEGREES_TO_RADIANS * 0.5f);
}

// Whole milliseconds kept as seconds.
void read_milliseconds(record_reader& r, float* out, const xml_node* group, const char* name, bool required) {
  // 250 in the table becomes 0.25. Zero is passed as the lower limit for the delay.
  int32_t ms;
  if (!present(r, group, name, required) || !table_optional_int(&ms, group, name, r.problems, 0)) return;
  *out = static_cast<float>(ms) / 1000.0f;
}

// A name looked up by `find` when the child is there (-1 when it names nothing).
void read_row_name(record_reader& r, int32_t* out, const xml_node* group, const char* name, int (*find)(const char*)) {
  // An absent child keeps the current value, while a child that is there without text sets -1. An
  // override can use this to take an effect or sound away.
  if (!present(r, group, name, false)) return;
  const char* text = table_text(group, name);
  *out = text ? find(text) : -1;
}

void read_shake(record_reader& r, const camera_shake** out, const xml_node* group, const char* name) {
  // Once the child is there, the result of the lookup replaces the old shake whatever it is.
  if (present(r, group, name, false)) *out = camera_shake_find(table_text(group, name));
}

void read_explosion(record_reader& r, const explosion_info** out, const char* name) {
  // Like the names above, a child without text clears the field, here to null.
  if (!present(r, r.record, name, false)) return;
  const char* text = table_text(r.record, name);
  *out = text ? world_effect_hooks_get().explosion_from_name(text) : nullptr;
}

// A type name of `names`; an unknown name gives -1 with the reader's message.
void read_type(record_reader& r, int32_t* out, const char* name, const char* const* names, int count, bool required) {
  const xml_node* child = xtbl_find(r.record, name);
  if (!present(r, r.record, name, required)) return;
  *out = xtbl_read_type(child, names, count);
  // An unknown name is noted but does not refuse the record: the row stays with -1 in this field.
  // Only a missing required element sets ok to false.
  if (*out < 0) r.problems.note(child);
}

const char* pooled_text(record_reader& r, const char* text) {
  // The row points at the pool's copy, not at the text in the XML tree, because the tree is closed
  // after loading.
  const char* kept = r.strings.add(text);
  if (!kept) {
    msg_set("No room for the text \"%.40s\" (%zu bytes of weapon texts used)", text, r.strings.used());
    r.problems.note(r.record);
  }
  return kept;
}

// Step 1: the name (fresh pass) and the unique id.
bool read_identity(record_reader& r, const char* name) {
  // The restoring pass is fresh as well, but its name was already copied from the old row. Sending
  // it to the comparison below avoids adding the same text to the pool again.
  if (r.fresh && !r.keep_texts) {
    // A full pool refuses the record at once, since the lookups compare row names and need one to
    // be there.
    if (!(r.row.name = pooled_text(r, name))) return false;
    // This checksum is what weapon_table_find compares, so it must be made by the same function
    // that the lookup uses.
    r.row.name_checksum = checksum_stri(r.row.name).value;
  } else if (strcmp(r.row.name, name) != 0) {
    return false;
  }
  // WEAPON_ID_NONE is accepted as a value, but weapon_info_find_by_id refuses to search for it, so
  // a row with it cannot be found by id.
  read_int(r, &r.row.unique_id, r.record, "Unique_ID", true, 0, WEAPON_ID_NONE);
  return true;
}

// Steps 2 and 3: the dummy state, the item rows, the team, the texts and the impact groups.
void read_links(record_reader& r) {
  weapon_info& row = r.row;
  bool dummy = false;
  // The flag starts from false in each pass, so a record without the element describes a real
  // weapon.
  table_optional_bool(&dummy, r.record, "dummy", r.problems);
  row.dummy = dummy;
  // Both links are cleared in each pass, overrides included. A record that does not name its item
  // or inventory item ends up with none, and a dummy keeps null even when it names them.
  row.item = nullptr;
  row.inventory_item = nullptr;
  if (!dummy) {
    if (const char* item = table_text(r.record, "Item_3d")) row.item = item_info_find(item);
    if (const char* item = table_text(r.record, "Inventory_Item"))
      row.inventory_item = inventory_item_info_from_name(item);
  }
  const char* team = table_text(r.record, "Default_team");
  // The team follows the same rule as the links: no element means -1, also in an override pass.
  row.default_team = team ? team_from_name(team) : -1;
  // Texts are stored once, when the row is first made. An override record's icon, reticule and
  // kill phrase names are not read, and the restoring pass has already taken them over from the
  // old row.
  if (r.fresh && !r.keep_texts) {
    const struct {
      const char** field;
      const char* name;
    } texts[] = {{&row.icon_name, "icon_name"},
                 {&row.small_icon_name, "small_icon_name"},
                 {&row.reticule_name, "reticule_name"},
                 {&row.fine_aim_reticule, "fine_aim_reticule"},
                 {&row.kill_phrase, "mp_kill_phrase"}};
    for (const auto& t : texts)
      if (const char* text = table_text(r.record, t.name)) *t.field = pooled_text(r, text);
  }
  row.melee_group = impact_group_index(table_text(r.record, "Melee_Group"));
  row.bullet_group = bullet_group_index(table_text(r.record, "Bullet_Group"));
}

// Step 4: the fresh pass starts from no flags; an override pass only adds flags.
void read_flags(record_reader& r) {
  // The restoring pass counts as fresh, and this reset is what removes the flags a multiplayer
  // override added. An override on its own cannot take a flag away.
  if (r.fresh) r.row.flags = 0;
  // The mask keeps the low 24 bits of the result; the 18 names of the list fit within them.
  if (const xml_node* flags = xtbl_find(r.record, "Flags"))
    r.row.flags |= xtbl_read_flags(flags, WEAPON_FLAG_NAMES, WEAPON_FLAG_COUNT, true) & 0xffffffu;
}

void read_visuals(record_reader& r) {
  const xml_node* visuals = xtbl_find(r.record, "Visuals");
  // Without the group all visual fields keep what they hold: defaults in a fresh pass, the row's
  // current values in an override pass.
  if (!visuals) return;
  weapon_info& row = r.row;
  // Pairs each field with its element name, so a new effect needs one more entry here and no
  // further reading code.
  const struct {
    int32_t* field;
    const char* name;
  } effects[] = {{&row.muzzle_flash_effect, "Muzzle_Flash"},
                 {&row.muzzle_smoke_effect, "Muzzle_Smoke"},
                 {&row.special_hit_effect, "Special_Hit_Effect"},
                 {&row.special_effect, "Special_Effect"},
                 {&row.secondary_special_effect, "Secondary_Special_Effect"},
                 {&row.overheated_effect, "Overheated_effect"},
                 {&row.tracer_effect, "Tracer_Effect"}};
  for (const auto& e : effects) read_row_name(r, e.field, visuals, e.name, g_hooks.effect_find);
  read_shake(r, &row.fire_camera_shake, visuals, "Fire_Camera_Shake");
  read_shake(r, &row.secondary_camera_shake, visuals, "Secondary_Camera_Shake");
  read_shake(r, &row.player_hit_camera_shake, visuals, "Player_Hit_Camera_Shake");
  if (present(r, visuals, "Attachment_prop", false)) {
    const char* prop = table_text(visuals, "Attachment_prop");
    // Emptied before the checks, so a prop that is too long leaves an empty name and not the one
    // from an earlier pass.
    row.attachment_prop[0] = 0;
    // The buffer also has to hold the terminating zero, so the longest name that fits is one
    // character shorter than the buffer.
    if (prop && strlen(prop) >= WEAPON_ATTACHMENT_PROP_SIZE) {
      msg_set("Weapon \"%s\": the attachment prop \"%.40s...\" is longer than %zu characters; it is left out", row.name,
              prop, WEAPON_ATTACHMENT_PROP_SIZE - 1);
      r.problems.note(xtbl_find(visuals, "Attachment_prop"));
    } else if (prop) {
      // The extra byte copies the terminating zero.
      memcpy(row.attachment_prop, prop, strlen(prop) + 1);
    }
  }
  read_byte(r, &row.tracer_frequency, visuals, "Tracer_Frequency");
}

// The NPC list restarts when its element is there and keeps at most 16 names with a foley id.
void read_npc_fire_sounds(record_reader& r, const xml_node* npc) {
  weapon_info& row = r.row;
  // Resetting the count makes this list a replacement: an override with its own element drops the
  // earlier names instead of adding to them.
  row.npc_fire_sound_count = 0;
  for (const xml_node* child = npc->child; child; child = child->next) {
    // Tested before the name is looked up, so the array cannot overflow; further names are ignored
    // without a message.
    if (row.npc_fire_sound_count == WEAPON_NPC_FIRE_SOUNDS_MAX) break;
    const int id = child->text ? audio_services_get().foley_find(child->text) : -1;
    // A name without a foley id takes no slot. Three names of which the second is unknown give two
    // entries, at 0 and 1.
    if (id >= 0) row.npc_fire_sounds[row.npc_fire_sound_count++] = id;
  }
}

void read_sounds(record_reader& r) {
  weapon_info& row = r.row;
  const xml_node* sounds = xtbl_find(r.record, "Sounds");
  if (!sounds) return;
  const struct {
    int32_t* field;
    const char* name;
  } foleys[] = {{&row.fire_sound, "Fire_Sound"},       {&row.secondary_sound, "Secondary_Sound"},
                {&row.upgrade_sound, "Upgrade_Sound"}, {&row.reload_sound, "Reload_Sound"},
                {&row.no_ammo_sound, "No_Ammo_Sound"}, {&row.special_sound, "Special_Sound"},
                {&row.flyby_sound, "Flyby_Sound"}};
  for (const auto& f : foleys) read_row_name(r, f.field, sounds, f.name, audio_services_get().foley_find);
  read_int(r, &row.reload_sound_delay, sounds, "Reload_Sound_Delay");
  read_float(r, &row.sound_radius, sounds, "Sound_Radius");
  if (const xml_node* npc = xtbl_find(sounds, "NPC_Fire_Sounds")) read_npc_fire_sounds(r, npc);
}

// Step 5: class, animation group, move speeds, visuals and sounds.
void read_kind(record_reader& r) {
  weapon_info& row = r.row;
  // Must be read before the end of the record, since the class separates launchers, grinders and
  // grenades in later decisions; without the element a fresh record is refused.
  read_type(r, &row.weapon_class, "Weapon_Class", WEAPON_CLASS_NAMES, WEAPON_CLASS_COUNT, true);
  if (present(r, r.record, "Animation_Group", true)) {
    const char* group = table_text(r.record, "Animation_Group");
    row.anim_group = anim_group_from_name(group);
    // A group that is there but unknown is reported and stays negative in the row; only a missing
    // element refuses a fresh record.
    if (row.anim_group < 0) {
      msg_set("\"%s\" is not a valid type string!", group ? group : "");
      r.problems.note(xtbl_find(r.record, "Animation_Group"));
    }
  }
  read_float(r, &row.player_move_speed, r.record, "Player_Move_Speed");
  read_float(r, &row.npc_move_speed, r.record, "NPC_Move_Speed");
  read_visuals(r);
  read_sounds(r);
}

void read_melee_attacks(record_reader& r) {
  const xml_node* melee = xtbl_find(r.record, "MeleeAttacks");
  // A weapon may lack the whole group. Once the group exists, though, each of its moves is
  // expected.
  if (!melee) return;
  for (int i = 0; i < WEAPON_MELEE_MOVES; ++i) {
    const xml_node* move = table_required_child(melee, MELEE_MOVE_NAMES[i], r.problems);
    if (!move) {
      // The conjunction keeps an earlier refusal: a fresh record is refused here, an override
      // keeps ok as it was and goes on to the next move.
      r.ok = r.ok && !r.fresh;
      continue;
    }
    r.row.melee_moves[i] = move->text ? g_hooks.melee_move_find(move->text) : -1;
  }
}

// Step 6: trigger and ammunition, the ammunition counts, the delays, melee moves and explosions.
void read_ammunition(record_reader& r) {
  weapon_info& row = r.row;
  read_type(r, &row.trigger_type, "Trigger_Type", WEAPON_TRIGGER_TYPE_NAMES, WEAPON_TRIGGER_TYPE_COUNT, false);
  // The ammunition type decides further on whether read_projectile looks at the record at all, so
  // this step has to come before it.
  read_type(r, &row.ammo_type, "Ammo_Type", ammo_type_names(), AMMO_TYPE_COUNT, false);
  read_short(r, &row.magazine_size, r.record, "Magazine_Size", true);
  read_short(r, &row.magazines, r.record, "Num_Magazines", true);
  read_short(r, &row.max_rounds, r.record, "Max_Rounds", true);
  read_short(r, &row.max_rounds_upgrade, r.record, "Max_Rounds_Upgrade");
  read_short(r, &row.ammo_box_restock, r.record, "Ammo_Box_Restock", true);
  read_milliseconds(r, &row.refire_delay, r.record, "Default_Refire_Delay", true);
  read_milliseconds(r, &row.prefire_delay, r.record, "Prefire_Delay", false);
  // The copy must stand between the two reads: it needs the new refire delay and must not
  // overwrite the NPC's own. It is made in each pass, so an override without "NPC_Refire_Delay"
  // leaves NPCs with the general delay even if the row had its own before.
  row.npc_refire_delay = row.refire_delay;
  read_milliseconds(r, &row.npc_refire_delay, r.record, "NPC_Refire_Delay", false);
  // A zero written for NPCs becomes one millisecond. The test for the element spares a zero that
  // was merely copied from the general refire delay.
  if (row.npc_refire_delay == 0.0f && xtbl_find(r.record, "NPC_Refire_Delay")) row.npc_refire_delay = 0.001f;
  read_int(r, &row.reload_delay, r.record, "Default_Reload_Delay");
  read_melee_attacks(r);
  read_explosion(r, &row.explosion, "Explosion");
  read_explosion(r, &row.ai_explosion, "AIExplosion");
}

// Step 7: cones, spreads and the remaining floats.
void read_aim(record_reader& r) {
  weapon_info& row = r.row;
  const xml_node* rec = r.record;
  read_cone(r, &row.fire_cone, rec, "Fire_Cone_Angle");
  read_cone(r, &row.even_spread_accuracy, rec, "Even_Spread_Accuracy_Angle");
  read_byte(r, &row.shots_per_round, rec, "Shots_Per_Round");
  read_degrees(r, &row.spread_max, rec, "Spread_Max");
  read_degrees(r, &row.spread_min, rec, "Spread_Min");
  // Fine aim falls back to the ordinary spread, so this copy has to come after the spreads and
  // before the fine aim elements. With a Spread_Max of 4 degrees and no fine aim value, both are 4
  // degrees in radians. An override pass skips the copy, so changing Spread_Max alone leaves the
  // fine aim spread as it was.
  if (r.fresh) {
    row.spread_fine_aim_max = row.spread_max;
    row.spread_fine_aim_min = row.spread_min;
  }
  read_degrees(r, &row.spread_fine_aim_max, rec, "Spread_Fine_Aim_Max");
  read_degrees(r, &row.spread_fine_aim_min, rec, "Spread_Fine_Aim_Min");
  read_degrees(r, &row.npc_spread_max, rec, "NPC_Spread_Max");
  read_degrees(r, &row.npc_spread_min, rec, "NPC_Spread_Min");
  read_short(r, &row.to_spread_min, rec, "To_Spread_Min");
  read_short(r, &row.to_spread_max, rec, "To_Spread_Max");
  read_float(r, &row.spread_multiplier_run, rec, "Spread_Multiplier_Run");
  read_float(r, &row.ragdoll_force_shoot, rec, "Ragdoll_Force_Shoot");
  read_float(r, &row.ragdoll_chance, rec, "Ragdoll_Chance");
  read_float(r, &row.recoil_kick, rec, "Recoil_Kick");
  // The table's number is scaled by 1000 before it is kept: 2.5 becomes 2500. A failed read leaves
  // the field alone.
  float impulse;
  if (present(r, rec, "RecoilImpulse", false) && table_optional_float(&impulse, rec, "RecoilImpulse", r.problems))
    row.recoil_impulse = impulse * 1000.0f;
  read_int(r, &row.reload_time, rec, "Reload_Delay");
  read_float(r, &row.overheat_cool_down_time, rec, "Overheat_Cool_Down_Time");
  read_float(r, &row.overheat_per_shot, rec, "Overheat_Percent_Per_Shot");
  read_float(r, &row.dropped_ammo_scale, rec, "Dropped_ammo_scale");
  read_float(r, &row.bullet_hole_scale, rec, "Bullet_hole_scale");
  read_float(r, &row.headshot_multiplier, rec, "Headshot_Multiplier");
  // The row keeps the inverse of the magnification: 4 in the table gives a zoom of 0.25. The lower
  // limit of 0.001 passed to the read keeps the divisor away from zero.
  float magnification;
  if (present(r, rec, "Zoom_Magnification", false) &&
      table_optional_float(&magnification, rec, "Zoom_Magnification", r.problems, 0.001f))
    row.zoom = 1.0f / magnification;
  read_float(r, &row.autoaim_override, rec, "Autoaim_override");
  read_float(r, &row.npc_autoaim, rec, "NPC_autoaim");
  // The one required element of this step: a fresh record without it is refused. In an override
  // pass its absence gives the default, since reset_override_fields has already cleared the field.
  read_float(r, &row.aim_assist, rec, "aim_assist", true);
  read_float(r, &row.alert_level_multiplier, rec, "Alert_Level_Multiplier");
}

// Step 8: ranges; the AI penetrating distance only with "penetrating bullets".
void read_ranges(record_reader& r) {
  weapon_info& row = r.row;
  // The range has to be known before read_damage, which uses it as the default threshold of the
  // far damages.
  read_float(r, &row.range, r.record, "Range_Max", true);
  read_float(r, &row.red_range, r.record, "Range_Red", true);
  read_float(r, &row.min_engagement_distance, r.record, "Min_Engagement_Distance", true);
  read_float(r, &row.max_engagement_distance, r.record, "Max_Engagement_Distance", true);
  // Cleared in each pass, so an override of a penetrating weapon has to repeat the distance to
  // keep it. The flag tested next comes from read_flags, which must have run already; a flag added
  // by an override counts too.
  row.ai_penetrating_distance = 0.0f;
  if (row.flags & WEAPON_PENETRATING_BULLETS)
    read_float(r, &row.ai_penetrating_distance, r.record, "Max_AI_Penetrating_Distance");
}

// The four damages of a group (each required in it); -1 for a vehicle damage takes the group's
// NPC or player damage.
void read_damage_values(record_reader& r, weapon_damage& damage, const xml_node* group) {
  const struct {
    float* field;
    const char* name;
  } values[] = {{&damage.npc, "NPC_Damage"},
                {&damage.player, "Player_Damage"},
                {&damage.vehicle, "Vehicle_Damage"},
                {&damage.player_vehicle, "Player_Vehicle_Damage"}};
  // All four are read before the replacements below, so the result does not depend on the order of
  // the elements in the record.
  for (const auto& v : values) read_float(r, v.field, group, v.name, true);
  // With an NPC_Damage of 40 and a Vehicle_Damage of -1, vehicles take 40. The -1 itself is gone
  // from the row afterwards, so an override that changes NPC_Damage alone leaves the vehicle
  // damage at 40.
  if (damage.vehicle == -1.0f) damage.vehicle = damage.npc;
  if (damage.player_vehicle == -1.0f) damage.player_vehicle = damage.player;
}

// Step 9: the far damages, then the near ones (copies of the far ones without their group).
void read_damage(record_reader& r) {
  weapon_info& row = r.row;
  if (const xml_node* far = xtbl_find(r.record, "Damage_Scaling_Max")) {
    // Set before the optional "Threshold" is read, so a group without one reaches as far as the
    // weapon. This also holds in an override pass whose record has the group.
    row.far_damage.threshold = row.range;
    read_float(r, &row.far_damage.threshold, far, "Threshold");
    read_damage_values(r, row.far_damage, far);
  } else if (r.fresh) {
    // Without the group a fresh row still gets its range as threshold. An override without it
    // keeps the old threshold, even when it changes the range.
    row.far_damage.threshold = row.range;
  }
  const xml_node* near = xtbl_find(r.record, "Damage_Scaling_Min");
  if (!near) {
    // The copy includes the threshold and is made in each pass, so far damages changed by an
    // override also reach the near ones unless the record has a near group. The far damages must
    // be complete by now.
    row.near_damage = row.far_damage;
    return;
  }
  // A near group of its own starts at distance 0 in a fresh pass; an override keeps the current
  // threshold.
  if (r.fresh) row.near_damage.threshold = 0.0f;
  read_float(r, &row.near_damage.threshold, near, "Threshold");
  read_damage_values(r, row.near_damage, near);
}

// Step 10: the AI's firing pattern and aim drift profile, "Other" and "Default" when not named.
void read_ai_tables(record_reader& r) {
  const char* pattern = table_text(r.record, "NPC_Firing_Pattern");
  // Patterns and drift profiles are found by name here, so their tables must be loaded before the
  // weapons. weapon_table_init and weapon_info_load see to that order.
  r.row.npc_firing_pattern = firing_pattern_find(pattern ? pattern : "Other");
  const char* drift = table_text(r.record, "NPC_Aim_Drift");
  r.row.npc_aim_drift = aim_drift_find(drift ? drift : "Default");
}

// The physical values the projectile group writes into its model's item row.
struct projectile_physics {
  // These defaults count in the fresh passes; an override starts from the values the model's row
  // already has.
  float mass = 1.0f, linear_damping = 0.0f, angular_damping = 0.0f, restitution = 0.4f, friction = 0.4f;
  float angular_velocity[3] = {};
};

void read_projectile_physics(record_reader& r, projectile_physics& p, const xml_node* group) {
  read_float(r, &p.mass, group, "Mass");
  read_float(r, &p.linear_damping, group, "Linear_Damp");
  read_float(r, &p.angular_damping, group, "Angular_Damp");
  read_float(r, &p.restitution, group, "Restitution");
  read_float(r, &p.friction, group, "Friction");
  // Each axis may be left out and then keeps its starting value.
  if (const xml_node* spin = xtbl_find(group, "Angular_Velocity")) {
    read_float(r, &p.angular_velocity[0], spin, "X");
    read_float(r, &p.angular_velocity[1], spin, "Y");
    read_float(r, &p.angular_velocity[2], spin, "Z");
  }
}

item_info& scratch_item() {
  // One shared row serves the whole check and is reset at each call. Weapons in a checked table
  // may therefore point to the same model, whose values are those of the last one read.
  static item_info scratch;
  scratch = item_info();
  return scratch;
}

// The projectile model's row: in the table check, any name has a scratch row.
item_info* find_model(const weapon_table& table, const char* name) {
  if (table.checking) return &scratch_item();
  // The lookup gives a const row, but read_projectile writes mass, damping and the other physical
  // values into it, hence the cast.
  return const_cast<item_info*>(item_info_find(name));
}

void read_projectile_values(record_reader& r, weapon_info& next, const xml_node* group) {
  // Read first because the fuse distance further down is worked out from this speed.
  read_float(r, &next.start_speed, group, "Start_Speed");
  read_float(r, &next.max_speed, group, "Max_Speed", true);
  read_float(r, &next.acceleration, group, "Acceleration");
  read_short(r, &next.fuse_time, group, "Fuse_Time");
  // The distance is flight time times speed: a fuse of 2000 ms at a speed of 30 gives 60. The time
  // is taken as unsigned, so a stored -1 counts as 65535 ms. Without "Fuse_Time" in the record the
  // distance is not worked out again, even when an override changes the speed.
  if (xtbl_find(group, "Fuse_Time"))
    next.fuse_distance = static_cast<float>(static_cast<uint16_t>(next.fuse_time)) * next.start_speed / 1000.0f;
  read_float(r, &next.gravity, group, "Gravity");
  read_row_name(r, &next.projectile_sound, group, "Sound", audio_services_get().foley_find);
  constexpr const char* EFFECTS[WEAPON_ATTACHED_EFFECTS] = {"Attached_Effect", "Attached_Effect2", "Attached_Effect3",
                                                            "Attached_Effect4"};
  for (int i = 0; i < WEAPON_ATTACHED_EFFECTS; ++i)
    read_row_name(r, &next.attached_effects[i], group, EFFECTS[i], g_hooks.effect_find);
  // Unlike the weapon flags, an override's projectile flags replace the old ones as a whole. The
  // reset here covers a fresh record that has no flags element.
  if (r.fresh) next.projectile_flags = 0;
  if (const xml_node* flags = xtbl_find(group, "Projectile_Flags"))
    next.projectile_flags = xtbl_read_flags(flags, WEAPON_PROJECTILE_FLAG_NAMES, WEAPON_PROJECTILE_FLAG_COUNT, true);
  read_float(r, &next.inaccurate_flight, group, "Inaccurate_flight");
  read_float(r, &next.time_until_propelled, group, "Time_Until_Propelled");
  read_float(r, &next.time_until_prop_expire, group, "Time_Until_Prop_Expire");
  read_float(r, &next.time_until_drop, group, "Time_Until_Drop");
  read_row_name(r, &next.damage_effect, group, "Damage_effect", g_hooks.effect_find);
  read_shake(r, &next.projectile_hit_camera_shake, group, "hit_camera_shake");
}

// Step 11: launched and thrown weapons. The values are read aside and kept only when the model
// names an item row; a fresh record without one is refused.
void read_projectile(record_reader& r) {
  weapon_info& row = r.row;
  // Relies on the dummy state from read_links and the ammunition type from read_ammunition.
  if (row.dummy || (row.ammo_type != AMMO_PROJECTILE && row.ammo_type != AMMO_THROWN)) return;
  if (!present(r, r.record, "Projectile_Info", true)) return;
  const xml_node* group = xtbl_find(r.record, "Projectile_Info");
  // A working copy: until the group has been read in full, neither the weapon row nor the model's
  // row is touched.
  weapon_info next = row;
  // An override that names no model goes on with the one the row has. In a fresh pass the row has
  // none yet, so the element is required.
  item_info* model = const_cast<item_info*>(row.projectile_model);
  if (present(r, group, "Model", true)) {
    const char* name = table_text(group, "Model");
    model = name ? find_model(r.table, name) : nullptr;
    if (!model) {
      msg_set("Weapon \"%s\": the projectile model \"%s\" is not an item", row.name, name ? name : "");
      r.problems.note(xtbl_find(group, "Model"));
      // A fresh record is refused. An override with an unknown model stays accepted, but its whole
      // projectile group is dropped and the old values stay.
      r.ok = r.ok && !r.fresh;
      return;
    }
  }
  // Reached without a model when a fresh record lacks the element, which has already refused it,
  // or when an override meets a row that has no model.
  if (!model) return;
  next.projectile_model = model;
  read_projectile_values(r, next, group);
  projectile_physics physics;
  // The model's current values become the defaults of an override, so an override that gives just
  // a mass does not reset friction or damping.
  if (!r.fresh)
    physics = {model->mass,
               model->linear_damping,
               model->angular_damping,
               model->restitution,
               model->friction,
               {model->angular_velocity.x, model->angular_velocity.y, model->angular_velocity.z}};
  read_projectile_physics(r, physics, group);
  // The flag also carries refusals from earlier steps, so a record that will be thrown away does
  // not change the physics of an item.
  if (!r.ok) return;
  row = next;
  // These values belong to the item row, not to the weapon. When two weapons name the same model,
  // the one read last decides its mass and the rest.
  model->mass = physics.mass;
  model->linear_damping = physics.linear_damping;
  model->angular_damping = physics.angular_damping;
  model->restitution = physics.restitution;
  model->friction = physics.friction;
  model->angular_velocity =
      vector3{physics.angular_velocity[0], physics.angular_velocity[1], physics.angular_velocity[2]};
}

// The fields an override pass resets when their element is absent (the others keep their value).
void reset_override_fields(weapon_info& row) {
  // A default row supplies the values, so they follow the defaults in the row's own declaration
  // and need no second list of numbers.
  const weapon_info fresh;
  row.max_rounds_upgrade = fresh.max_rounds_upgrade;
  row.prefire_delay = fresh.prefire_delay;
  row.reload_delay = fresh.reload_delay;
  row.spread_multiplier_run = fresh.spread_multiplier_run;
  row.ragdoll_force_shoot = fresh.ragdoll_force_shoot;
  row.ragdoll_chance = fresh.ragdoll_chance;
  row.reload_time = fresh.reload_time;
  row.recoil_kick = fresh.recoil_kick;
  row.recoil_impulse = fresh.recoil_impulse;
  row.overheat_cool_down_time = fresh.overheat_cool_down_time;
  row.overheat_per_shot = fresh.overheat_per_shot;
  row.headshot_multiplier = fresh.headshot_multiplier;
  row.zoom = fresh.zoom;
  row.autoaim_override = fresh.autoaim_override;
  row.npc_autoaim = fresh.npc_autoaim;
  row.dropped_ammo_scale = fresh.dropped_ammo_scale;
  row.alert_level_multiplier = fresh.alert_level_multiplier;
  row.aim_assist = fresh.aim_assist;
}

// Reads one record in the order whose defaults copy earlier fields; false when a fresh record is
// refused.
bool read_record(record_reader& r, const char* name) {
  if (!read_identity(r, name)) return false;
  // Done before any element is read, so that elements in the record can write over the defaults.
  // The restoring pass does not need it, because its row was cleared as a whole.
  if (!r.fresh) reset_override_fields(r.row);
  read_links(r);
  read_flags(r);
  read_kind(r);
  read_ammunition(r);
  read_aim(r);
  // Must follow read_flags, which decides on the penetrating distance, and come before
  // read_damage, which needs the range.
  read_ranges(r);
  read_damage(r);
  read_ai_tables(r);
  read_projectile(r);
  // Only now does a missing required element count, after all steps have had the chance to note
  // their problems.
  return r.ok;
}

bool is_mp_override(const xml_node* record) {
  const xml_node* editor = xtbl_find(record, "_Editor");
  // A record without the editor element or without a category counts as a normal one.
  const char* category = editor ? table_text(editor, "Category") : nullptr;
  // A substring is enough, so a longer category that contains "MP Overrides" counts as well.
  return category && strstr(category, "MP Overrides");
}

int count_normal_records(const xml_node* parsed) {
  // Each normal record counts, even one without a name that the reading loop will skip, so the
  // capacity may be larger than needed.
  int count = 0;
  for (const xml_node* r = xml_find_child(parsed, "Weapon"); r; r = xml_find_next(parsed, r, "Weapon"))
    count += !is_mp_override(r);
  return count;
}

void make_rows(weapon_table& table, const xml_node* parsed) {
  // The spare rows leave room for weapons that packages append later, and WEAPON_INFO_MAX caps the
  // sum. A file with more normal records than the cap loses the last ones in read_fresh, with a
  // message.
  table.capacity = std::min(count_normal_records(parsed) + WEAPON_INFO_SPARE, WEAPON_INFO_MAX);
  table.count = 0;
  table.link_count = 0;
  for (int i = 0; i < table.capacity; ++i) table.rows[i] = weapon_info();
  // The pools are attached afresh together with the rows, because the row texts are pointers into
  // them.
  table.base_strings.attach(table.base_text, sizeof table.base_text, "weapon texts");
  table.package_strings.attach(table.package_text, sizeof table.package_text, "package weapon texts");
}

// The first row whose name is exactly `name` (case counts here).
weapon_info* find_exact(weapon_table& table, const char* name) {
  // Override records must match exactly, in contrast to weapon_table_find, which goes by checksum.
  for (int i = 0; i < table.count; ++i)
    if (strcmp(table.rows[i].name, name) == 0) return &table.rows[i];
  return nullptr;
}

void read_fresh(weapon_table& table, const xml_node* record, const char* name, string_pool& strings,
                table_problems& problems) {
  // Other records may still follow, so the loop in weapon_table_read goes on and each one too many
  // is reported by itself.
  if (table.count >= table.capacity) {
    msg_set("The weapon table is full (%d rows); weapon \"%.64s\" of \"%s\" is refused", table.capacity, name,
            problems.label);
    problems.note(record);
    return;
  }
  // The row is filled in its final slot but lies outside the count until it is accepted, so no
  // lookup can find a half-read weapon.
  weapon_info& row = table.rows[table.count];
  row = weapon_info();
  record_reader r{table, row, record, true, false, strings, problems};
  if (read_record(r, name)) {
    // For base rows this index is provisional, as the sort numbers them again; a package's rows
    // are appended and keep it.
    row.index = table.count++;
    return;
  }
  // Clears the slot for the next record. Texts the refused record put into the pool are not taken
  // back.
  row = weapon_info();
}

// The multiplayer pass reads over the row as the override rules say. The restoring pass (the
// normal records again) reads the row as a fresh read would, keeping its name and texts, so that
// every value the multiplayer pass changed is put back; a refused record leaves the row as it was.
void read_override(weapon_table& table, const xml_node* record, const char* name, bool restore, string_pool& strings,
                   table_problems& problems) {
  weapon_info* row = find_exact(table, name);
  // A record that matches no row is passed over without a message; warn_case_mismatches covers the
  // case where only upper and lower case differ.
  if (!row) return;
  // A full copy, needed both for the fields carried over and for undoing a failed restore.
  const weapon_info before = *row;
  if (restore) {
    *row = weapon_info();
    // Index, name, checksum and texts identify the row to the rest of the game and are not read
    // again with keep_texts set, so they have to be carried over by hand. A new text field in the
    // row must be added here as well.
    row->index = before.index;
    row->name = before.name;
    row->name_checksum = before.name_checksum;
    row->icon_name = before.icon_name;
    row->small_icon_name = before.small_icon_name;
    row->reticule_name = before.reticule_name;
    row->fine_aim_reticule = before.fine_aim_reticule;
    row->kill_phrase = before.kill_phrase;
  }
  // The two flags are the whole difference between the passes: restoring reads as fresh with texts
  // kept, overriding reads with both off.
  record_reader r{table, *row, record, restore, restore, strings, problems};
  // Only the restore needs undoing. Each place that sets ok to false asks for a fresh pass, and
  // the name was matched exactly above, so an override is not refused.
  if (!read_record(r, name) && restore) *row = before;
}

void sort_by_unique_id(weapon_table& table) {
  // Stable, so rows with the same id keep the order of the file and the first of them is the one
  // found by id.
  std::stable_sort(table.rows, table.rows + table.count,
                   [](const weapon_info& a, const weapon_info& b) { return a.unique_id < b.unique_id; });
  // Row pointers and indices from before the sort are no longer right, so the indices are written
  // anew and the inventory links are made afterwards.
  for (int i = 0; i < table.count; ++i) table.rows[i].index = i;
}

weapon_table& main_table() {
  // Created on first use and kept for the life of the program, so the table's address does not
  // change between loads.
  static auto* table = [] {
    auto* t = new weapon_table();
    weapon_table_clear(*t);
    return t;
  }();
  return *table;
}

struct table_wide_rows {
  int nanorifle_chunk = -1;
  int reconstructor_shards = -1;
  // Remembers that the lookup was made, not that it succeeded: a -1 stays and is not looked up
  // again.
  bool reconstructor_looked_up = false;
  int sheen = -1;
};
table_wide_rows g_wide;

// An override record whose name matches a weapon only when case is ignored reads nothing in the
// game; the check warns about it.
void warn_case_mismatches(weapon_table& table, const xml_node* parsed, const char* label) {
  for (const xml_node* record = xml_find_child(parsed, "Weapon"); record;
       record = xml_find_next(parsed, record, "Weapon")) {
    const char* name = table_text(record, "Name");
    // Exact matches are applied by the game and need no warning. The test needs the fresh rows, so
    // it runs after the first pass.
    if (!name || !is_mp_override(record) || find_exact(table, name)) continue;
    if (const weapon_info* row = weapon_table_find(table, name))
      debug_printf(
          "%s (line %d): warning: the override \"%s\" matches the weapon \"%s\" only when case is ignored; "
          "the game does not apply it\n",
          label, record->line, name, row->name);
  }
}

// Bullet and projectile rows whose NPC firing decisions fall back: no firing pattern (single rounds at the NPC
// refire delay), a range or magazine size of 0 (the range and ammunition fractions count as 1.0).
void warn_npc_firing(const weapon_table& table, const char* label) {
  for (int i = 0; i < table.count; ++i) {
    const weapon_info& row = table.rows[i];
    if (row.ammo_type != AMMO_BULLET && row.ammo_type != AMMO_PROJECTILE) continue;
    // Without loaded patterns every row would lack one, so the warning is held back in that case.
    if (firing_patterns_loaded() && !row.npc_firing_pattern)
      debug_printf("%s: warning: the weapon \"%s\" names no firing pattern: NPCs fire it one round at a time\n", label,
                   row.name);
    if (row.range <= 0.0f)
      debug_printf("%s: warning: the weapon \"%s\" has a Range_Max of 0: NPCs treat every target as at full range\n",
                   label, row.name);
    if (row.magazine_size <= 0)
      debug_printf("%s: warning: the weapon \"%s\" has a Magazine_Size of 0: NPCs count it as fully loaded\n", label,
                   row.name);
  }
}

// Grenade and bomb rows, which NPCs throw and place: without a Start_Speed no throw reaches a
// target. (The explosions are not loaded in the check, so a missing one is not told apart.)
void warn_npc_thrown(const weapon_table& table, const char* label) {
  for (int i = 0; i < table.count; ++i) {
    const weapon_info& row = table.rows[i];
    // Other thrown classes are left out, since the warning is about the two kinds named here.
    if (row.weapon_class != WEAPON_CLASS_THROWN_GRENADE && row.weapon_class != WEAPON_CLASS_SINGULARITY_BOMB) continue;
    if (row.start_speed <= 0.0f)
      debug_printf("%s: warning: the thrown weapon \"%s\" has no Start_Speed: NPCs cannot throw it\n", label, row.name);
  }
}

bool table_check(const xml_node* parsed, const char* label) {
  // A table of its own on the heap, so a check leaves the weapons of the running game alone.
  auto table = std::make_unique<weapon_table>();
  weapon_table_clear(*table);
  // Set after clearing and before the first read, so that projectile models resolve to the scratch
  // row and the item rows are not written.
  table->checking = true;
  table_problems problems{"weapon table", label};
  if (!weapon_table_read(*table, parsed, {-1, false, false}, problems)) return false;
  // The three warnings look at the fresh rows before the overrides are read, so they speak of the
  // normal records' values.
  warn_case_mismatches(*table, parsed, label);
  warn_npc_firing(*table, label);
  warn_npc_thrown(*table, label);
  // The overrides are read over the same table just to collect their problems. The return value
  // carries nothing new, as the verdict comes from the report.
  weapon_table_read(*table, parsed, {-1, true, true}, problems);
  return problems.report();
}

}  // namespace

HOOK_TABLE_DEFINE(weapon_table_hooks, g_hooks, DEFAULT_HOOKS);

int32_t weapon_class_from_name(const char* name) {
  // A null or unknown name gives -1, the same value a row has for an unknown class.
  return name ? str_list_find_nocase(WEAPON_CLASS_NAMES, WEAPON_CLASS_COUNT, name) : -1;
}

void weapon_table_clear(weapon_table& table) {
  // The rows themselves are left as they are: with a count of zero no lookup reaches them, and
  // make_rows resets them before use. A capacity of zero also tells weapon_info_load that no base
  // table is loaded.
  table.count = 0;
  table.capacity = 0;
  table.link_count = 0;
  table.base_strings.attach(table.base_text, sizeof table.base_text, "weapon texts");
  table.package_strings.attach(table.package_text, sizeof table.package_text, "package weapon texts");
}

bool weapon_table_read(weapon_table& table, const xml_node* parsed, const weapon_load_pass& pass,
                       table_problems& problems) {
  // Overrides change rows that exist but do not add any, so asking for them in an appending pass
  // is an empty success.
  if (pass.mp_overrides && !pass.override_rows) return true;
  const bool fresh = !pass.override_rows;
  // Only the base pass starts over. A package appends to the rows, links and texts already there.
  if (fresh && pass.package < 0) make_rows(table, parsed);
  // Taken before reading, so that afterwards a package links just the rows it has added.
  const int first = fresh ? table.count : 0;
  string_pool& strings = pass.package < 0 ? table.base_strings : table.package_strings;
  for (const xml_node* record = xml_find_child(parsed, "Weapon"); record;
       record = xml_find_next(parsed, record, "Weapon")) {
    // Each pass takes one kind of record and skips the other, which is why the same file can be
    // read for both.
    if (is_mp_override(record) != pass.mp_overrides) continue;
    const char* name = table_text(record, "Name");
    // Records without a name are skipped without a message.
    if (!name) continue;
    if (fresh)
      read_fresh(table, record, name, strings, problems);
    else
      read_override(table, record, name, !pass.mp_overrides, strings, problems);
  }
  // Packages are not sorted in: moving the rows would break the pointers and indices already
  // handed out for the base weapons.
  if (fresh && pass.package < 0) sort_by_unique_id(table);
  // Must come after the sort, because a link keeps a pointer to its row. Override passes start
  // again from row 0, as read_links may have changed their items.
  weapon_table_link_inventory_items(table, fresh && pass.package >= 0 ? first : 0, problems);
  return true;
}

const weapon_info* weapon_table_find(const weapon_table& table, const char* name) {
  if (!name) return nullptr;
  // Only checksums are compared, not the names themselves, and the first row that agrees is
  // returned.
  const uint32_t checksum = checksum_stri(name).value;
  for (int i = 0; i < table.count; ++i)
    if (table.rows[i].name_checksum == checksum) return &table.rows[i];
  return nullptr;
}

void weapon_table_link_inventory_items(weapon_table& table, int first, table_problems& problems) {
  // A negative start is treated as 0.
  for (int i = std::max(first, 0); i < table.count; ++i) {
    const weapon_info& row = table.rows[i];
    if (!row.inventory_item) continue;
    weapon_inventory_link* link = nullptr;
    for (int l = 0; l < table.link_count && !link; ++l)
      if (table.links[l].item == row.inventory_item) link = &table.links[l];
    if (!link) {
      // The first weapon to use an item becomes its owner. If A and B name the same item, the link
      // holds A and B is reported, but B's row still points to the item.
      if (table.link_count < WEAPON_INFO_MAX) table.links[table.link_count++] = {row.inventory_item, &row};
      continue;
    }
    // Meeting the same weapon again is normal when an override pass repeats the linking. The
    // generic item may be shared by many weapons.
    if (link->weapon == &row || strcmp(row.inventory_item->name, GENERIC_INVENTORY_ITEM) == 0) continue;
    msg_set(
        "Weapon with name \"%s\" is trying to use inventory item info \"%s\", but that is already being used by "
        "weapon \"%s\"!\r\n",
        row.name, row.inventory_item->name, link->weapon->name);
    // There is no record to point at here, since the clash is found between two finished rows.
    problems.note(nullptr);
  }
}

weapon_table_hooks& weapon_table_hooks_get() { return g_hooks; }
void weapon_table_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

bool weapon_table_init() {
  // The patterns come first, because each weapon row looks up its pattern while it is read.
  if (!firing_patterns_loaded() && !firing_patterns_load(-1)) return false;
  // Emptied before loading, so a failed load leaves no weapons of an earlier table behind.
  weapon_table_main_clear();
  if (!weapon_info_load(-1, false, false)) return false;
  g_wide.nanorifle_chunk = g_hooks.effect_find("wep_nanorifle_chunk_a");
  // Looked up once for the program, while the other two effects are looked up at each
  // initialization.
  if (!g_wide.reconstructor_looked_up) {
    g_wide.reconstructor_shards = g_hooks.material_effect_find("reconstructor_shards");
    g_wide.reconstructor_looked_up = true;
  }
  g_wide.sheen = g_hooks.material_effect_find("weapon_sheen");
  return true;
}

bool weapon_info_load(int package, bool mp_overrides, bool override_rows) {
  // The drift profiles are loaded from the same package before the rows that name them. An
  // override pass leaves them alone.
  if (!mp_overrides && !aim_drift_load(package, override_rows)) return false;
  // The same rule as in weapon_table_read, applied before the file is opened.
  if (mp_overrides && !override_rows) return true;
  bool failed = false;
  // The base table is required: its rows fix the table's capacity and every weapon the game makes.
  xml_node* parsed = gameplay_table_open(WEAPONS_FILE, package, package < 0, &failed);
  // A package without a weapon file is a success; only a file that could not be read as asked sets
  // failed.
  if (!parsed) return !failed;
  weapon_table& table = main_table();
  table_problems problems{"weapon table", WEAPONS_FILE};
  bool ok = true;
  // Without a base load the capacity is 0 and every package record would be refused as one too
  // many, so the wrong order is reported once instead.
  if (package >= 0 && table.capacity == 0) {
    msg_set("The weapon table of package %d comes before the base table", package);
    ok = false;
  } else {
    ok = weapon_table_read(table, parsed, {package, mp_overrides, override_rows}, problems);
  }
  // Applied to all rows after each load, since any pass may have read the value again; in
  // multiplayer the flight carries no inaccuracy from the table.
  if (game_is_multiplayer())
    for (int i = 0; i < table.count; ++i) table.rows[i].inaccurate_flight = 0.0f;
  // Reached on the error path too. The rows outlive the tree because their texts were copied into
  // the pools.
  xtbl_close(parsed);
  return ok;
}

const weapon_table& weapon_table_main() { return main_table(); }

void weapon_table_main_clear() { weapon_table_clear(main_table()); }

const weapon_info* weapon_info_find(const char* name) { return weapon_table_find(main_table(), name); }

// An unknown or null name passes through as a null row and comes out as -1.
int weapon_info_index_by_name(const char* name) { return weapon_info_index(weapon_info_find(name)); }

int weapon_info_index_by_checksum(uint32_t checksum) {
  const weapon_table& table = main_table();
  for (int i = 0; i < table.count; ++i)
    if (table.rows[i].name_checksum == checksum) return i;
  return -1;
}

const weapon_info* weapon_info_find_by_checksum(uint32_t checksum) {
  // An unknown checksum gives index -1, which weapon_info_get turns into null.
  return weapon_info_get(weapon_info_index_by_checksum(checksum));
}

int weapon_info_index_by_pooled_name(const char* name) {
  const weapon_table& table = main_table();
  // Compares the pointers and not the letters, so it is quick but finds only a name taken from a
  // row of this table; an equal text stored elsewhere gives -1.
  for (int i = 0; name && i < table.count; ++i)
    if (table.rows[i].name == name) return i;
  return -1;
}

int weapon_info_index(const weapon_info* info) {
  const weapon_table& table = main_table();
  // Rejects null and rows of another table, such as the one of a table check, before the
  // subtraction that would be meaningless for them.
  if (!info || info < table.rows || info >= table.rows + table.count) return -1;
  return static_cast<int>(info - table.rows);
}

const weapon_info* weapon_info_get(int index) {
  const weapon_table& table = main_table();
  return index >= 0 && index < table.count ? &table.rows[index] : nullptr;
}

bool weapon_info_is_gauss_bullet(int index) {
  const weapon_info* row = weapon_info_get(index);
  // Both the name, in any case, and the bullet class must agree; an index out of range gives
  // false.
  return row && row->name && strcasecmp(row->name, "gauss_rifle") == 0 && row->weapon_class == WEAPON_CLASS_BULLET;
}

const weapon_info* weapon_info_find_by_id(int id) {
  const weapon_table& table = main_table();
  // WEAPON_ID_NONE ends the loop before the first row, since rows may hold it without being meant
  // by it.
  for (int i = 0; id != WEAPON_ID_NONE && i < table.count; ++i)
    if (table.rows[i].unique_id == id) return &table.rows[i];
  return nullptr;
}

const weapon_info* weapon_info_find_by_inventory_item(const inventory_item_info* item) {
  const weapon_table& table = main_table();
  // Returns the first row in table order that names the item, which for a shared item need not be
  // the weapon the caller thinks of.
  for (int i = 0; item && i < table.count; ++i)
    if (table.rows[i].inventory_item == item) return &table.rows[i];
  return nullptr;
}

const weapon_info* weapon_info_inventory_owner(const inventory_item_info* item) {
  const weapon_table& table = main_table();
  // Answers from the links and not from the rows: the owner is the weapon that was linked first,
  // so a weapon reported for a clash is not returned.
  for (int i = 0; item && i < table.link_count; ++i)
    if (table.links[i].item == item) return table.links[i].weapon;
  return nullptr;
}

int weapon_info_count() { return main_table().count; }

bool weapon_info_can_damage_structures(const weapon_info* info) {
  if (!info) return false;
  // A grinder is decided by the upgrade alone, before its explosion is looked at, so the answer
  // can change during the game.
  if (info->weapon_class == WEAPON_CLASS_GRINDER) return player_upgrade_enabled("grinder_faster");
  // Without an explosion the hook is not called. Under the default hook each explosion counts as
  // harmless.
  return info->explosion && g_hooks.explosion_vehicle_damage_max(info->explosion) != 0.0f;
}

// -1 until weapon_table_init has run, and afterwards too when the effect is not found.
int weapon_nanorifle_chunk_effect() { return g_wide.nanorifle_chunk; }
int weapon_reconstructor_shards_effect() { return g_wide.reconstructor_shards; }
int weapon_sheen_effect() { return g_wide.sheen; }

bool weapon_table_check_register() { return table_check_register(WEAPONS_FILE, table_check); }
