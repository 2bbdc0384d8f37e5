/*
 * Reads the blur, visual and effect tables into fixed arrays and decides which visuals keep their
 * template container held. References resolve while a row is read: a visual finds its blur by name
 * and an effect finds its visual, so blurs load first, then visuals, then effects. Containers are
 * requested and released through a replaceable stream set, and single player, multiplayer and a
 * content package each change which rows hold one. Templates arrive separately through the stream
 * callbacks and are indexed by file name, where category lookups find them.
 */
#include "effects/effect_tables.h"

#include <strings.h>

#include <cstring>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "app/table_check.h"
#include "base/bitmap.h"
#include "base/hash_table.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "effects/effect_sound_hooks.h"
#include "effects/vfx/effect_template.h"

namespace {

constexpr const char* EFFECTS_FILE = "effects.xtbl";
constexpr const char* VFX_FILE = "vfx.xtbl";
constexpr const char* RADIAL_BLUR_FILE = "radial_blur.xtbl";
constexpr const char* FLESH_NO_BLOOD = "wep_bullet_impact_flesh_no_blood";
constexpr int EFFECT_TEMPLATE_STREAM_TYPE = 12;
constexpr const char* TEMPLATE_EXTENSION = ".cefct_pc";
constexpr const char* SP_PACK = "vfx_containers";
constexpr const char* MP_PACK = "vfx_mp_containers";
constexpr const char* DLC_PACK = "dlc_vfx_containers";

// Rows sit in fixed arrays, so a row's address and index stay valid while tables grow. Visual rows
// point into blurs and effect rows store indices into visuals. Only the slots below each count are
// live.
struct tables_state {
  effect_info effects[EFFECT_INFO_MAX];
  int effect_count = 0;
  vfx_info visuals[VFX_INFO_MAX];
  int vfx_count = 0;
  radial_blur_info blurs[RADIAL_BLUR_INFO_MAX];
  int blur_count = 0;
  int flesh_no_blood = -1;
  bool initialised = false;
  bool multiplayer = false;
  int base_vfx_count = 0;  // rows of the base table, before any content package's
  // The loaded content package (-1 none) and where its rows start.
  int package = -1;
  int package_first_effect = 0;
  int package_first_vfx = 0;
};

tables_state& state() {
  static tables_state s;
  return s;
}

using template_table = str_data_hash_table<vfx_effect_template*, EFFECT_TEMPLATE_INDEX_SIZE>;

template_table& template_index() {
  static template_table index;
  return index;
}

// Absent text counts as false, and so does anything but "true" in any case: "TRUE" passes, "1"
// does not.
bool is_true(const xml_node* element, const char* name) {
  const char* text = xtbl_get_text(element, name);
  return text && strcasecmp(text, "true") == 0;
}

// ---- the stream set ----

stream2_container* request_from_streaming(const char* file_name) {
  // A container that is already there only gains a reference, and null comes back if that
  // reference is refused. Either way a non-null result is a hold that release_to_streaming must
  // give back once.
  if (stream2_container* found = stream2_container_find(file_name))
    return stream2_container_add_ref(found) ? found : nullptr;
  // A new container can only be requested while a package set is open; otherwise the row stays
  // without one and a later container_hold may ask again.
  if (!package_set_is_open()) return nullptr;
  if (!package_set_load_container(file_name, 30) ||
      !package_set_load_list(file_name, EFFECT_TEMPLATE_STREAM_TYPE, false))
    return nullptr;
  return package_set_container_end(true, false);
}
void release_to_streaming(stream2_container* container) {
  if (container) stream2_container_release(container);
}
void no_pack(const char*) {}

// A texture pack is the texture container of its name in the cache folder; a pack that is not
// there is reported and the effects draw with placeholder bitmaps.
void pack_load_from_cache(const char* name) {
  // A pack that is already registered is left alone, so a repeated load does not read the file
  // again.
  if (peg_is_registered(name)) return;
  char file[96];
  str_snprintf(file, sizeof file, "build\\pc\\cache\\%s.cpeg_pc", name);
  if (!peg_load(file, nullptr, 0))
    debug_printf("*** Warning: no effect textures \"%s\": %s ***\n", name, thread_scratch_text());
}
void pack_unload_from_cache(const char* name) {
  if (peg_is_registered(name)) peg_release(name);
}

constexpr vfx_stream_set DEFAULT_STREAM_SET{request_from_streaming, release_to_streaming, pack_load_from_cache,
                                            pack_unload_from_cache};
vfx_stream_set g_stream_set = DEFAULT_STREAM_SET;

// ---- the radial blur table ----

bool radial_blur_row_read(radial_blur_info& row, const xml_node* element) {
  return xtbl_read_string(row.name, sizeof row.name, element, "Name") &&
         xtbl_read_float(&row.strength, element, "Strength") && xtbl_read_float(&row.duration, element, "Duration") &&
         xtbl_read_float(&row.radius, element, "Radius") &&
         xtbl_read_float(&row.distance_fade, element, "Distance_fade") &&
         xtbl_read_int(&row.priority, element, "Priority");
}

// ---- the visual table ----

// The container's file name: "Filename" of "VFX" with its extension replaced.
bool vfx_file_name(char* out, size_t size, const xml_node* element) {
  const xml_node* vfx = xtbl_find(element, "VFX");
  const char* file = vfx ? xtbl_get_filename(vfx) : nullptr;
  if (!file || !file[0]) {
    out[0] = '\0';
    return false;
  }
  // Only the last dot is cut, so "fire.big.vfx" gives "fire.big.cefct_pc". The extension takes 9
  // characters, so a stem of 54 gives 63 and still fits a 64 byte field with its terminator.
  char stem[EFFECT_NAME_SIZE];
  str_ncopy(stem, file, sizeof stem);
  if (char* dot = strrchr(stem, '.')) *dot = '\0';
  return str_snprintf(out, size, "%s%s", stem, TEMPLATE_EXTENSION) < static_cast<int>(size);
}

// Absent or unknown text falls through to the environmental category and is not reported.
int streaming_category(const char* text) {
  if (text && strcasecmp(text, "Preload") == 0) return VFX_STREAMING_PRELOAD;
  if (text && strcasecmp(text, "Multiplayer") == 0) return VFX_STREAMING_MULTIPLAYER;
  return VFX_STREAMING_ENVIRONMENTAL;
}

// Each missing sub-element leaves its fields at the defaults of vfx_info. The mere presence of
// "Update" switches lod_update on, whatever it contains.
void lod_read(vfx_info& row, const xml_node* lod) {
  row.has_lod = lod != nullptr;
  if (!lod) return;
  if (const xml_node* spawning = xtbl_find(lod, "Spawning")) {
    row.lod_view = is_true(spawning, "View");
    xtbl_try_read_float(&row.lod_spawn_distance, spawning, "Distance");
  }
  if (const xml_node* distance = xtbl_find(lod, "Distance")) {
    row.lod_restore = is_true(distance, "Restore");
    xtbl_try_read_float(&row.lod_fading_start, distance, "Fading_start");
    xtbl_try_read_float(&row.lod_fading_end, distance, "Fading_end");
  }
  if (const xml_node* update = xtbl_find(lod, "Update")) {
    row.lod_update = true;
    xtbl_try_read_float(&row.lod_minimum_time, update, "Minimum_time");
  }
}

// The blocker; false (row kept, reason noted) when its opacity is not above 0.
bool blocker_read(vfx_info& row, const xml_node* blocker) {
  if (!blocker) return true;
  // The flag is set before the opacity is judged, so a row whose opacity is refused still counts
  // as a blocker.
  row.flags |= VFX_FLAG_BLOCKER;
  xtbl_try_read_float(&row.blocker_opacity, blocker, "Opacity");
  int32_t lifespan = -1;
  xtbl_try_read_int(&lifespan, blocker, "LifeSpan");
  // Lifespans below 1 collapse to -1: 0 becomes -1, while 250 stays 250.
  row.blocker_lifespan = lifespan < 1 ? -1 : lifespan;
  if (row.blocker_opacity > 0.0f) return true;
  msg_set("%s: Opacity should be greater than 0", row.name);
  return false;
}

// Whether the row's container is wanted in this pass.
bool container_wanted(const vfx_info& row, int mode) {
  const bool single = (row.flags & VFX_FLAG_SINGLEPLAYER) != 0;
  const bool multi = (row.flags & VFX_FLAG_MULTIPLAYER) != 0;
  return mode == 0 ? single : multi && !single;
}

// A row has at most one hold: a row that already has a container is skipped, which makes repeated
// calls harmless to the reference count. After a failed request the container stays null and the
// next call tries again.
void container_hold(vfx_info& row) {
  if (row.container || !row.file_name[0]) return;
  row.container = g_stream_set.request(row.file_name);
  if (row.container) row.flags |= VFX_FLAG_LOADED;
}

// The pointer and the loaded bits are cleared together, so a second drop releases nothing and a
// later hold can request the container anew.
void container_drop(vfx_info& row) {
  if (row.container) g_stream_set.release(row.container);
  row.container = nullptr;
  row.flags &= ~VFX_FLAG_LOADED;
}

// Problems are noted but never reject the row; the caller decides whether it is kept. The row must
// start from defaults, because flags are only added here and optional fields may stay untouched.
void vfx_row_read(vfx_info& row, const xml_node* element, table_problems& problems) {
  if (is_true(element, "Multiplayer")) row.flags |= VFX_FLAG_MULTIPLAYER;
  if (is_true(element, "Singleplayer")) row.flags |= VFX_FLAG_SINGLEPLAYER;
  if (!xtbl_read_string(row.name, sizeof row.name, element, "Name")) problems.note(element);
  if (!vfx_file_name(row.file_name, sizeof row.file_name, element)) {
    msg_set("%s: no \"VFX\" file name that fits %d characters", row.name, EFFECT_NAME_SIZE - 1);
    problems.note(element);
  }
  row.streaming_category = streaming_category(xtbl_get_text(element, "Streaming_Category"));
  xtbl_try_read_float(&row.radius, element, "Radius");
  xtbl_try_read_float(&row.start_time, element, "Start_time");
  if (const xml_node* blur = xtbl_find(element, "Radial_blur")) {
    // The blur is looked up now and kept as a pointer, so the blur table has to be read before
    // this one. An unknown name leaves null.
    row.radial_blur = radial_blur_find(xtbl_get_text(blur, "Radial_blur_entry"));
  }
  lod_read(row, xtbl_find(element, "LOD"));
  if (!blocker_read(row, xtbl_find(element, "Blocker"))) problems.note(element);
}

// ---- the effect table ----

// Reads one "Effect" element; false when the row is not kept (no name, or neither a visual nor a
// plain sound).
bool effect_row_read(effect_info& row, const xml_node* element, table_problems& problems) {
  // The slot may hold leftovers of a rejected row or of a table check, so it is reset first.
  row = effect_info{};
  if (!xtbl_read_string(row.name, sizeof row.name, element, "Name")) {
    problems.note(element);
    return false;
  }
  const char* visual = xtbl_get_text(element, "visual");
  const char* sound = xtbl_get_text(element, "sound");
  const char* sound_alr = xtbl_get_text(element, "sound_alr");
  const effect_sound_hooks& audio = effect_sound_hooks_get();
  // Changes the bit only when the element is there and readable; otherwise the bit keeps its
  // value.
  auto flag = [&](const char* name, uint8_t bit) {
    bool on = false;
    if (!xtbl_try_read_bool(&on, element, name)) return;
    row.flags = static_cast<uint8_t>(on ? row.flags | bit : row.flags & ~bit);
  };
  if (visual) row.visual = vfx_find_index(visual);
  // Read even when the visual is unknown, so that a bad number is noted either way.
  float kill_fade_time = row.kill_fade_time;
  xtbl_try_read_float(&kill_fade_time, element, "vfx_kill_particles_fade_time");
  // Stop rules for the visual count only when the visual was found, and those for the sound only
  // when the audio hooks know it. A row with an unknown visual thus keeps a fade time of 0.
  if (row.visual >= 0) {
    flag("vfx_kill_particles", EFFECT_FLAG_VFX_KILL_PARTICLES);
    row.kill_fade_time = kill_fade_time;
    flag("stop_when_host_destroyed", EFFECT_FLAG_STOP_WHEN_HOST_DESTROYED);
  }
  if (sound) row.sound = audio.foley_id(sound);
  if (row.sound >= 0) {
    flag("kill_sound_when_done", EFFECT_FLAG_KILL_SOUND_WHEN_DONE);
    flag("sound_follows_effect", EFFECT_FLAG_SOUND_FOLLOWS_EFFECT);
  }
  if (sound_alr) row.sound_alr = audio.alr_id(sound_alr);
  // An attack-loop-release sound alone does not keep a row: with visual -1, sound -1 and sound_alr
  // 5 the row is dropped.
  return row.visual >= 0 || row.sound >= 0;
}

bool effect_rows_read(const xml_node* table, table_problems& problems) {
  tables_state& s = state();
  for (const xml_node* e = xml_find_child(table, "Effect"); e; e = xml_find_next(table, e, "Effect")) {
    if (s.effect_count >= EFFECT_INFO_MAX) {
      msg_set("the effect table holds %d rows; the rest are refused", EFFECT_INFO_MAX);
      problems.note(e);
      break;
    }
    // The count moves only for a kept row, so a rejected one leaves its slot for the next element
    // and indices stay without gaps.
    if (effect_row_read(s.effects[s.effect_count], e, problems)) ++s.effect_count;
  }
  return true;
}

// Mode 0 reads each element into the next free slot. Mode 1 reads into a scratch row and uses only
// its name, so a second pass over the same file adds no rows and changes no fields except the
// container and its loaded bits.
bool vfx_rows_read(const xml_node* table, int mode, int index, table_problems& problems) {
  tables_state& s = state();
  for (const xml_node* e = xml_find_child(table, "Effect"); e; e = xml_find_next(table, e, "Effect")) {
    vfx_info scratch;
    vfx_info* row = &scratch;
    if (mode == 0) {
      if (s.vfx_count >= VFX_INFO_MAX) {
        msg_set("the visual effect table holds %d rows; the rest are refused", VFX_INFO_MAX);
        problems.note(e);
        break;
      }
      row = &s.visuals[s.vfx_count];
      *row = vfx_info{};
    }
    vfx_row_read(*row, e, problems);
    if (mode == 1) {
      // The multiplayer pass holds the rows it already has; a row it does not know is skipped.
      const int known = vfx_find_index(row->name);
      // The flags tested are those of the live row, not of the element just read. The multiplayer
      // state must already be set, or this pass requests nothing.
      if (known >= 0 && container_wanted(s.visuals[known], 1) && s.multiplayer) container_hold(s.visuals[known]);
      continue;
    }
    (void)index;
    ++s.vfx_count;
  }
  return true;
}

bool blur_rows_read(const xml_node* table, table_problems& problems) {
  tables_state& s = state();
  // Takes every child whatever its element name; a null table gives no rows.
  for (const xml_node* e = table ? table->child : nullptr; e; e = e->next) {
    if (s.blur_count >= RADIAL_BLUR_INFO_MAX) {
      msg_set("the radial blur table holds %d rows; the rest are refused", RADIAL_BLUR_INFO_MAX);
      problems.note(e);
      break;
    }
    radial_blur_info& row = s.blurs[s.blur_count];
    row = radial_blur_info{};
    if (radial_blur_row_read(row, e))
      ++s.blur_count;
    else
      problems.note(e);
  }
  return true;
}

// Opens the base table (index -1) or a content package's; null without a reason for a package
// that has none (`missing` true).
xml_node* table_open(const char* base_name, int index, bool* missing) {
  *missing = false;
  if (index < 0) return xtbl_open(base_name);
  // An empty message after a null result is what tells a package without this table from a damaged
  // one, so text left by earlier work has to be cleared first.
  msg_clear();
  xml_node* table = xtbl_open_dlc(index, base_name);
  *missing = !table && !*thread_scratch_text();
  return table;
}

// A table failure names the file.
bool named_failure(const char* file_name) {
  char reason[THREAD_MESSAGE_SIZE];
  // The reason is copied out first because msg_set writes the message it would otherwise be
  // reading from.
  str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : "refused", sizeof reason);
  msg_set("%s: %s", file_name, reason);
  return false;
}

