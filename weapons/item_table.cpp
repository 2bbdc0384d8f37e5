/*
 * Reads the item XML table into fixed rows and answers lookups by name, checksum or index. A load
 * opens the XML and passes it to item_table_read, which pools the texts, fills new rows and asks
 * for their containers through g_hooks; the table check runs the same reader on a table of its
 * own. The program's rows live in one table behind main_table, and item_table_load has to come
 * before the other loads because it clears that table and attaches its text pool. A second shared
 * state, g_high_res, lists the rows whose high-resolution textures are held: request adds, release
 * marks, flush drops, and item_high_res_loaded records what has streamed in.
 */
#include "weapons/item_table.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "app/gameplay_tables.h"
#include "app/stream2.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "services/audio_services.h"
#include "weapons/item_containers.h"
#include "world/effect_hooks.h"
#include "world/inventory_items.h"
#include "world/table_fields.h"

namespace {

constexpr const char* TABLE_FILE = "items_3d.xtbl";

// The position of a name is its bit in item_flags, so this order must match the ITEM_INFO_
// constants: "spin" at 0 is 1u << 0 and "fast_cleanup" at 17 is 1u << 17. A new flag goes at the
// end, with its constant and ITEM_INFO_FLAG_COUNT.
constexpr const char* FLAG_NAMES[ITEM_INFO_FLAG_COUNT] = {"spin",
                                                          "no_auto_delete",
                                                          "use_pickup",
                                                          "collide_as_sphere",
                                                          "collide_as_capsule",
                                                          "collide_as_cylinder",
                                                          "collide_as_box",
                                                          "collide_as_mover",
                                                          "inherit_bone_transforms",
                                                          "ignore_physics",
                                                          "no_pickup_delete",
                                                          "is_ammo_box",
                                                          "is_personal_shield",
                                                          "is_virtual_shield",
                                                          "high_res_map_large",
                                                          "high_res_map_small",
                                                          "special_bbox",
                                                          "fast_cleanup"};

// Positions are the ITEM_DAMAGE_ bits, as with the item flags: "damaged_by_vehicles" at 5 is 1u <<
// 5.
constexpr const char* DAMAGE_FLAG_NAMES[ITEM_DAMAGE_FLAG_COUNT] = {"can_explode",           "damaged_by_bullets",
                                                                   "damaged_by_collisions", "damaged_by_explosions",
                                                                   "damaged_by_melee",      "damaged_by_vehicles"};

// The position found here is stored directly as the item_touch_script value, so both orders must
// agree: "ask_pickup" is 0 and "fuel_cell" is 12.
constexpr const char* TOUCH_SCRIPT_NAMES[ITEM_TOUCH_SCRIPT_COUNT] = {
    "ask_pickup",      "give_item",           "give_item_safehouse", "give_salvage",
    "give_rand_money", "give_money",          "give_full_health",    "give_health_percent",
    "give_backpack",   "increase_tech_level", "blast_from_the_past", "bagman_flag",
    "fuel_cell"};

// In item_stream_category order; "Character prop" reads as the prop category.
constexpr const char* CATEGORY_NAMES[] = {"player weapon", "character prop",     "character prop mesh only",
                                          "environmental", "MP and WC Backpack", "Multiplayer",
                                          "head mesh"};
constexpr int CATEGORY_COUNT = sizeof CATEGORY_NAMES / sizeof CATEGORY_NAMES[0];

// Stands in for both lookup hooks; -1 is the value the rows use for no effect and no prop type.
int no_id(const char*) { return -1; }
void no_containers(item_info*, item_load_kind) {}

// With these defaults a table can be read without the effects, animation or container code, and
// callers need no null test before calling a hook.
const item_table_hooks DEFAULT_HOOKS{no_id, no_id, no_containers};
item_table_hooks g_hooks = DEFAULT_HOOKS;

// A pooled copy of `text` (null, noted, when the pool is full).
const char* keep(item_table& table, const char* text, const xml_node* node, table_problems& problems) {
  // The row must own its texts: they come from the XML tree, or from a buffer on the stack, and
  // the rows are used long after load has closed the tree.
  const char* kept = table.strings.add(text);
  if (!kept) {
    msg_set("No room for the text \"%.40s\" (%zu bytes of item texts used)", text, table.strings.used());
    problems.note(node);
  }
  return kept;
}

// `name` with its extension (after the last '.' of the last path part) replaced by `extension`.
const char* keep_with_extension(item_table& table, const char* name, const char* extension, const xml_node* node,
                                table_problems& problems) {
  char buffer[ITEM_NAME_SIZE];
  str_ncopy(buffer, name, sizeof buffer);
  char* dot = strrchr(buffer, '.');
  const char* slash = strrchr(buffer, '/');
  // Only a dot behind the last slash starts an extension. "props/gun.mesh" is cut to "props/gun",
  // while "v1.2/gun" keeps its folder name whole and just gains the new extension.
  if (dot && (!slash || dot > slash)) *dot = 0;
  const size_t stem = strlen(buffer);
  // The 1 is the terminating zero. With the 10 characters of ".csmesh_pc" a stem may have 117
  // characters (117 + 10 + 1 = 128); this test is what keeps the strcat below inside the buffer.
  if (stem + strlen(extension) + 1 > sizeof buffer) {
    msg_set("The file name \"%.60s\" is too long", name);
    problems.note(node);
    return nullptr;
  }
  strcat(buffer, extension);
  return keep(table, buffer, node, problems);
}

// The "Filename" text of the child `name`: null when the child is absent. A child without its
// file name is noted and fails (`*ok` false).
const char* file_child(const xml_node* record, const char* name, bool required, bool* ok, table_problems& problems) {
  const xml_node* child = xtbl_find(record, name);
  if (!child) {
    if (required) {
      msg_set("\"%s\" is missing", name);
      problems.note(record);
      *ok = false;
    }
    return nullptr;
  }
  const char* file = xtbl_get_filename(child);
  if (!file || !file[0]) {
    msg_set("\"%s\" has no \"Filename\"", name);
    problems.note(child);
    *ok = false;
    return nullptr;
  }
  return file;
}

// A foley by name; an unknown one gives -1 and, with `what`, is reported in the message buffer
// and as a debug line. The foley table belongs to the audio subsystem, so the table check (which
// may run without it) does not refuse the row for it.
int32_t read_foley(const xml_node* record, const char* field, const char* row_name, const char* what) {
  // An absent field gives -1 without a report; only a name that is present but unknown can be
  // reported.
  const char* name = table_text(record, field);
  if (!name) return -1;
  int id = audio_services_get().foley_find(name);
  if (id < 0 && what) {
    msg_set("Item is referencing a foley that can't be found for %s: %s - %s", what, row_name, name);
    debug_printf("%s\n", thread_scratch_text());
  }
  return id;
}

// All three meshes are optional, but one that is present must be complete. `ok` gathers the
// failures, so a later mesh that reads well cannot hide an earlier one that did not.
bool read_meshes(item_table& table, item_info& row, const xml_node* record, table_problems& problems) {
  bool ok = true;
  if (const char* mesh = file_child(record, "Mesh", false, &ok, problems))
    ok = (row.static_mesh_name = keep_with_extension(table, mesh, ".csmesh_pc", record, problems)) && ok;
  if (const xml_node* character = xtbl_find(record, "character_mesh")) {
    // Read directly instead of through file_child, so that a missing file name shares one message
    // with a missing "Anim_set"; a missing rig is noted by file_child itself.
    const char* mesh = xtbl_get_filename(character);
    const char* rig = file_child(character, "rig", true, &ok, problems);
    const char* anim_set = table_text(character, "Anim_set");
    if (!mesh || !anim_set) {
      msg_set("\"character_mesh\" needs \"Filename\", \"rig\" and \"Anim_set\"");
      problems.note(character);
      return false;
    }
    // False here means the rig or the earlier "Mesh" failed. Leaving now keeps a null `rig` out of
    // keep_with_extension, and it lets the assignment to `ok` below overwrite a value known to be
    // true.
    if (!ok) return false;
    row.character_mesh_name = keep_with_extension(table, mesh, ".ccmesh_pc", character, problems);
    row.rig_name = keep_with_extension(table, rig, ".rig_pc", character, problems);
    row.anim_set = keep(table, anim_set, character, problems);
    ok = row.character_mesh_name && row.rig_name && row.anim_set;
  }
  if (const char* pickup = file_child(record, "pickup_static_mesh", false, &ok, problems))
    ok = (row.pickup_mesh_name = keep_with_extension(table, pickup, ".csmesh_pc", record, problems)) && ok;
  return ok;
}

// Only an absent category fails the row. A text that matches no name is stored as
// ITEM_STREAM_UNRECOGNISED (-1), without a note, and leaves all three derived marks at 0.
bool read_category(item_info& row, const xml_node* record, table_problems& problems) {
  const char* text = table_text(record, "streaming_category");
  if (!text) {
    msg_set("\"streaming_category\" is missing");
    problems.note(record);
    return false;
  }
  row.category = static_cast<int8_t>(str_list_find_nocase(CATEGORY_NAMES, CATEGORY_COUNT, text));
  // These marks are derived from the category once, here. `multiplayer` is what the multiplayer
  // load and unload later use to pick their rows.
  row.multiplayer = row.category == ITEM_STREAM_MULTIPLAYER;
  row.backpack = row.category == ITEM_STREAM_BACKPACK;
  row.mesh_only = row.category == ITEM_STREAM_HEAD_MESH || row.category == ITEM_STREAM_CHARACTER_PROP_MESH_ONLY;
  return true;
}

// Flags of the named child through the reader's names; unknown names are noted.
uint32_t read_flags(const xml_node* element, const char* const* names, int count, table_problems& problems) {
  if (!element) return 0;
  // The message buffer is the only sign of an unknown name, so a text left over from earlier work
  // has to go first or it would be noted against this element.
  msg_clear();
  uint32_t flags = xtbl_read_flags(element, names, count, false);
  if (thread_message_buffer()[0]) problems.note(element);
  return flags;
}

// The whole element is optional: without it the row keeps 0 hitpoints and no damage flags.
// Negative hitpoints are raised to 0.
void read_damage(item_info& row, const xml_node* record, table_problems& problems) {
  const xml_node* damage = xtbl_find(record, "Damage_Info");
  if (!damage) return;
  table_optional_int(&row.hitpoints, damage, "Hitpoints", problems);
  if (row.hitpoints < 0) row.hitpoints = 0;
  row.damage_flags = read_flags(xtbl_find(damage, "Flags"), DAMAGE_FLAG_NAMES, ITEM_DAMAGE_FLAG_COUNT, problems);
}

// One "Prop"; false when it misses its name.
bool read_prop(item_table& table, item_prop& prop, const xml_node* node, table_problems& problems) {
  const char* name = table_text(node, "Name");
  if (!name) {
    msg_set("A \"Prop\" without \"Name\"");
    problems.note(node);
    return false;
  }
  const char* dot = strrchr(name, '.');
  // Only the ".smeshx" extension, in any case, is swapped: "hat.smeshx" becomes "hat.ccmesh_pc",
  // and a name with another extension or none is kept as written.
  prop.file = dot && strcasecmp(dot, ".smeshx") == 0 ? keep_with_extension(table, name, ".ccmesh_pc", node, problems)
                                                     : keep(table, name, node, problems);
  const char* tag = table_text(node, "Attach_tag");
  // "(off-hand)" is not a tag name but a marker: it sets the flag and leaves `tag` null.
  if (tag && strcasecmp(tag, "(off-hand)") == 0) {
    prop.flags |= ITEM_PROP_OFF_HAND;
  } else if (tag) {
    prop.tag = keep(table, tag, node, problems);
  }
  if (const char* type = table_text(node, "Type")) prop.type = g_hooks.prop_type_find(type);
  return prop.file != nullptr;
}

// Up to six props; a seventh and later are noted and left out.
bool read_props(item_table& table, item_info& row, const xml_node* record, table_problems& problems) {
  const xml_node* props = xtbl_find(record, "Props");
  if (!props) return true;
  bool ok = true;
  for (const xml_node* node = xml_find_child(props, "Prop"); node; node = xml_find_next(props, node, "Prop")) {
    // Tested before read_prop, so a prop that is left out takes no room in the text pool. It does
    // not fail the row either.
    if (row.prop_count == ITEM_PROPS_MAX) {
      const char* name = table_text(node, "Name");
      msg_set("Item \"%s\" has more than %d props; \"%s\" is left out", row.name, ITEM_PROPS_MAX,
              name ? name : "(no name)");
      problems.note(node);
      continue;
    }
    item_prop prop;
    // A bad prop fails the row in the end, but the loop goes on so that the problems of the
    // remaining props are noted in the same run.
    if (!read_prop(table, prop, node, problems)) {
      ok = false;
      continue;
    }
    row.props[row.prop_count++] = prop;
  }
  return ok;
}

void read_touch(item_info& row, const xml_node* record, table_problems& problems) {
  if (const char* script = table_text(record, "Touch_Script")) {
    int index = str_list_find_nocase(TOUCH_SCRIPT_NAMES, ITEM_TOUCH_SCRIPT_COUNT, script);
    // An unknown script is noted but does not fail the row; the -1 stored below equals
    // ITEM_TOUCH_NONE.
    if (index < 0) {
      msg_set("Item touch script \"%s\" not found.", script);
      problems.note(xtbl_find(record, "Touch_Script"));
    }
    row.touch_script = static_cast<int8_t>(index);
  }
  table_optional_int(&row.spin_time, record, "Spin_Time", problems);
  table_optional_float(&row.touch_arg1, record, "Touch_Arg1", problems);
  table_optional_float(&row.touch_arg2, record, "Touch_Arg2", problems);
  // The null last argument makes an unknown touch sound a silent -1, unlike the collision and
  // cloth sounds in read_row.
  row.touch_sound = read_foley(record, "Touch_Sound", row.name, nullptr);
  row.touch_sound_2 = read_foley(record, "Touch_Sound_2", row.name, nullptr);
}

// Every field after the name; false when a required element is missing.
bool read_row(item_table& table, item_info& row, const xml_node* record, table_problems& problems) {
  bool ok = read_meshes(table, row, record, problems);
  row.item_flags = read_flags(xtbl_find(record, "Item_Flags"), FLAG_NAMES, ITEM_INFO_FLAG_COUNT, problems);
  // The call stands before `&& ok` so that it runs even after a failure; the other way round,
  // short-circuiting would skip it and its notes.
  ok = read_category(row, record, problems) && ok;
  if (const char* effect = table_text(record, "MaterialEffect"))
    row.material_effect = g_hooks.material_effect_find(effect);
  read_damage(row, record, problems);
  ok = read_props(table, row, record, problems) && ok;
  read_touch(row, record, problems);
  if (const char* explosion = table_text(record, "Explosion"))
    row.explosion = world_effect_hooks_get().explosion_from_name(explosion);
  table_optional_float(&row.mass, record, "Mass", problems);
  table_optional_int(&row.respawn_delay, record, "Respawn_Delay", problems);
  row.collision_sound = read_foley(record, "Collision_Sound", row.name, "collision");
  row.cloth_sound = read_foley(record, "Cloth_Sound", row.name, "cloth");
  if (const char* weapon = table_text(record, "SafehouseWeapon"))
    row.safehouse_weapon = inventory_item_info_from_name(weapon);
  return ok;
}

// Counts every record, also duplicates and ones that will be refused, so the result is an upper
// bound on the rows the first read can add.
int count_records(const xml_node* parsed) {
  int count = 0;
  for (const xml_node* record = xml_find_child(parsed, "Item"); record; record = xml_find_next(parsed, record, "Item"))
    ++count;
  return count;
}

// The first read: room for the records and the spare rows. False when they do not fit.
bool make_rows(item_table& table, const xml_node* parsed) {
  // For example, 300 records give a capacity of 327. The limit of 1024 is reached with 997 records
  // in the first table.
  const int wanted = count_records(parsed) + ITEM_TABLE_SPARE_ROWS;
  if (wanted > ITEM_INFO_MAX) {
    msg_set("The item table needs %d rows; it holds at most %d", wanted, ITEM_INFO_MAX);
    return false;
  }
  for (int i = 0; i < wanted; ++i) table.rows[i] = item_info();
  table.capacity = wanted;
  return true;
}

// The multiplayer pass: rows in order from the first, not read again.
void read_multiplayer(item_table& table, const xml_node* parsed) {
  int index = 0;
  // A record only advances the loop here and its contents are not looked at: row i is visited for
  // record i, and the walk ends at the shorter of the two. The row's own mark decides whether
  // containers are asked for.
  for (const xml_node* record = xml_find_child(parsed, "Item"); record && index < table.count;
       record = xml_find_next(parsed, record, "Item"), ++index) {
    item_info& row = table.rows[index];
    if (!row.multiplayer) continue;
    ++row.container_requests;
    g_hooks.request_containers(&row, ITEM_LOAD_MULTIPLAYER);
  }
}

// Made on first use and not deleted, so row pointers held elsewhere keep a valid address until the
// process ends.
item_table& main_table() {
  static auto* table = new item_table();
  return *table;
}

// `held` points into the main table's rows and its first `count` entries are valid. `large_loaded`
// is kept by item_high_res_loaded and counts loaded rows with the large flag, not requests.
struct high_res_state {
  item_info* held[ITEM_HIGH_RES_HELD_MAX] = {};
  int count = 0;
  int large_loaded = 0;
};
high_res_state g_high_res;

bool table_check(const xml_node* parsed, const char* label) {
  // On the heap because the text buffer alone is 256 KB. The separate table leaves the program's
  // rows as they are.
  auto table = std::make_unique<item_table>();
  item_table_clear(*table);
  table_problems problems{"item table", label};
  if (!item_table_read(*table, parsed, ITEM_LOAD_BASE, problems)) return false;
  return problems.report();
}

// Opens the table of `package` (-1 the base table) and reads it as `kind`.
bool load(int package, item_load_kind kind) {
  bool failed = false;
  xml_node* parsed = gameplay_table_open(TABLE_FILE, package, false, &failed);
  // No tree without `failed` means there is no such table to read, which counts as success; only a
  // table that failed to open gives false.
  if (!parsed) return !failed;
  table_problems problems{"item table", TABLE_FILE};
  // The rows' containers go into the load's package set; without it the rows load with none.
  const bool set_open = item_containers_open(kind);
  if (!set_open) debug_printf("*** Warning: no item containers: %s ***\n", thread_scratch_text());
  const bool ok = item_table_read(main_table(), parsed, kind, problems);
  if (set_open) item_containers_close();
  xtbl_close(parsed);
  return ok;
}

}  // namespace

