#include "effects/explosion_table.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "effects/effect_tables.h"
#include "weapons/salvage.h"
#include "world/materials.h"

namespace {

constexpr const char* TABLE_FILE = "explosions.xtbl";
constexpr const char* TABLE_KIND = "explosion table";
constexpr const char* FLAG_NAMES[] = {
    "incendiary", "weaken", "no gibs", "ignore projectiles", "destroy if not streamed", "nano dissolve"};
constexpr float DEGREES_TO_RADIANS = 0.017453f;

struct table_state {
  explosion_info rows[EXPLOSION_INFO_MAX];
  // The material names of each row's material-effect entries, resolved again once the
  // destruction materials are loaded.
  char material_names[EXPLOSION_INFO_MAX][EXPLOSION_MATERIAL_EFFECTS_MAX][EXPLOSION_NAME_SIZE];
  // Rows from this index on are free; whatever they still hold is overwritten by the next read.
  int count = 0;
};

// Built on first use, so it is ready whatever order the program's static objects are set up in.
table_state& state() {
  static table_state s;
  return s;
}

// Tests' rows in place of the loaded ones.
const explosion_info* g_stand_in = nullptr;
int g_stand_in_count = 0;

const explosion_info* rows() { return g_stand_in ? g_stand_in : state().rows; }
int row_count() { return g_stand_in ? g_stand_in_count : state().count; }

// A signed integer whose leading "-" negates the digits after it; false when absent or bad.
bool read_signed(int32_t* out, const xml_node* element, const char* name, bool required) {
  const char* text = required ? xtbl_get_required_text(element, name) : xtbl_get_text(element, name);
  if (!text) return false;
  const bool negative = text[0] == '-';
  int32_t value = 0;
  if (!xtbl_parse_int(negative ? text + 1 : text, &value)) {
    xtbl_tell_watch(element, xtbl_find(element, name));
    return false;
  }
  *out = negative ? -value : value;
  return true;
}

// A required field: a missing or bad one leaves the default and is noted.
template <typename reader>
void required(table_problems& problems, const xml_node* element, reader read) {
  if (!read()) problems.note(element);
}

void effects_read(explosion_info* row, const xml_node* element, table_problems& problems) {
  const xml_node* effects = xtbl_get_required(element, "Effects");
  if (!effects) {
    problems.note(element);
    return;
  }
  for (const xml_node* e = xml_find_child(effects, "Element"); e; e = xml_find_next(effects, e, "Element")) {
    char name[EXPLOSION_NAME_SIZE] = {};
    str_ncopy(name, e->text ? e->text : "", sizeof name);
    const int found = effect_find_index(name);
    if (found < 0) continue;  // an effect the table lacks is skipped
    // Tested only for effects that were found, so unknown names use up no slot and cannot bring on
    // the overflow message.
    if (row->effect_count >= EXPLOSION_EFFECTS_MAX) {
      msg_set("%s: more than %d effects; \"%s\" and the rest are dropped", row->name, EXPLOSION_EFFECTS_MAX, name);
      problems.note(e);
      break;
    }
    row->effects[row->effect_count++] = found;
  }
}

void material_effects_read(explosion_info* row, char (*names)[EXPLOSION_NAME_SIZE], const xml_node* element,
                           table_problems& problems) {
  const xml_node* list = xtbl_find(element, "Material_Effects");
  if (!list) return;
  for (const xml_node* e = xml_find_child(list, "Entry"); e; e = xml_find_next(list, e, "Entry")) {
    if (row->material_effect_count >= EXPLOSION_MATERIAL_EFFECTS_MAX) {
      msg_set("%s: more than %d material effects; the rest are dropped", row->name, EXPLOSION_MATERIAL_EFFECTS_MAX);
      problems.note(e);
      break;
    }
    // The slot is claimed before the names are read, so an entry with a missing name still holds
    // its place. This keeps material_effects, material_ids and the stored names in step under one
    // index, which explosion_table_resolve_materials relies on.
    const uint32_t i = row->material_effect_count++;
    const char* effect = xtbl_get_required_text(e, "Effect");
    if (!effect) problems.note(e);
    row->material_effects[i] = effect_find_index(effect);
    const char* material = xtbl_get_required_text(e, "Material");
    if (!material) problems.note(e);
    str_ncopy(names[i], material ? material : "", EXPLOSION_NAME_SIZE);
    row->material_ids[i] = material_id_from_name(names[i]);
  }
}

void salvage_read(explosion_info* row, const xml_node* element) {
  const char* material = xtbl_get_text(element, "SalvageMaterial");
  row->salvage_material = material && material[0] ? salvage_material_index(material) : -1;
  // A count of 0 or less is kept as read; throw_salvage then throws nothing.
  read_signed(&row->max_salvage_pieces, element, "MaxSalvagePieces", false);
  xtbl_try_read_float(&row->salvage_probability, element, "SalvageProbability");
  row->salvage_probability = std::clamp(row->salvage_probability, 0.0f, 1.0f);
}

void cone_read(explosion_info* row, const xml_node* element) {
  float angle = 0.0f;
  // Without the element neither the flag nor cone_cos is set, and the cone tests let every target
  // through. An angle of 60 gives a cosine of about 0.5. Angles are first held to 0 to 180, the
  // range in which each cosine belongs to one angle only.
  if (!xtbl_find(element, "ConeAngle")) return;
  xtbl_try_read_float(&angle, element, "ConeAngle");
  row->cone_cos = std::cos(std::clamp(angle, 0.0f, 180.0f) * DEGREES_TO_RADIANS);
  row->flags |= EXPLOSION_FLAG_HAS_CONE;
}

void shake_read(explosion_info* row, const xml_node* element) {
  if (const char* type = xtbl_get_text(element, "camera_shake_type"))
    str_ncopy(row->camera_shake_type, type, sizeof row->camera_shake_type);
  xtbl_try_read_float(&row->camera_shake_multiplier, element, "camera_shake_multiplier");
  xtbl_try_read_float(&row->camera_shake_falloff, element, "camera_shake_falloff");
}

// The damages and radii: crumble radius at least the radius, -1 human damages from the vehicle's.
void reach_read(explosion_info* row, const xml_node* element, table_problems& problems) {
  required(problems, element, [&] { return xtbl_read_float(&row->radius, element, "Radius"); });
  float crumble = 0.0f;
  required(problems, element, [&] { return xtbl_read_float(&crumble, element, "CrumbleRadius"); });
  // Damage may reach further than the push but not less far: a Radius of 10 with a CrumbleRadius
  // of 6 gives 10, with a CrumbleRadius of 15 it gives 15. explosion_compute_hit needs this, as
  // its falloff runs to the crumble radius while the push stops at the radius.
  row->crumble_radius = std::max(crumble, row->radius);
  required(problems, element, [&] { return xtbl_read_float(&row->knockdown_radius, element, "KnockdownRadius"); });
  required(problems, element, [&] { return xtbl_read_float(&row->flinch_radius, element, "FlinchRadius"); });
  required(problems, element, [&] { return xtbl_read_float(&row->ai_sound_radius, element, "AI_Sound_Radius"); });
  required(problems, element, [&] { return xtbl_read_uint(&row->vehicle_damage_max, element, "vehicle_damage_max"); });
  required(problems, element, [&] { return xtbl_read_uint(&row->vehicle_damage_min, element, "vehicle_damage_min"); });
  required(problems, element, [&] { return read_signed(&row->human_damage_max, element, "human_damage_max", true); });
  // Needs vehicle_damage_max to be read already: with -1 here and a vehicle maximum of 200, the
  // human maximum becomes 200. The minimum below works the same way.
  if (row->human_damage_max == -1) row->human_damage_max = static_cast<int32_t>(row->vehicle_damage_max);
  required(problems, element, [&] { return read_signed(&row->human_damage_min, element, "human_damage_min", true); });
  if (row->human_damage_min == -1) row->human_damage_min = static_cast<int32_t>(row->vehicle_damage_min);
  required(problems, element, [&] { return xtbl_read_float(&row->player_mult, element, "player_mult"); });
  required(problems, element, [&] { return xtbl_read_float(&row->player_veh_mult, element, "player_veh_mult"); });
  row->player_mult = std::max(row->player_mult, 0.0f);
  row->player_veh_mult = std::max(row->player_veh_mult, 0.0f);
  required(problems, element,
           [&] { return xtbl_read_float(&row->player_vehicle_impulse_mult, element, "player_vehicle_impulse_mult"); });
}

// Impulse, structural damage, duration and delay.
void blast_read(explosion_info* row, const xml_node* element, table_problems& problems) {
  uint32_t impulse = 0;
  required(problems, element, [&] { return xtbl_read_uint(&impulse, element, "Impulse"); });
  row->impulse = static_cast<float>(impulse);
  required(problems, element, [&] { return read_signed(&row->structural_damage, element, "Structural_Damage", true); });
  // -1 stands for "as much as the impulse", so the impulse must be read first: an Impulse of 500
  // gives a structural damage of 500.
  if (row->structural_damage == -1) row->structural_damage = static_cast<int32_t>(std::trunc(row->impulse));
  // The flag makes explosion_apply create a cutter instead of dealing the damage at once. It hangs
  // on the read succeeding, not on the number read.
  if (xtbl_try_read_uint(&row->duration, element, "Duration")) row->flags |= EXPLOSION_FLAG_HAS_DURATION;
  xtbl_try_read_uint(&row->delay, element, "Delay");
  if (const xml_node* breaks = xtbl_find(element, "Break_off_pieces"))
    xtbl_try_read_int(&row->time_between_breaks, breaks, "Time_between_breaks");
}

// The fields the destruction code reads, from the row's own.
void derive(explosion_info* row, int index) {
  row->damage = static_cast<float>(row->vehicle_damage_max);
  row->effect = row->effect_count > 0 ? row->effects[0] : -1;
  // Ids from 0 to 254 fit the byte, and 255 stands for none. A Unique_ID of 300 or -1 therefore
  // gives a row that is still found by name but not by id.
  row->id = row->unique_id >= 0 && row->unique_id < 255 ? static_cast<uint8_t>(row->unique_id) : 255;
  // The table's times are unsigned; one above INT32_MAX is cut to that limit, as a plain cast
  // would turn it negative.
  row->start_delay_ms = static_cast<int32_t>(std::min<uint32_t>(row->delay, INT32_MAX));
  row->duration_ms = static_cast<int32_t>(std::min<uint32_t>(row->duration, INT32_MAX));
  row->pulse_interval_ms = std::max(row->time_between_breaks, 0);
  // Fits a byte because the table holds at most 79 rows.
  row->index_byte = static_cast<uint8_t>(index);
  // A structural damage of -1 was already replaced in blast_read, so only what is still negative
  // after that becomes 0 here.
  row->building_damage = row->structural_damage > 0 ? static_cast<uint32_t>(row->structural_damage) : 0u;
}

bool rows_read(const xml_node* table, const char* label) {
  table_state& s = state();
  table_problems problems{TABLE_KIND, label};
  // index counts the elements, s.count the rows kept. An element without a name does not raise
  // s.count, so the next one is read into the same slot: when the second of three has no name, the
  // third becomes row 1.
  int index = 0;
  for (const xml_node* e = xml_find_child(table, "Explosion"); e; e = xml_find_next(table, e, "Explosion"), ++index) {
    if (s.count >= EXPLOSION_INFO_MAX) {
      msg_set("the explosion table holds %d rows; row %d and the rest are refused", EXPLOSION_INFO_MAX, index);
      problems.note(e);
      break;
    }
    explosion_info& row = s.rows[s.count];
    for (auto& name : s.material_names[s.count]) name[0] = '\0';
    if (!explosion_info_read(&row, e, problems)) continue;
    // Runs once the whole row is read, and before the count goes up, while s.count is still this
    // row's own index.
    derive(&row, s.count);
    ++s.count;
  }
  return problems.report();
}

bool check(const xml_node* table, const char* label) {
  table_state& s = state();
  const int before = s.count;
  s.count = 0;
  const bool ok = rows_read(table, label);
  s.count = before;
  return ok;
}

}  // namespace