// The table checks read into the live tables and leave them as they were.
bool check_effects(const xml_node* table, const char* label) {
  tables_state& s = state();
  // Rows are read into the slots above the live count, and putting the count back drops them. Live
  // rows are not overwritten, and the leftovers are reset when their slots are used again.
  const int before = s.effect_count;
  table_problems problems{"effect table", label};
  effect_rows_read(table, problems);
  s.effect_count = before;
  return problems.report();
}
bool check_vfx(const xml_node* table, const char* label) {
  tables_state& s = state();
  const int before = s.vfx_count;
  const vfx_stream_set kept = g_stream_set;
  // While the check runs, a set that hands out nothing replaces the installed one, so no container
  // or pack can be requested or released by it.
  g_stream_set = {[](const char*) -> stream2_container* { return nullptr; }, [](stream2_container*) {}, no_pack,
                  no_pack};
  table_problems problems{"visual effect table", label};
  vfx_rows_read(table, 0, -1, problems);
  s.vfx_count = before;
  g_stream_set = kept;
  return problems.report();
}
bool check_blurs(const xml_node* table, const char* label) {
  tables_state& s = state();
  const int before = s.blur_count;
  table_problems problems{"radial blur table", label};
  blur_rows_read(table, problems);
  s.blur_count = before;
  return problems.report();
}

}  // namespace

