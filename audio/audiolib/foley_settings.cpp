/*
 * Turns the parsed settings table into one global settings object and one global list of near/far
 * foley pairs. The readers fill whatever object they are handed and gather faults in a
 * table_problems; foley_settings_read_table picks the pass and replaces the globals after the
 * report comes back good. The check runs the same readers over scratch objects, so it leaves the
 * globals alone. Pass 2 looks names up by CRC and marks near records in the foley table, so that
 * table has to be loaded first.
 */
#include "audio/audiolib/foley_settings.h"

#include <cstdio>
#include <memory>

#include "app/table_check.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/foley_data.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "world/table_fields.h"

namespace {

constexpr const char* TABLE_KIND = "foley settings";
constexpr float DEGREES_TO_RADIANS = 3.14159265f / 180.0f;

audiolib_foley_settings g_settings;

// The first `count` slots are valid; anything past them may be left over from an earlier read.
struct far_variant_table {
  audiolib_far_variant slots[AUDIOLIB_FAR_VARIANTS];
  int count = 0;
};

far_variant_table g_far;

// Pairs a key with a pointer to member, so one constant list serves any settings object: the live
// one, a scratch one or the check's.
struct float_key {
  const char* key;
  float audiolib_foley_settings::*field;
};

// A null group leaves all its fields at the values `out` came in with. `count` must be the length
// of `keys`, as nothing marks the end of the list.
void read_floats(const xml_node* group, const float_key* keys, int count, audiolib_foley_settings* out,
                 table_problems& problems) {
  if (!group) return;
  for (int i = 0; i < count; ++i) table_optional_float(&(out->*keys[i].field), group, keys[i].key, problems);
}

void read_general(const xml_node* group, audiolib_foley_settings* out, table_problems& problems) {
  static const float_key keys[] = {
      {"Overall_volume", &audiolib_foley_settings::overall_volume},
      {"speed_of_sound", &audiolib_foley_settings::speed_of_sound},
      {"default_dist_min", &audiolib_foley_settings::default_min_distance},
      {"default_dist_max", &audiolib_foley_settings::default_max_distance},
      {"default_volume", &audiolib_foley_settings::default_volume},
      {"DopplerScale", &audiolib_foley_settings::doppler_scale},
      {"Duck_volume", &audiolib_foley_settings::duck_volume},
  };
  read_floats(group, keys, sizeof keys / sizeof keys[0], out, problems);
  // read_floats has its own null test, but the integer keys are read directly from the group and
  // need this one.
  if (!group) return;
  table_optional_int(&out->default_stop_fade_ms, group, "default_fade_out", problems);
  table_optional_int(&out->duck_fade_ms, group, "Duck_fade_time", problems);
}

void read_mix(const xml_node* settings, audiolib_foley_settings* out, table_problems& problems) {
  static const float_key low_pass[] = {
      {"low_pass_factor_XBOX2", &audiolib_foley_settings::low_pass_factor},
      {"distance_lpf_min", &audiolib_foley_settings::distance_lpf_min},
      {"distance_lpf_max", &audiolib_foley_settings::distance_lpf_max},
      {"distance_lpf_value_at_max", &audiolib_foley_settings::distance_lpf_value_at_max},
  };
  static const float_key occlusion[] = {
      {"occlusion_lpf_add", &audiolib_foley_settings::occlusion_lpf_add},
      {"volume_factor", &audiolib_foley_settings::occlusion_volume_factor},
      {"max_vol_occlusion", &audiolib_foley_settings::max_vol_occlusion},
  };
  static const float_key view[] = {
      {"minimum_reverb_fov", &audiolib_foley_settings::minimum_reverb_fov},
      {"maximum_wind_fov", &audiolib_foley_settings::maximum_wind_fov},
      {"maximum_wind_lowpass", &audiolib_foley_settings::maximum_wind_lowpass},
  };
  static const float_key speakers[] = {
      {"Center_Scalar", &audiolib_foley_settings::center_scalar},
      {"Low_Freq_Scalar", &audiolib_foley_settings::low_freq_scalar},
  };
  // The literal counts here and below (4, 3, 3, 2) are the lengths of the arrays above; a key
  // added to an array is not read until its count is raised too.
  read_floats(xtbl_find(settings, "low_pass_distance"), low_pass, 4, out, problems);
  const xml_node* occ = xtbl_find(settings, "Occlusion");
  read_floats(occ, occlusion, 3, out, problems);
  if (occ) table_optional_int(&out->max_occlusions, occ, "max_occlusions", problems);
  if (const xml_node* angles = xtbl_find(settings, "ListenerAngles")) {
    // The file gives degrees and the field holds radians, so the value goes through a local and is
    // converted after a successful read: 90 becomes about 1.571. Without the key, front_angle
    // keeps its default, which is already in radians.
    float degrees = 45.0f;
    if (table_optional_float(&degrees, angles, "FrontAngle", problems)) out->front_angle = degrees * DEGREES_TO_RADIANS;
    table_optional_float(&out->behind_minimum_volume, angles, "MinimumVolume", problems);
  }
  read_floats(xtbl_find(settings, "listener_field_of_view"), view, 3, out, problems);
  read_floats(xtbl_find(xtbl_find(settings, "Surround_Speaker"), "XBOX"), speakers, 2, out, problems);
}

void read_distances(const xml_node* settings, audiolib_foley_settings* out, table_problems& problems) {
  const xml_node* entries = xtbl_find(xtbl_find(settings, "Min_Max_Distances"), "Entries");
  if (!entries) return;
  for (const xml_node* e = xml_find_child(entries, "Min_Max");
       e && out->distance_class_count < AUDIOLIB_DISTANCE_CLASSES; e = xml_find_next(entries, e, "Min_Max")) {
    // The slot is counted before its keys are read, so an element with no keys still takes its
    // place with the defaults 5 and 100, and later classes keep the index of their file order.
    // Elements past the 200th are ignored.
    audiolib_distance_class& d = out->distances[out->distance_class_count++];
    table_optional_float(&d.min_distance, e, "Min_Distance", problems);
    table_optional_float(&d.max_distance, e, "Max_Distance", problems);
    table_optional_float(&d.alternate_min, e, "Min_Dist_Ext", problems);
    table_optional_float(&d.alternate_max, e, "Max_Dist_Ext", problems);
  }
}

// The CRCs of the "Foley" children's texts, at most `capacity`.
int read_foley_list(const xml_node* list, uint32_t* out, int capacity) {
  int count = 0;
  for (const xml_node* f = xml_find_child(list, "Foley"); f && count < capacity; f = xml_find_next(list, f, "Foley")) {
    const char* text = xml_get_text(f);
    // Empty elements are skipped without using up capacity, so the CRCs stay packed from index 0.
    // Duplicates are kept.
    if (text && *text) out[count++] = crc_string(text, 0);
  }
  return count;
}

void read_lists(const xml_node* settings, audiolib_foley_settings* out, table_problems& problems) {
  const xml_node* no_duck = xtbl_find(xtbl_find(settings, "DoNotDuck"), "DoNotDuckTheseFoleys");
  if (no_duck) out->no_duck_count = read_foley_list(no_duck, out->no_duck, AUDIOLIB_NO_DUCK_FOLEYS);
  const xml_node* satellite = xtbl_find(settings, "SatelliteMode");
  if (!satellite) return;
  table_optional_float(&out->listener_height_offset, satellite, "SatelliteDistance", problems);
  const xml_node* foleys = xtbl_find(satellite, "SatelliteModeFoleys");
  if (foleys) out->satellite_count = read_foley_list(foleys, out->satellite, AUDIOLIB_SATELLITE_FOLEYS);
}

// Shared by pass 1 and the check. Values are written as they are read, even if a later one fails,
// so callers pass a scratch object and look at the report before using it.
void read_pass_one(const xml_node* table, audiolib_foley_settings* out, table_problems& problems) {
  const xml_node* settings = xtbl_find(table, "global_settings");
  if (!settings) return;
  read_general(xtbl_find(settings, "general_settings"), out, problems);
  read_mix(settings, out, problems);
  read_distances(settings, out, problems);
  read_lists(settings, out, problems);
}

// The element beside global_settings wins: when it exists, even empty, the one inside is not
// looked at.
const xml_node* far_variants_element(const xml_node* table) {
  const xml_node* far = xtbl_find(table, "FarVariants");
  return far ? far : xtbl_find(xtbl_find(table, "global_settings"), "FarVariants");
}

// The slots of the NearFarVariants elements (at most 256), each resolved against the foley table
// when `resolve`; a name of more than 64 characters is cut and noted.
void read_far_variants(const xml_node* table, far_variant_table* out, bool resolve, table_problems& problems) {
  const xml_node* foleys = xtbl_find(far_variants_element(table), "Foleys");
  if (!foleys) return;
  for (const xml_node* e = xml_find_child(foleys, "NearFarVariants"); e && out->count < AUDIOLIB_FAR_VARIANTS;
       e = xml_find_next(foleys, e, "NearFarVariants")) {
    // The slot is counted before its names are known, so an element with a missing name stays in
    // the list with zero CRCs and ids of -1. The count is therefore elements read, not pairs
    // resolved.
    audiolib_far_variant& slot = out->slots[out->count++];
    // The slot may hold a pair from an earlier read, since resetting the list clears just its
    // count.
    slot = audiolib_far_variant();
    char near_name[AUDIOLIB_FAR_VARIANT_NAME_SIZE] = {}, far_name[AUDIOLIB_FAR_VARIANT_NAME_SIZE] = {};
    // Both names are read so that each missing one is noted.
    const bool near_named = table_name(near_name, sizeof near_name, e, "NearFoley", problems);
    const bool far_named = table_name(far_name, sizeof far_name, e, "FarFoley", problems);
    if (!near_named || !far_named) continue;
    slot.near_crc = crc_string(near_name, 0);
    slot.far_crc = crc_string(far_name, 0);
    // A dry read stops at the CRCs and touches no foley record.
    if (!resolve) continue;
    const foley_id near_id = audiolib_foley_find_crc(slot.near_crc);
    const foley_id far_id = audiolib_foley_find_crc(slot.far_crc);
    audiolib_foley_record* near = audiolib_foley_get(near_id);
    // Both foleys must be known before anything is stored, so a slot has either two ids or none,
    // and a near record is not flagged for a far foley that does not exist.
    if (!near || !audiolib_foley_get(far_id)) continue;
    slot.near_id = near_id;
    slot.far_id = far_id;
    near->flags2 |= FOLEY_HAS_FAR_VARIANT;
  }
}

}  // namespace

