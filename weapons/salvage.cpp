/*
 * Reads the salvage table, spawns random salvage pieces from it and clears them away when their
 * time is up. Loading fills one shared state: a flat list of item entries, of which each material
 * owns a run. salvage_spawn_piece draws from that run, starts the piece's lifetime timer and
 * records its handle in a second shared list, which salvage_pieces_expire walks to destroy the
 * pieces whose timer has run out. The spawn does not ask salvage_spawning_allowed; that is left to
 * the caller.
 */
#include "weapons/salvage.h"

#include <strings.h>

#include "app/match_state.h"
#include "app/table_check.h"
#include "app/tweak_switches.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "base/xtbl.h"
#include "camera/camera_modes.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr const char* TABLE_FILE = "salvage.xtbl";
constexpr const char* MATERIAL_NAMES[SALVAGE_MATERIALS] = {"metal", "ore", "chemical"};

named_switch g_disable_salvage = {"Disable_salvage", false, false};

struct salvage_state {
  salvage_material_record materials[SALVAGE_MATERIALS];
  salvage_entry entries[SALVAGE_ENTRIES_MAX];
  int entry_count = 0;
};

// The spawned pieces still lying about, for their clean-up (as many as items can be).
struct piece_list {
  // Handles, not pointers: a piece destroyed elsewhere just fails its lookup in
  // salvage_pieces_expire.
  object_handle handles[ITEM_POOL_SIZE];
  int count = 0;
};

piece_list& pieces() {
  static piece_list p;
  return p;
}

salvage_state& state() {
  static salvage_state s;
  return s;
}

// "Value": an integer whose leading "-" negates the digits after it.
bool read_value(int32_t* out, const xml_node* element) {
  const char* text = xtbl_get_text(element, "Value");
  if (!text) return false;
  // "-250" is parsed as 250 and negated at the end. A number still negative once its sign is off
  // is refused, and *out is written only on success.
  const bool negative = text[0] == '-';
  int32_t value = 0;
  if (!xtbl_parse_int(negative ? text + 1 : text, &value)) {
    xtbl_tell_watch(element, xtbl_find(element, "Value"));
    return false;
  }
  if (value < 0) return false;
  *out = negative ? -value : value;
  return true;
}

// One "Material" element; false (nothing of it kept) when refused.
bool material_read(salvage_state& s, const xml_node* element, const char* label, int index) {
  const char* name = xtbl_get_required_text(element, "Name");
  const int m = salvage_material_index(name);
  if (m < 0) {
    msg_set("\"%s\" is not a salvage material (metal, ore or chemical)", name ? name : "");
    return table_record_refused("salvage table", label, "material", index, element);
  }
  const xml_node* list = xtbl_get_required(element, "Item_list");
  if (!list) return table_record_refused("salvage table", label, "material", index, element);
  salvage_material_record& record = s.materials[m];
  int32_t value = 0;
  // A missing or bad value keeps the record's former one and does not refuse the material.
  if (read_value(&value, element)) record.value = value;
  const int first = s.entry_count;
  bool ok = true;
  for (const xml_node* item = xml_find_child(list, "Item_3d"); item; item = xml_find_next(list, item, "Item_3d")) {
    if (s.entry_count >= SALVAGE_ENTRIES_MAX) {
      msg_set("the salvage table holds %d entries; the rest are refused", SALVAGE_ENTRIES_MAX);
      ok = table_record_refused("salvage table", label, "material", index, item);
      break;
    }
    // An entry whose row is null takes a slot like any other, and a draw that lands on it spawns
    // nothing.
    s.entries[s.entry_count++] = {m, item_info_find(item->text)};
  }
  // The range is inclusive. If metal brings 3 items and ore then 2, metal gets 0 to 2 and ore 3 to
  // 4; an empty list leaves the record's range alone.
  if (s.entry_count > first) {
    record.first = first;
    record.last = s.entry_count - 1;
  }
  return ok;
}

bool check(const xml_node* table, const char* label) {
  // The reader writes into the live state, so the check puts a copy aside and restores it, and the
  // table in use survives the trial read.
  const salvage_state kept = state();
  state() = salvage_state{};
  const bool ok = salvage_table_read(table, label);
  state() = kept;
  return ok;
}

}  // namespace