HOOK_TABLE_DEFINE(vfx_stream_set, g_stream_set, DEFAULT_STREAM_SET);

// The first pass takes rows of both modes, the second those of single player only. The shared rows
// come first, and they are the ones that stay held when a match starts.
void vfx_containers_hold(int first) {
  tables_state& s = state();
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = first; i < s.vfx_count; ++i) {
      vfx_info& row = s.visuals[i];
      const bool both = (row.flags & VFX_FLAG_MULTIPLAYER) != 0;
      if (container_wanted(row, 0) && both == (pass == 0)) container_hold(row);
    }
  }
}

bool effects_init() {
  tables_state& s = state();
  if (s.initialised) return true;
  s.initialised = true;
  // The order matters: visuals look up blurs by name and effects look up visuals by name, each at
  // read time. A name not yet loaded would be stored as null or -1 and not looked up again.
  if (!radial_blur_table_load() || !vfx_containers_load(-1) || !effect_table_load(-1)) return false;
  s.flesh_no_blood = effect_find_index(FLESH_NO_BLOOD);
  return true;
}

void effect_tables_reset() {
  tables_state& s = state();
  // Containers are released while the rows still know them; wiping the state first would lose the
  // pointers and leave the holds behind. The index is emptied before its templates are released,
  // so it never offers a released one.
  for (int i = 0; i < s.vfx_count; ++i) container_drop(s.visuals[i]);
  template_index().clear();
  effect_templates_release_all();
  s = tables_state{};
}