audiolib_foley_settings& audiolib_foley_settings_get() { return g_settings; }

void audiolib_foley_settings_reset() {
  g_settings = audiolib_foley_settings();
  // Lookups stop at the count, so the old slots need no clearing.
  g_far.count = 0;
}

// Any pass other than 1 reads the far variants.
int foley_settings_read_table(const xml_node* table, const char* label, int pass) {
  table_problems problems{TABLE_KIND, label ? label : ""};
  if (pass == 1) {
    // Starts from the defaults, not from the current settings, so on a second read a key gone from
    // the file returns to its default.
    audiolib_foley_settings read;
    read_pass_one(table, &read, problems);
    if (!problems.report()) return -1;
    g_settings = read;
    return 0;
  }
  far_variant_table read;
  // A trial read without resolving: a refused table leaves both g_far and the flags in the foley
  // table as they were.
  read_far_variants(table, &read, false, problems);
  if (!problems.report()) return -1;
  g_far.count = 0;
  // The same elements have just passed the report, so this second read is not reported again.
  read_far_variants(table, &g_far, true, problems);
  return 0;
}

int foley_settings_read(const char* file_name, int pass) {
  char path[AUDIOLIB_PATH_SIZE];
  if (!file_name || !audiolib_tables_path(path, sizeof path, file_name)) {
    msg_set("The foley settings \"%s\": the path does not fit", file_name ? file_name : "(null)");
    return -1;
  }
  xml_node* table = nullptr;
  if (!xtbl_open_optional(path, &table)) return -1;
  // With no file, the current settings or variants stay as they stand; nothing is reset here.
  if (!table) return 0;
  const int read = foley_settings_read_table(table, file_name, pass);
  // The table can be closed at once, because the readers keep numbers and CRCs and no pointers
  // into its text.
  xtbl_close(table);
  return read;
}

// Both passes add to one problem list, so a fault in the settings does not hide one in the far
// variants.
bool foley_settings_check(const xml_node* table, const char* label) {
  table_problems problems{TABLE_KIND, label ? label : ""};
  audiolib_foley_settings settings;
  read_pass_one(table, &settings, problems);
  auto far = std::make_unique<far_variant_table>();
  read_far_variants(table, far.get(), false, problems);
  return problems.report();
}

foley_id audiolib_far_variant_of(foley_id near) {
  // Unresolved slots hold a near_id of -1, so that value must not be searched for; 0 is turned
  // away as well.
  if (near == 0 || near == -1) return -1;
  for (int i = 0; i < g_far.count; ++i)
    if (g_far.slots[i].near_id == near && g_far.slots[i].far_id != -1) return g_far.slots[i].far_id;
  return -1;
}

int audiolib_far_variant_count() { return g_far.count; }

// A slot in range may still be unresolved, with ids of -1. The pointer leads into the live list,
// whose slots the next pass 2 overwrites.
const audiolib_far_variant* audiolib_far_variant_at(int slot) {
  return slot >= 0 && slot < g_far.count ? &g_far.slots[slot] : nullptr;
}
