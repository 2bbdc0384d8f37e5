/*
 * Reads turret rows from an XML table into one fixed array and answers look-ups by name or index.
 * Loading and checking both end in rows_read, which sets the capacity from the base table or
 * appends a package's rows, and calls turret_info_read for each row it accepts. That resets the
 * row and runs the readers group by group, so an absent optional element leaves a default behind.
 * The base table has to be read before a package's, since the capacity is 0 until then and no row
 * is accepted. Angles are degrees in the file and radians in the rows.
 */
#include "weapons/turret_table.h"

#include <strings.h>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "services/audio_services.h"
#include "weapons/item_table.h"
#include "weapons/weapon_table.h"

// The order carries the meaning: index i sets bit i + 2, so "Automated" at index 5 gives bit 7,
// TURRET_AUTOMATED. Inserting or moving a name shifts the later ones away from their constants in
// the header.
const char* const TURRET_FLAG_NAMES[TURRET_FLAG_NAME_COUNT] = {"Transform to Tag",
                                                               "Maintain Constraint Stability",
                                                               "Force Fine Aim",
                                                               "Center on Entry",
                                                               "Sec Use Alt Fire",
                                                               "Automated",
                                                               "Stationary Operator",
                                                               "Manned Vehicle Turret",
                                                               "No Operator Animation",
                                                               "Limited Ammo Primary",
                                                               "Limited Ammo Secondary",
                                                               "Invulnerable",
                                                               "Weapon Physics",
                                                               "Cycle Primary Weapon",
                                                               "Cycle Secondary Weapon",
                                                               "Primary Reset Cycle",
                                                               "Secondary Reset Cycle",
                                                               "Primary Weapon Local Door",
                                                               "Secondary Weapon Local Door",
                                                               "Primary Weapon All Doors",
                                                               "Secondary Weapon All Doors",
                                                               "Secondary Uses Primary Tags",
                                                               "Dont Auto Return Vertical",
                                                               "Dont Auto Return Horizontal",
                                                               "Allow Simul Fire",
                                                               "Link Overheats",
                                                               "Extra Smooth Camera",
                                                               "Gun of Zaduzuv"};