bool effect_table_load(int index) {
  bool missing = false;
  xml_node* table = table_open(EFFECTS_FILE, index, &missing);
  // A package without the table counts as success; any other null result becomes a failure that
  // names the file.
  if (!table) return missing || named_failure(EFFECTS_FILE);
  const bool ok = effect_table_read(table, EFFECTS_FILE);
  xtbl_close(table);
  return ok;
}

bool effect_table_read(const xml_node* table, const char* label) {
  table_problems problems{"effect table", label};
  return effect_rows_read(table, problems);
}

bool vfx_table_load(int mode, int index) {
  bool missing = false;
  xml_node* table = table_open(VFX_FILE, index, &missing);
  if (!table) return missing || named_failure(VFX_FILE);
  const bool ok = vfx_table_read(table, VFX_FILE, mode, index);
  xtbl_close(table);
  return ok;
}

bool vfx_table_read(const xml_node* table, const char* label, int mode, int index) {
  tables_state& s = state();
  // Only a fresh read of the base table empties the visuals. Their containers are dropped before
  // the count goes to 0, since the slots are then overwritten. Package rows and the multiplayer
  // pass leave existing rows in place.
  if (mode == 0 && index < 0) {
    for (int i = 0; i < s.vfx_count; ++i) container_drop(s.visuals[i]);
    s.vfx_count = 0;
  }
  table_problems problems{"visual effect table", label};
  return vfx_rows_read(table, mode, index, problems);
}