HOOK_TABLE_DEFINE(item_table_hooks, g_hooks, DEFAULT_HOOKS);

// A table needs this before its first read, since it gives the pool its buffer. Old rows keep
// their contents, but with `count` at 0 no lookup sees them, and `capacity` at 0 makes the next
// item_table_read call make_rows, which resets them.
void item_table_clear(item_table& table) {
  table.count = 0;
  table.capacity = 0;
  table.strings.attach(table.text, sizeof table.text, "item table texts");
}

bool item_table_read(item_table& table, const xml_node* parsed, item_load_kind kind, table_problems& problems) {
  // The capacity is fixed by the first read. Later reads share what is left: the 27 spare rows
  // plus a place for each duplicate or refused record of the first table.
  if (table.capacity == 0 && !make_rows(table, parsed)) return false;
  if (kind == ITEM_LOAD_MULTIPLAYER) {
    read_multiplayer(table, parsed);
    return true;
  }
  for (const xml_node* record = xml_find_child(parsed, "Item"); record;
       record = xml_find_next(parsed, record, "Item")) {
    char name[ITEM_NAME_SIZE] = {};
    if (!table_name(name, sizeof name, record, "Name", problems)) continue;
    // A duplicate changes nothing in the row, even if its record differs: the first definition of
    // a name wins. This also holds for two records of one table. The cast only removes the const
    // that item_table_find adds.
    if (item_info* known = const_cast<item_info*>(item_table_find(table, name))) {
      ++known->container_requests;
      g_hooks.request_containers(known, kind);
      continue;
    }
    // Comes after the search for a known row, so a full table still accepts records that only
    // repeat a name. A package load gives up here, while a base load notes the record and goes on.
    if (table.count == table.capacity) {
      msg_set("The item table is full (%d rows); \"%s\" is not read", table.capacity, name);
      problems.note(record);
      if (kind == ITEM_LOAD_PACKAGE) return false;
      continue;
    }
    // The row is built in the first unused slot and belongs to the table only once `count` goes up
    // below. A refused record therefore leaves no row, and the next one reuses the slot; the reset
    // clears what was left in it. Pooled texts of a refused record stay used.
    item_info& row = table.rows[table.count];
    row = item_info();
    row.index = table.count;
    // The name has to be set before read_row, whose messages print it.
    if (!(row.name = keep(table, name, record, problems))) continue;
    if (!read_row(table, row, record, problems)) continue;
    ++table.count;
    ++row.container_requests;
    g_hooks.request_containers(&row, kind);
  }
  return true;
}