// Only a missing name loses the row; after other problems the reading goes on. The row is reset
// first, so nothing of an element read into the same slot before it survives. The order of the
// readers matters: the decal radius below needs the radii from reach_read.
bool explosion_info_read(explosion_info* row, const xml_node* element, table_problems& problems) {
  *row = explosion_info{};
  if (!xtbl_read_string(row->name, sizeof row->name, element, "Name")) {
    problems.note(element);
    return false;
  }
  row->name_checksum = crc_string(row->name, 0);
  required(problems, element, [&] { return read_signed(&row->unique_id, element, "Unique_ID", true); });
  if (row->unique_id < 0 || row->unique_id > 254) {
    msg_set("%s: \"Unique_ID\" %d is outside 0 to 254; the row has no id", row->name, row->unique_id);
    problems.note(element);
  }
  if (const xml_node* flags = xtbl_find(element, "Flags")) {
    const int before = problems.count;
    // Cleared so that any text present after the read must come from the read itself. It is then
    // noted as a problem, unless the problem count has gone up already.
    msg_clear();
    row->flags = xtbl_read_flags(flags, FLAG_NAMES, 6, false);
    if (*thread_scratch_text() && problems.count == before) problems.note(flags);
  }
  reach_read(row, element, problems);
  blast_read(row, element, problems);
  effects_read(row, element, problems);
  table_state& s = state();
  // A row inside the table keeps its material names in the slot beside it. A row anywhere else has
  // no such slot, so its names go to a scratch buffer that ends with this call.
  const bool in_table = row >= s.rows && row < s.rows + EXPLOSION_INFO_MAX;
  char scratch[EXPLOSION_MATERIAL_EFFECTS_MAX][EXPLOSION_NAME_SIZE] = {};
  material_effects_read(row, in_table ? s.material_names[row - s.rows] : scratch, element, problems);
  salvage_read(row, element);
  cone_read(row, element);
  // The mean of the two radii is the default, 12.5 for radii of 10 and 15; the element replaces it
  // when present.
  row->blast_decal_radius = (row->radius + row->crumble_radius) * 0.5f;
  xtbl_try_read_float(&row->blast_decal_radius, element, "Blast_decal_radius");
  shake_read(row, element);
  xtbl_try_read_bool(&row->ignore_orientation, element, "Ignore_Orientation");
  xtbl_try_read_bool(&row->always_ragdoll, element, "Always_Ragdoll");
  return true;
}