bool radial_blur_table_load() {
  xml_node* table = xtbl_open(RADIAL_BLUR_FILE);
  if (!table) return named_failure(RADIAL_BLUR_FILE);
  const bool ok = radial_blur_table_read(table, RADIAL_BLUR_FILE);
  xtbl_close(table);
  return ok;
}

bool radial_blur_table_read(const xml_node* table, const char* label) {
  table_problems problems{"radial blur table", label};
  return blur_rows_read(table, problems);
}

// Searches from row 0, so the first of several equal names wins: a base row hides a package row of
// the same name.
int effect_find_index(const char* name) {
  if (!name) return -1;
  const tables_state& s = state();
  for (int i = 0; i < s.effect_count; ++i)
    if (strcasecmp(s.effects[i].name, name) == 0) return i;
  return -1;
}

int vfx_find_index(const char* name) {
  if (!name) return -1;
  const tables_state& s = state();
  for (int i = 0; i < s.vfx_count; ++i)
    if (strcasecmp(s.visuals[i].name, name) == 0) return i;
  return -1;
}

const radial_blur_info* radial_blur_find(const char* name) {
  if (!name) return nullptr;
  const tables_state& s = state();
  for (int i = 0; i < s.blur_count; ++i)
    if (strcasecmp(s.blurs[i].name, name) == 0) return &s.blurs[i];
  return nullptr;
}