namespace {

constexpr const char* TABLE_KIND = "turret table";
constexpr float DEGREES_TO_RADIANS = 0.017453f;
// Bits 0 and 1 are set by read_limits from the pitch elements it finds, so the named flags start
// above them.
constexpr int FIRST_NAMED_FLAG = 2;
constexpr int HIT_POINTS_TEXT_MAX = 1023;
constexpr const char* HIT_POINTS_ELEMENT = "Hit_Points";
enum pitch_slot { PITCH_LEFT, PITCH_FRONT, PITCH_RIGHT, PITCH_REAR };

// The rows sit in a fixed array, so appending never moves one; a new base table overwrites the
// same slots.
struct table_state {
  turret_info rows[TURRET_INFO_MAX];
  int count = 0;
  int capacity = 0;  // 0 until the base table is read
};

table_state& state() {
  static table_state s;
  return s;
}

// A name into a fixed field; a name too long for it is noted and left out.
void copy_name(char* out, const char* text, const xml_node* node, const char* what, table_problems& problems) {
  if (!text) return;
  // 63 characters and the terminator fit, 64 do not. A cut name could match the wrong thing, so
  // the field is emptied instead.
  if (str_ncopy(out, text, TURRET_NAME_SIZE) >= TURRET_NAME_SIZE) {
    msg_set("%s \"%.40s...\" is longer than %d characters; it is left out", what, text, TURRET_NAME_SIZE - 1);
    problems.note(node);
    out[0] = '\0';
  }
}

// Leaves the target untouched when the read fails; 90 degrees becomes about 1.571 radians.
void read_degrees(float* out, const xml_node* element, const char* name) {
  float degrees = 0.0f;
  if (xtbl_try_read_float(&degrees, element, name)) *out = degrees * DEGREES_TO_RADIANS;
}

int foley(const xml_node* element, const char* name) {
  const char* text = xtbl_get_text(element, name);
  return text ? audio_services_get().foley_find(text) : -1;
}

int effect(const xml_node* element, const char* name) {
  const char* text = xtbl_get_text(element, name);
  return text ? weapon_table_hooks_get().effect_find(text) : -1;
}

void read_weapons(turret_info* row, const xml_node* element, table_problems& problems) {
  const char* primary = xtbl_get_required_text(element, "Weapon");
  if (!primary) problems.note(element);
  // The primary is found by the checksum of its name, the secondary by the name itself; of the
  // three names read here only the primary is required.
  row->primary_weapon = primary ? weapon_info_find_by_checksum(checksum_stri(primary).value) : nullptr;
  if (const char* corpse = xtbl_get_text(element, "Weapon_Corpse")) row->weapon_corpse = item_info_find(corpse);
  if (const char* secondary = xtbl_get_text(element, "SecondaryWeapon"))
    row->secondary_weapon = weapon_info_find(secondary);
}

void read_sounds_and_effects(turret_info* row, const xml_node* element) {
  row->turning_sound = foley(element, "Turning_loop_cue");
  row->door_open_sound = foley(element, "Door_Open_Cue");
  row->door_close_sound = foley(element, "Door_Close_Cue");
  row->firing_prefix_sound = foley(element, "Firing_Pattern_Prefix");
  row->primary_alt_fire_effect = effect(element, "Primary_Alt_Fire_Effect");
  row->secondary_alt_fire_effect = effect(element, "Secondary_Alt_Fire_Effect");
}

// Every "Flag" child names a flag from bit 2 on; an unknown name is reported and skipped.
void read_flags(turret_info* row, const xml_node* element) {
  const xml_node* flags = xtbl_find(element, "Flags");
  if (!flags) return;
  for (const xml_node* f = xml_find_child(flags, "Flag"); f; f = xml_find_next(flags, f, "Flag")) {
    // An element without text has a null pointer, which strcasecmp must not get; the empty string
    // goes on to be reported as an unknown name.
    const char* text = f->text ? f->text : "";
    int bit = -1;
    for (int i = 0; i < TURRET_FLAG_NAME_COUNT && bit < 0; ++i)
      if (strcasecmp(text, TURRET_FLAG_NAMES[i]) == 0) bit = i;
    if (bit < 0) {
      msg_set("Unknown turret flag: %s\r\n", text);
      debug_printf("%s", thread_scratch_text());
      continue;
    }
    row->flags |= 1u << (bit + FIRST_NAMED_FLAG);
  }
}

// The base and the middle are required, and their absence is noted. The top is optional: without
// it the row keeps an empty component, a mass of 0 and a horsepower of -1.
void read_parts(turret_info* row, const xml_node* element, table_problems& problems) {
  if (const xml_node* base = xtbl_get_required(element, "TurretBase")) {
    if (const char* item = xtbl_get_text(base, "Item")) row->base_item = item_info_find(item);
    xtbl_try_read_float(&row->base_mass, base, "Mass");
  } else {
    problems.note(element);
  }
  if (const xml_node* middle = xtbl_get_required(element, "TurretMiddle")) {
    if (const char* item = xtbl_get_text(middle, "Item")) row->middle_item = item_info_find(item);
    copy_name(row->middle_component, xtbl_get_text(middle, "Component"), middle, "The middle component", problems);
    xtbl_try_read_float(&row->middle_horsepower, middle, "Horsepower");
    xtbl_try_read_float(&row->middle_mass, middle, "Mass");
  } else {
    problems.note(element);
  }
  if (const xml_node* top = xtbl_find(element, "TurretTop")) {
    copy_name(row->top_component, xtbl_get_text(top, "Component"), top, "The top component", problems);
    xtbl_try_read_float(&row->top_horsepower, top, "Horsepower");
    xtbl_try_read_float(&row->top_mass, top, "Mass");
  }
}

void read_offsets(turret_info* row, const xml_node* element) {
  read_degrees(&row->movement_limit_left, element, "Movement_Limit_Left");
  read_degrees(&row->movement_limit_right, element, "Movement_Limit_Right");
  float v[3];
  if (xtbl_find(element, "Default_Offset") && xtbl_try_read_vector(v, element, "Default_Offset"))
    row->camera_offset = vector3{v[0], v[1], v[2]};
  if (xtbl_find(element, "Fine_Aim_Offset") && xtbl_try_read_vector(v, element, "Fine_Aim_Offset"))
    row->fine_aim_offset = vector3{v[0], v[1], v[2]};
}

// A pitch limit in degrees: present ones mark the row's direction-dependent bits.
void read_pitch(float* out, const xml_node* element, const char* name, uint32_t marks, turret_info* row) {
  float degrees = 0.0f;
  if (!xtbl_try_read_float(&degrees, element, name)) return;
  *out = degrees;
  // The presence of the element sets the marks, even when its value equals the front's.
  row->flags |= marks;
}

void read_limits(turret_info* row, const xml_node* element) {
  float yaw_max = 180.0f;
  xtbl_try_read_float(&yaw_max, element, "HFovPos");
  // A lone HFovPos gives a symmetric arc: 60 yields -60 to 60. HFovNeg is taken with its sign, so
  // a lower limit of 30 degrees is written as -30.
  float yaw_min = -yaw_max;
  xtbl_try_read_float(&yaw_min, element, "HFovNeg");
  turret_pitch_pair front{45.0f, -45.0f};
  xtbl_try_read_float(&front.max, element, "VFovPos");
  xtbl_try_read_float(&front.min, element, "VFovNeg");
  // Copied after the front pair is read, so a direction without its own element follows the front:
  // VFovPos 30 alone gives 30 all round. Copying earlier would leave the others at 45.
  turret_pitch_pair left = front, right = front, rear = front;
  constexpr uint32_t SIDE = TURRET_HAS_SIDE_LIMITS | TURRET_HAS_DIRECTION_LIMITS;
  read_pitch(&left.max, element, "VFovPosLeft", SIDE, row);
  read_pitch(&left.min, element, "VFovNegLeft", SIDE, row);
  read_pitch(&right.max, element, "VFovPosRight", SIDE, row);
  read_pitch(&right.min, element, "VFovNegRight", SIDE, row);
  read_pitch(&rear.max, element, "VFovPosRear", TURRET_HAS_DIRECTION_LIMITS, row);
  read_pitch(&rear.min, element, "VFovNegRear", TURRET_HAS_DIRECTION_LIMITS, row);
  row->yaw_max = yaw_max * DEGREES_TO_RADIANS;
  row->yaw_min = yaw_min * DEGREES_TO_RADIANS;
  const turret_pitch_pair ring[TURRET_PITCH_PAIRS] = {left, front, right, rear, left, front, right};
  // Conversion waits until here so that the defaults, the copies and the file's values above are
  // all in degrees.
  for (int i = 0; i < TURRET_PITCH_PAIRS; ++i)
    row->pitch[i] = {ring[i].max * DEGREES_TO_RADIANS, ring[i].min * DEGREES_TO_RADIANS};
}

// A ramp time in seconds, stored as its reciprocal; a time of 0 or less would divide by zero and
// keeps the default's.
float ramp_rate(const xml_node* element, const char* name, float default_seconds) {
  // A time of 0.5 gives a rate of 2; a missing one with a default of 0.25 gives 4.
  float seconds = default_seconds;
  xtbl_try_read_float(&seconds, element, name);
  return 1.0f / (seconds > 0.0f ? seconds : default_seconds);
}

void read_speeds(turret_info* row, const xml_node* element) {
  float yaw = 45.0f, pitch = 30.0f;
  xtbl_try_read_float(&yaw, element, "HRotSpeed");
  xtbl_try_read_float(&pitch, element, "VRotSpeed");
  row->yaw_speed = yaw * DEGREES_TO_RADIANS;
  row->pitch_speed = pitch * DEGREES_TO_RADIANS;
  xtbl_try_read_float(&row->yaw_speed_mul, element, "HRotMaxSpeedMul");
  xtbl_try_read_float(&row->pitch_speed_mul, element, "VRotMaxSpeedMul");
  row->yaw_ramp_rate = ramp_rate(element, "HRotMaxRampTime", 0.3f);
  row->pitch_ramp_rate = ramp_rate(element, "VRotMaxRampTime", 0.25f);
}

// Decimal or "0x" hexadecimal, at most 1,023 characters used; 500 when absent or empty. The field
// is "Hit Points"; an XML element name cannot hold a space, so the file writes "Hit_Points".
void read_hit_points(turret_info* row, const xml_node* element, table_problems& problems) {
  const char* text = xtbl_get_text(element, HIT_POINTS_ELEMENT);
  // Absent or empty text keeps the default without a note, whereas text that does not parse keeps
  // it and is noted.
  if (!text || !text[0]) return;
  char used[HIT_POINTS_TEXT_MAX + 1];
  str_ncopy(used, text, sizeof used);
  int32_t value = 0;
  if (xtbl_parse_int(used, &value))
    row->hit_points = value;
  else
    problems.note(xtbl_find(element, HIT_POINTS_ELEMENT));
}

bool rows_read(const xml_node* table, const char* label, int package) {
  table_state& s = state();
  table_problems problems{TABLE_KIND, label};
  int elements = 0;
  // Counted first, because the package limit and the base capacity must both be known before a row
  // is written.
  for (const xml_node* e = xml_find_child(table, "Turret"); e; e = xml_find_next(table, e, "Turret")) ++elements;
  // The refusal is for the whole table and comes before any row is touched: 8 elements pass, 9
  // leave the rows as they were.
  if (package >= 0 && elements > TURRET_INFO_SPARE) {
    msg_set("%s: %d turrets, more than the %d a content package may add; the table is ignored", label, elements,
            TURRET_INFO_SPARE);
    debug_printf("%s\n", thread_scratch_text());
    return false;
  }
  // The base table starts again at row 0. With 20 elements the capacity is 28; with 60 it is
  // capped at 64, which leaves 4 spare rows.
  if (package < 0) {
    s.count = 0;
    s.capacity = elements + TURRET_INFO_SPARE < TURRET_INFO_MAX ? elements + TURRET_INFO_SPARE : TURRET_INFO_MAX;
  }
  for (const xml_node* e = xml_find_child(table, "Turret"); e; e = xml_find_next(table, e, "Turret")) {
    // The loop stops here, so one note stands for all the remaining elements. Packages loaded one
    // after another draw on the same spare rows, so a small one can also end here.
    if (s.count >= s.capacity) {
      msg_set("the turret table holds %d rows; the rest are refused", s.capacity);
      problems.note(e);
      break;
    }
    // The row counts as used even when problems are noted in it; the fields concerned keep their
    // defaults.
    turret_info_read(&s.rows[s.count++], e, problems);
  }
  return problems.report();
}

// Runs the real reader over the live rows, then puts the whole state back, so a check leaves the
// loaded table as it was. Row pointers show the checked table's values in the meantime, so nothing
// may read rows during a check.
bool check(const xml_node* table, const char* label) {
  table_state& s = state();
  const table_state saved = s;
  const bool ok = rows_read(table, label, -1);
  s = saved;
  return ok;
}

}  // namespace