// Names compare without regard to case and the first match is returned. Only rows below `count`
// are searched; their names are set, because a row without one is not counted.
const item_info* item_table_find(const item_table& table, const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < table.count; ++i)
    if (strcasecmp(table.rows[i].name, name) == 0) return &table.rows[i];
  return nullptr;
}

item_table_hooks& item_table_hooks_get() { return g_hooks; }
void item_table_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

bool item_table_load() {
  item_table_main_clear();
  return load(-1, ITEM_LOAD_BASE);
}

// The base table read again keeps the base kind, so its containers go into the base load's set and
// a full table would not fail the load.
bool item_table_load_dlc(int package) { return load(package, package < 0 ? ITEM_LOAD_BASE : ITEM_LOAD_PACKAGE); }

bool item_table_load_multiplayer() { return load(-1, ITEM_LOAD_MULTIPLAYER); }

// The rows stay, so their indices and pointers still hold. Clearing the two pointers makes a
// second unload do nothing instead of releasing the same container twice.
void item_table_unload_multiplayer() {
  item_table& table = main_table();
  for (int i = 0; i < table.count; ++i) {
    item_info& row = table.rows[i];
    if (!row.multiplayer) continue;
    if (row.container) stream2_container_release(row.container);
    if (row.high_res_container) stream2_container_release(row.high_res_container);
    row.container = nullptr;
    row.high_res_container = nullptr;
  }
}