bool explosion_table_load(int index) {
  xml_node* table = nullptr;
  if (index < 0) {
    table = xtbl_open(TABLE_FILE);
  } else {
    // Text left by an earlier call would make a package without this table look like one whose
    // table failed to open.
    msg_clear();
    table = xtbl_open_dlc(index, TABLE_FILE);
    if (!table && !*thread_scratch_text()) return true;  // the package has no explosions
  }
  if (!table) {
    char reason[THREAD_MESSAGE_SIZE];
    // Copied out first, because msg_set writes its new message over the text being quoted.
    str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : "missing", sizeof reason);
    msg_set("%s: %s", TABLE_FILE, reason);
    return false;
  }
  // Done only once the file is open, so a failed load leaves the earlier rows in place.
  if (index < 0) state().count = 0;
  rows_read(table, TABLE_FILE);
  xtbl_close(table);
  return true;
}

bool explosion_table_read(const xml_node* table, const char* label) { return rows_read(table, label); }

void explosion_table_resolve_materials() {
  table_state& s = state();
  for (int r = 0; r < s.count; ++r)
    for (uint32_t i = 0; i < s.rows[r].material_effect_count; ++i)
      s.rows[r].material_ids[i] = material_id_from_name(s.material_names[r][i]);
}

// Only the count goes back. Pointers to rows handed out earlier stay valid as addresses, but the
// next load writes other definitions there.
void explosion_table_reset() { state().count = 0; }