const effect_info* effect_info_from_index(int index) {
  return index >= 0 && index < state().effect_count ? &state().effects[index] : nullptr;
}

vfx_info* vfx_info_from_index(int index) {
  return index >= 0 && index < state().vfx_count ? &state().visuals[index] : nullptr;
}

int effect_info_count() { return state().effect_count; }
int vfx_info_count() { return state().vfx_count; }
int radial_blur_info_count() { return state().blur_count; }
// Uses the row's own template pointer if it is set, otherwise the index by file name. A bad row,
// an effect without a visual and a template that is not loaded all end at the default category.
int effect_category(int row) {
  const effect_info* info = effect_info_from_index(row);
  const vfx_info* v = info ? vfx_info_from_index(info->visual) : nullptr;
  const vfx_effect_template* t = !v                   ? nullptr
                                 : v->effect_template ? v->effect_template
                                                      : effect_template_find(v->file_name);
  return t ? t->category : VFX_TEMPLATE_DEFAULT_CATEGORY;
}

float effect_template_radius(int row) {
  const effect_info* info = effect_info_from_index(row);
  const vfx_info* v = info ? vfx_info_from_index(info->visual) : nullptr;
  return v ? v->radius : 1.0f;
}

int effect_index_flesh_no_blood() { return state().flesh_no_blood; }

bool vfx_containers_load(int index) {
  tables_state& s = state();
  // For a package the first new row is the count before reading: with 400 rows present and 20
  // added, only rows 400 to 419 are held. The count must be taken before the table is read.
  const int first = index < 0 ? 0 : s.vfx_count;
  if (!vfx_table_load(0, index)) return false;
  if (index < 0) s.base_vfx_count = s.vfx_count;
  g_stream_set.pack_load(index < 0 ? SP_PACK : DLC_PACK);
  vfx_containers_hold(first);
  return true;
}

void vfx_enter_multiplayer() {
  tables_state& s = state();
  if (s.multiplayer) return;
  // Set before the tables are read again, because the mode 1 pass holds containers only while this
  // is true.
  s.multiplayer = true;
  // The multiplayer pass over the visual tables requests the multiplayer-only containers; a table
  // that cannot be read again leaves its rows to the hold below.
  if (!vfx_table_load(1, -1) || (s.package >= 0 && !vfx_table_load(1, s.package)))
    debug_printf("*** Warning: the multiplayer pass over the visual tables: %s ***\n", thread_scratch_text());
  g_stream_set.pack_load(MP_PACK);
  // Rows of both modes are not dropped here, so their containers stay resident across the switch.
  for (int i = 0; i < s.vfx_count; ++i) {
    vfx_info& row = s.visuals[i];
    const bool single_only = container_wanted(row, 0) && !(row.flags & VFX_FLAG_MULTIPLAYER);
    if (single_only) container_drop(row);
  }
  // Catches rows the table pass missed. Rows it already served are skipped by container_hold, so
  // nothing is held twice.
  for (int i = 0; i < s.vfx_count; ++i)
    if (container_wanted(s.visuals[i], 1)) container_hold(s.visuals[i]);
}

void vfx_leave_multiplayer() {
  tables_state& s = state();
  if (!s.multiplayer) return;
  s.multiplayer = false;
  // The reverse of entering: multiplayer-only containers and their texture pack go first, then the
  // single-player-only containers are requested again. Rows of both modes are not touched.
  for (int i = 0; i < s.vfx_count; ++i)
    if (container_wanted(s.visuals[i], 1)) container_drop(s.visuals[i]);
  g_stream_set.pack_unload(MP_PACK);
  for (int i = 0; i < s.vfx_count; ++i) {
    vfx_info& row = s.visuals[i];
    if (container_wanted(row, 0) && !(row.flags & VFX_FLAG_MULTIPLAYER)) container_hold(row);
  }
}

bool effect_tables_package_load(int package) {
  tables_state& s = state();
  if (package < 0) return true;
  if (s.package >= 0) {
    msg_set("effects: content package %d is already loaded", s.package);
    return false;
  }
  // The package and the start of its rows are recorded before anything is read. If a later step
  // fails, unloading this package still finds and removes the rows that were added.
  s.package = package;
  s.package_first_effect = s.effect_count;
  s.package_first_vfx = s.vfx_count;
  return vfx_containers_load(package) && effect_table_load(package);
}