const item_table& item_table_main() { return main_table(); }

void item_table_main_clear() {
  item_table_clear(main_table());
  // The held list points at rows that have just been cleared, so it has to be emptied together
  // with the table.
  g_high_res = high_res_state();
}

const item_info* item_info_find(const char* name) { return item_table_find(main_table(), name); }

const item_info* item_info_find_by_crc(uint32_t checksum) {
  const item_table& table = main_table();
  // The checksum of every name is worked out again on each call, so this costs more than a search
  // by name; keep the row or its index when asking often.
  for (int i = 0; i < table.count; ++i)
    if (checksum_stri(table.rows[i].name).value == checksum) return &table.rows[i];
  return nullptr;
}

int item_info_index(const char* name) {
  const item_info* row = item_info_find(name);
  return row ? row->index : -1;
}

const item_info* item_info_at(int index) {
  const item_table& table = main_table();
  return index >= 0 && index < table.count ? &table.rows[index] : nullptr;
}

int item_info_count() { return main_table().count; }

// `row` must belong to the main table, which is not const; that is why the cast below may write to
// it.
bool item_high_res_request(const item_info* row, bool has_render) {
  if (!row || !row->high_res_container || !has_render || g_high_res.count == ITEM_HIGH_RES_HELD_MAX) return false;
  // The requested bit keeps a row in the list at most once. A row marked for release still has it,
  // so it cannot be requested again until item_high_res_flush has dropped it.
  if (row->high_res_state & ITEM_HIGH_RES_REQUESTED) return false;
  if ((row->item_flags & ITEM_INFO_HIGH_RES_MAP_LARGE) && g_high_res.large_loaded >= ITEM_HIGH_RES_LARGE_MAX)
    return false;
  item_info* held = const_cast<item_info*>(row);
  held->high_res_state |= ITEM_HIGH_RES_REQUESTED;
  g_high_res.held[g_high_res.count++] = held;
  return true;
}