void turret_info_read(turret_info* row, const xml_node* element, table_problems& problems) {
  *row = turret_info{};
  if (const char* name = xtbl_get_required_text(element, "Name"))
    copy_name(row->name, name, element, "The turret name", problems);
  else
    problems.note(element);
  // Hashed from the stored field, so the checksum agrees with the name after copy_name has emptied
  // one that is too long.
  row->name_checksum = checksum_stri(row->name).value;
  read_weapons(row, element, problems);
  read_sounds_and_effects(row, element);
  // read_flags and read_limits both only add bits to the same word, so either may come first, but
  // both must follow the reset above.
  read_flags(row, element);
  read_parts(row, element, problems);
  read_offsets(row, element);
  read_limits(row, element);
  read_speeds(row, element);
  xtbl_try_read_float(&row->recoil_comp, element, "RecoilComp");
  read_hit_points(row, element, problems);
}

bool turret_table_load(int package) {
  xml_node* table = nullptr;
  if (package < 0) {
    table = xtbl_open(TURRETS_FILE);
  } else {
    // Cleared so that an empty text after a failed open can only mean that the package has no such
    // file; an old message would look like a failure.
    msg_clear();
    table = xtbl_open_dlc(package, TURRETS_FILE);
    if (!table && !*thread_scratch_text()) return true;  // the package has no turrets
  }
  if (!table) {
    // The reason is copied out because msg_set writes to the same scratch text it would be reading
    // from.
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : "missing", sizeof reason);
    msg_set("%s: %s", TURRETS_FILE, reason);
    return false;
  }
  // Problems inside rows do not change the result here; only a table that cannot be opened fails
  // the load.
  rows_read(table, TURRETS_FILE, package);
  xtbl_close(table);
  return true;
}