int explosion_info_count() { return row_count(); }

const explosion_info* explosion_info_from_name(const char* name) {
  // A name that is not found gives index -1, which explosion_info_at turns into null.
  return explosion_info_at(explosion_info_index(name));
}

int explosion_info_index(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < row_count(); ++i)
    if (strcasecmp(rows()[i].name, name) == 0) return i;
  return -1;
}

const explosion_info* explosion_info_from_id(uint8_t id) {
  // Rows without an id hold 255, so without this test the first of them would be returned.
  if (id == 255) return nullptr;
  for (int i = 0; i < row_count(); ++i)
    if (rows()[i].id == id) return &rows()[i];
  return nullptr;
}

int explosion_info_index_of(const explosion_info* info) {
  const explosion_info* first = rows();
  if (!info || info < first || info >= first + row_count()) return -1;
  return static_cast<int>(info - first);
}

const explosion_info* explosion_info_at(int index) {
  return index >= 0 && index < row_count() ? &rows()[index] : nullptr;
}

void explosion_table_stand_in(const explosion_info* infos, int count) {
  // g_stand_in alone decides which rows are used, so a null array or a count of 0 or less must
  // clear it. The caller's array has to stay alive while it is set.
  g_stand_in = infos && count > 0 ? infos : nullptr;
  g_stand_in_count = g_stand_in ? count : 0;
}

bool explosion_table_check_register() { return table_check_register(TABLE_FILE, check); }