// Only marks: the row keeps its place among the four until the flush. A row that is not requested
// is ignored, since the flush walks the held list and would not clear the mark.
void item_high_res_release(const item_info* row) {
  if (row && (row->high_res_state & ITEM_HIGH_RES_REQUESTED))
    const_cast<item_info*>(row)->high_res_state |= ITEM_HIGH_RES_RELEASE;
}

// Closes the gaps in place and keeps the order: with A, B, C held and B marked, A stays at 0, C
// moves to 1 and the count becomes 2. The loaded bit and the material map are not touched; they
// change in item_high_res_loaded.
void item_high_res_flush() {
  int kept = 0;
  for (int i = 0; i < g_high_res.count; ++i) {
    item_info* row = g_high_res.held[i];
    if (row->high_res_state & ITEM_HIGH_RES_RELEASE) {
      row->high_res_state &= ~(ITEM_HIGH_RES_REQUESTED | ITEM_HIGH_RES_RELEASE);
      continue;
    }
    g_high_res.held[kept++] = row;
  }
  g_high_res.count = kept;
}

int item_high_res_held_count() { return g_high_res.count; }

void item_high_res_loaded(const stream2_container* container, const void* material_map, bool loaded) {
  item_table& table = main_table();
  // The container test in the loop condition matters because most lookups would otherwise go wrong
  // on null: it would match rows that have no high-resolution container. The loop does not stop at
  // a match, so rows sharing a container are updated together.
  for (int i = 0; i < table.count && container; ++i) {
    item_info& row = table.rows[i];
    // Rows already in the wanted state are skipped, so a repeated load or unload does not count a
    // large row twice.
    if (row.high_res_container != container || ((row.high_res_state & ITEM_HIGH_RES_LOADED) != 0) == loaded) continue;
    const bool large = row.item_flags & ITEM_INFO_HIGH_RES_MAP_LARGE;
    if (loaded) {
      row.high_res_state |= ITEM_HIGH_RES_LOADED;
      row.high_res_material_map = material_map;
      // The bool adds 1 for a large row and 0 for others. item_high_res_request refuses another
      // large row once the sum is 3.
      g_high_res.large_loaded += large;
    } else {
      row.high_res_state &= ~ITEM_HIGH_RES_LOADED;
      row.high_res_material_map = nullptr;
      g_high_res.large_loaded -= large;
    }
  }
}

bool item_table_check_register() { return table_check_register(TABLE_FILE, table_check); }