bool effect_tables_package_unload(int package) {
  tables_state& s = state();
  if (package < 0 || s.package != package) return true;
  // Package rows are the tail of both tables, so cutting the counts back to the recorded starts
  // removes them all. Containers must be dropped before the cut, while the loop can still reach
  // the rows. Another package's number changes nothing and still returns true.
  for (int i = s.package_first_vfx; i < s.vfx_count; ++i) container_drop(s.visuals[i]);
  s.vfx_count = s.package_first_vfx;
  s.effect_count = s.package_first_effect;
  s.package = -1;
  return true;
}

// Unloads the textures only; the rows keep their container holds.
void vfx_containers_release() { g_stream_set.pack_unload(SP_PACK); }

// Containers are released through whichever set is installed at that moment, so a set swapped in
// while rows hold containers will be asked to release those too.
void vfx_stream_set_install(const vfx_stream_set& set) {
  g_stream_set = set;
  if (!g_stream_set.request) g_stream_set.request = DEFAULT_STREAM_SET.request;
  if (!g_stream_set.release) g_stream_set.release = DEFAULT_STREAM_SET.release;
  if (!g_stream_set.pack_load) g_stream_set.pack_load = DEFAULT_STREAM_SET.pack_load;
  if (!g_stream_set.pack_unload) g_stream_set.pack_unload = DEFAULT_STREAM_SET.pack_unload;
}

void vfx_stream_set_reset() { g_stream_set = DEFAULT_STREAM_SET; }

vfx_effect_template* effect_template_find(const char* file_name) {
  if (!file_name) return nullptr;
  vfx_effect_template** found = template_index().find(file_name);
  return found ? *found : nullptr;
}

bool effect_template_on_load(const char* name, const void* cpu_data, uint32_t cpu_size, const void* gpu_data,
                             uint32_t gpu_size) {
  // A name of 63 characters is the longest accepted, matching the file name field of a visual row
  // with its terminator.
  if (!name || strlen(name) >= EFFECT_NAME_SIZE) {
    msg_set("effect templates: a template name longer than %d characters", EFFECT_NAME_SIZE - 1);
    return false;
  }
  // A name already indexed counts as success and the new blocks are ignored, so each name has one
  // template.
  if (effect_template_find(name)) return true;
  vfx_effect_template* made = effect_template_load(name, cpu_data, cpu_size, gpu_data, gpu_size);
  if (!made) return false;
  // NONE means the index took no entry. The template just built is then released here, as nothing
  // else refers to it.
  if (template_index().insert(name, made) == template_table::NONE) {
    msg_set("effect templates: the index of %d templates is full (\"%s\")", EFFECT_TEMPLATE_INDEX_SIZE, name);
    effect_template_release(made);
    return false;
  }
  return true;
}

void effect_template_on_unload(const char* name) {
  vfx_effect_template* found = effect_template_find(name);
  if (!found) return;
  tables_state& s = state();
  // Several visuals may share one template, so all rows are searched. Pointers and the index entry
  // go before the release; otherwise effect_category could read a released template. The rows
  // themselves stay and find a reloaded template by file name.
  for (int i = 0; i < s.vfx_count; ++i)
    if (s.visuals[i].effect_template == found) s.visuals[i].effect_template = nullptr;
  template_index().erase(name);
  effect_template_release(found);
}

bool effect_template_stream_type_register() {
  static const stream2_ext_pair pairs[] = {{TEMPLATE_EXTENSION, ".gefct_pc"}};
  // The lambdas drop the container argument, which the two callbacks do not need.
  auto load = [](const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu, uint32_t gpu_size) {
    return effect_template_on_load(name, cpu, cpu_size, gpu, gpu_size);
  };
  auto unload = [](const char* name, stream2_container*) { effect_template_on_unload(name); };
  return stream_type_register(EFFECT_TEMPLATE_STREAM_TYPE, "Effect templates", 16, 16, load, unload, pairs, 1);
}

bool effect_tables_checks_register() {
  // Registration stops at the first refusal, so on false the later checks are not registered.
  return table_check_register(EFFECTS_FILE, check_effects) && table_check_register(VFX_FILE, check_vfx) &&
         table_check_register(RADIAL_BLUR_FILE, check_blurs);
}