int salvage_material_index(const char* name) {
  for (int m = 0; name && m < SALVAGE_MATERIALS; ++m)
    if (strcasecmp(name, MATERIAL_NAMES[m]) == 0) return m;
  return -1;
}

bool salvage_table_load() {
  xml_node* table = xtbl_open(TABLE_FILE);
  if (!table) {
    msg_set("%s: %s", TABLE_FILE, *thread_scratch_text() ? thread_scratch_text() : "missing");
    return false;
  }
  // The reset comes after the open, so a missing file leaves the old table in place. Refused
  // records do not make the load fail, since the reader's result is not used.
  salvage_table_reset();
  salvage_table_read(table, TABLE_FILE);
  xtbl_close(table);
  return true;
}

bool salvage_table_read(const xml_node* table, const char* label) {
  // Adds to what the state holds, so callers reset it first. A refused material does not stop the
  // ones after it.
  salvage_state& s = state();
  bool ok = true;
  int index = 0;
  for (const xml_node* e = xml_find_child(table, "Material"); e; e = xml_find_next(table, e, "Material"), ++index)
    if (!material_read(s, e, label, index)) ok = false;
  return ok;
}

void salvage_table_reset() { state() = salvage_state{}; }

const salvage_material_record* salvage_material_at(int material) {
  return material >= 0 && material < SALVAGE_MATERIALS ? &state().materials[material] : nullptr;
}

const salvage_entry* salvage_entry_at(int index) {
  return index >= 0 && index < state().entry_count ? &state().entries[index] : nullptr;
}

int salvage_entry_count() { return state().entry_count; }

item* salvage_spawn_piece(int material, const vector3& position, const matrix33& orientation) {
  const salvage_material_record* record = salvage_material_at(material);
  if (!record || record->first < 0) return nullptr;
  const salvage_entry* entry = salvage_entry_at(random_int_range(record->first, record->last));
  if (!entry || !entry->row) return nullptr;
  prop_block block;
  if (!item_create_props_init(&block, position, orientation, entry->row, SALVAGE_ITEM_FLAGS, SALVAGE_COLLISION_FILTER,
                              -1.0f, material))
    return nullptr;
  item* piece =
      item_from_object(object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE));
  if (!piece) return nullptr;
  timestamp_set(piece->deletion_timer, SALVAGE_LIFETIME_MS);
  piece_list& list = pieces();
  if (list.count < ITEM_POOL_SIZE) list.handles[list.count++] = piece->handle;
  script_services_get().raise_event(SCRIPT_EVENT_SALVAGE_CREATED, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE);
  return piece;
}

void salvage_throw_building_piece(object* at, const vector3& impulse) {
  if (!at) return;
  item* piece = salvage_spawn_piece(SALVAGE_BUILDING_MATERIAL, at->position, at->orientation);
  if (piece && piece->body != BODY_NONE) physkit_body_apply_linear_impulse(piece->body, impulse);
}

bool salvage_spawning_allowed() {
  return !multi_match_active() && !multi_party_mode_active() && !activity_services_get().activity_suppresses() &&
         !camera_mode_is_active(CAMERA_MODE_SATELLITE) && !activity_services_get().vehicle_rail_riding() &&
         !named_switch_get(named_game_switches(), "Disable_salvage", false);
}

void salvage_pieces_expire() {
  piece_list& list = pieces();
  int kept = 0;
  for (int i = 0; i < list.count; ++i) {
    item* piece = item_from_object(object_from_handle(list.handles[i]));
    // Dropped from the list without being destroyed here: pieces already gone or going, and items
    // no longer marked as salvage.
    if (!piece || piece->salvage_material < 0 || piece->is_being_destroyed()) continue;
    if (timestamp_elapsed(piece->deletion_timer)) {
      object_destroy(piece, &world_main(), false);
      continue;
    }
    // Closes the gaps in place: with 3 handles and the middle one expired, the third moves to slot
    // 1 and the count becomes 2.
    list.handles[kept++] = list.handles[i];
  }
  list.count = kept;
}

// Empties the list only; the pieces themselves are not destroyed and no longer expire through it.
void salvage_pieces_forget() { pieces().count = 0; }

bool salvage_register() {
  return named_switch_register(named_game_switches(), &g_disable_salvage) && table_check_register(TABLE_FILE, check);
}