bool turret_table_read(const xml_node* table, const char* label, int package) {
  return rows_read(table, label, package);
}

void turret_table_reset() {
  state().count = 0;
  state().capacity = 0;
}

int turret_info_count() { return state().count; }

void turret_table_set_count(int count) {
  table_state& s = state();
  // The count can only shrink, as slots past it hold no loaded row. Dropped rows stay in memory
  // until the next append overwrites them.
  if (count >= 0 && count <= s.count) s.count = count;
}

// Searched in load order, so a base row hides a package row of the same name.
const turret_info* turret_info_find(const char* name) {
  if (!name) return nullptr;
  const table_state& s = state();
  for (int i = 0; i < s.count; ++i)
    if (strcasecmp(s.rows[i].name, name) == 0) return &s.rows[i];
  return nullptr;
}

const turret_info* turret_info_at(int index) {
  return index >= 0 && index < state().count ? &state().rows[index] : nullptr;
}

int turret_info_index(const turret_info* row) {
  const table_state& s = state();
  // The bound is the count, not the array size, so a pointer to a dropped row gives -1 as well.
  if (!row || row < s.rows || row >= s.rows + s.count) return -1;
  return static_cast<int>(row - s.rows);
}

bool turret_table_check_register() { return table_check_register(TURRETS_FILE, check); }
