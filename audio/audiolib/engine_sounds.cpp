/*
 * Plays looping engine sounds whose volume and low-pass follow values the game sets. Table rows
 * become records, named by a reference; starting a reference plays its loop foley in a free
 * instance slot and gives a handle for moving, tuning and stopping it. A timed hold mutes the
 * instances without stopping them, and audiolib_veh_engine_process applies its beginning and end.
 * Records, instances and hold share one state, and some functions call others while holding its
 * lock, so the lock must let the same thread enter again.
 */
#include "audio/audiolib/engine_sounds.h"

#include <strings.h>

#include <cstdio>

#include "app/table_check.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/voice_layer.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/sync.h"
#include "base/xtbl.h"
#include "services/audio_services.h"
#include "world/table_fields.h"

namespace {

// The arrays have a fixed size; capacity is only the number of rows the current table may fill.
struct engine_sound_state {
  engine_sound_record records[ENGINE_SOUND_RECORDS_MAX];
  int capacity = 0;  // 0: not allocated
  int count = 0;
  engine_sound_instance instances[ENGINE_SOUND_INSTANCES];
  // -1 means no hold; otherwise the time on the audiolib_now_ms clock at which the hold ends.
  int64_t hold_until_ms = -1;
  // The hold state the job applied last, which may lag behind audiolib_engine_sounds_held until
  // its next pass.
  bool held = false;  // the instances were silenced by the hold
};

engine_sound_state g_engine;

// Guards the table and the instances: taken before the instance lock, never inside it.
critical_section* engine_lock() { return critical_section_of<struct audiolib_engine_lock>(); }

// Index in the low 16 bits, generation in the high 16: slot 3 in generation 2 gives 0x20003.
int32_t handle_of(int index) {
  return static_cast<int32_t>(static_cast<uint32_t>(index) | static_cast<uint32_t>(g_engine.instances[index].generation)
                                                                 << 16);
}

// Clamps to 0..1; a NaN fails the first comparison and becomes 0.
float unit(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

// The instance's volume from its first value over the record's full intensity, the loop foley's
// own volume at full intensity (nothing while held), and its low-pass from its second.
void apply_volume(engine_sound_instance& e, bool held) {
  if (e.voice == -1) return;
  const engine_sound_record* r = audiolib_engine_sound_get(e.reference);
  // A missing record or an intensity that is not positive divides by 1 instead. With a full
  // intensity of 200, a first value of 50 and a loop volume of 0.8, the voice gets 0.8 * 0.25 =
  // 0.2; values above 200 stay at 0.8.
  const float full = r && r->full_intensity > 0.0f ? r->full_intensity : 1.0f;
  foley_info loop;
  const float own = r && audiolib_foley_get_info(r->foley, &loop) == 0 ? loop.volume : 1.0f;
  audiolib_foley_set_volume_now(e.voice, held ? 0.0f : own * unit(e.values[0] / full));
  voice_instance_set_low_pass(e.voice, unit(e.values[1]));
}

constexpr const char* ENGINE_TABLE_KIND = "engine sound table";
constexpr const char* ROW = "Engine_Sound";

struct engine_row {
  char name[ENGINE_SOUND_NAME_SIZE] = {};
  char loop[65] = {};
  float full_intensity = ENGINE_SOUND_FULL_INTENSITY;
};

// One row's fields; false (noted) without a name or a loop foley.
bool read_row(const xml_node* e, engine_row* out, table_problems& problems) {
  // Both names are read before either result is tested, so a row lacking both has both noted.
  const bool named = table_name(out->name, sizeof out->name, e, "Name", problems);
  const bool looped = table_name(out->loop, sizeof out->loop, e, "Loop_Foley", problems);
  table_optional_float(&out->full_intensity, e, "Full_Intensity", problems, 0.001f);
  return named && looped;
}

// The foley table's id of a name, -1 when unknown.
int engine_foley_of(const char* name) {
  foley_id id = -1;
  return audiolib_foley_get_id(name, &id) == 0 ? id : -1;
}

// A row's foley id through `find` (the library's, or the name look-up the table check redirects to
// the checked folder's foley data); an unknown name is named (-1).
foley_id row_foley(const engine_row& row, const char* label, int (*find)(const char*)) {
  const int id = find(row.loop);
  if (id != -1) return id;
  debug_printf("The %s \"%s\": the loop foley \"%s\" of \"%s\" can't be found\n", ENGINE_TABLE_KIND, label, row.loop,
               row.name);
  return -1;
}

}  // namespace

bool audiolib_engine_sound_table_alloc(int count) {
  critical_section_guard guard(engine_lock());
  if (count <= 0 || count > ENGINE_SOUND_RECORDS_MAX) return false;
  // A repeated call with the same count succeeds and clears nothing; another count is refused
  // until audiolib_engine_sounds_reset sets the capacity back to 0.
  if (g_engine.capacity != 0) return g_engine.capacity == count;
  g_engine.capacity = count;
  g_engine.count = 0;
  return true;
}

int32_t audiolib_engine_sound_add(const char* name, uint16_t id, foley_id foley) {
  critical_section_guard guard(engine_lock());
  if (!name || g_engine.count >= g_engine.capacity) return -1;
  const int index = g_engine.count++;
  engine_sound_record& r = g_engine.records[index];
  snprintf(r.name, sizeof r.name, "%s", name);
  r.id = id;
  r.foley = foley;
  // The index is stored plus one, so that even the first record's reference is at least 0x10000:
  // index 0 with id 0x1234 gives 0x11234. The id lets audiolib_engine_sound_get reject a reference
  // that does not belong to the record now at that index.
  return static_cast<int32_t>(static_cast<uint32_t>(id) | static_cast<uint32_t>(index + 1) << 16);
}

int audiolib_engine_sound_table_read_parsed(const xml_node* table, const char* label) {
  if (!table) return 0;
  const char* text = label ? label : "";
  table_problems problems{ENGINE_TABLE_KIND, text};
  const int rows = xml_count_children(table, ROW);
  if (rows == 0) return 0;
  if (!audiolib_engine_sound_table_alloc(rows)) {
    msg_set("The %s \"%s\": %d rows do not fit the table of %d", ENGINE_TABLE_KIND, text, rows, g_engine.capacity);
    return -1;
  }
  for (const xml_node* e = xml_find_child(table, ROW); e; e = xml_find_next(table, e, ROW)) {
    engine_row row;
    // The first bad row ends the reading, but the rows before it stay in the table.
    if (!read_row(e, &row, problems)) break;
    const uint16_t id = static_cast<uint16_t>(crc_string(row.name, 0));
    // A row whose loop foley is unknown is still added, with foley -1, so its name can be looked
    // up.
    const int32_t reference = audiolib_engine_sound_add(row.name, id, row_foley(row, text, engine_foley_of));
    engine_sound_record* r = audiolib_engine_sound_get(reference);
    // Null when the add was refused because the table is full, as when a table with the same
    // number of rows is read again without a reset.
    if (r) r->full_intensity = row.full_intensity;
  }
  return problems.report() ? 0 : -1;
}

int audiolib_engine_sound_table_read() {
  char path[AUDIOLIB_PATH_SIZE];
  if (!audiolib_tables_path(path, sizeof path, "foley_engine.xtbl")) {
    msg_set("The %s: the path does not fit", ENGINE_TABLE_KIND);
    return -1;
  }
  xml_node* table = nullptr;
  if (!xtbl_open_optional(path, &table)) return -1;
  if (!table) return 0;
  const int read = audiolib_engine_sound_table_read_parsed(table, "foley_engine.xtbl");
  xtbl_close(table);
  return read;
}

bool engine_sound_table_check(const xml_node* table, const char* label) {
  const char* text = label ? label : "";
  table_problems problems{ENGINE_TABLE_KIND, text};
  if (!table) return true;
  for (const xml_node* e = xml_find_child(table, ROW); e; e = xml_find_next(table, e, ROW)) {
    engine_row row;
    if (!read_row(e, &row, problems)) break;
    // The result is dropped on purpose of the check: an unknown loop foley is printed but does not
    // fail the table. No record is added here.
    row_foley(row, text, audio_services_get().foley_find);
  }
  if (xml_count_children(table, ROW) > ENGINE_SOUND_RECORDS_MAX) {
    msg_set("The %s \"%s\": more than %d rows", ENGINE_TABLE_KIND, text, ENGINE_SOUND_RECORDS_MAX);
    return false;
  }
  return problems.report();
}

// Ignores case and answers the first match, so of two rows with the same name the later one is
// never found. The reference is packed as in audiolib_engine_sound_add.
int32_t audiolib_engine_sound_find(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < g_engine.count; ++i)
    if (strcasecmp(g_engine.records[i].name, name) == 0)
      return static_cast<int32_t>(static_cast<uint32_t>(g_engine.records[i].id) | static_cast<uint32_t>(i + 1) << 16);
  return -1;
}

engine_sound_record* audiolib_engine_sound_get(int32_t reference) {
  // Covers 0, -1 and all other negative values, so a failed look-up can be passed in directly.
  if (reference < 0x10000) return nullptr;
  const int index = (reference >> 16) - 1;
  if (index < 0 || index >= g_engine.count) return nullptr;
  engine_sound_record& r = g_engine.records[index];
  return r.id == static_cast<uint16_t>(reference & 0xffff) ? &r : nullptr;
}

engine_sound_instance* audiolib_engine_sound_instance(int32_t handle) {
  if (handle < 0) return nullptr;
  const int index = handle & 0xffff;
  if (index >= ENGINE_SOUND_INSTANCES) return nullptr;
  engine_sound_instance& e = g_engine.instances[index];
  // The generation rejects handles to an earlier sound in the same slot: once slot 3 is started
  // again, 0x20003 no longer resolves and 0x30003 does.
  return e.used && e.generation == static_cast<uint16_t>(static_cast<uint32_t>(handle) >> 16) ? &e : nullptr;
}

// Replaces a running hold, so a shorter one can end it earlier. Volumes of playing instances
// change at the job's next pass, or sooner when their parameters are set.
void audiolib_engine_sounds_hold(int32_t ms) { g_engine.hold_until_ms = audiolib_now_ms() + ms; }

bool audiolib_engine_sounds_held() { return g_engine.hold_until_ms >= 0 && audiolib_now_ms() < g_engine.hold_until_ms; }

void audiolib_engine_sounds_reset() {
  critical_section_guard guard(engine_lock());
  for (engine_sound_instance& e : g_engine.instances) {
    // Generations survive the reset, so that handles from before it do not match the next sound in
    // their slot. Voices are not stopped here and their handles are lost, so playing sounds have
    // to be stopped first with engine_sound_stop_all.
    const uint16_t generation = e.generation;
    e = engine_sound_instance();
    e.generation = generation;
  }
  for (engine_sound_record& r : g_engine.records) r = engine_sound_record();
  g_engine.capacity = 0;
  g_engine.count = 0;
  g_engine.hold_until_ms = -1;
  g_engine.held = false;
}

int32_t engine_sound_lookup(const char* name) { return audiolib_engine_sound_find(name); }

bool engine_sound_ref_valid(int32_t reference) { return audiolib_engine_sound_get(reference) != nullptr; }

int32_t engine_sound_start(int32_t reference, const vector3& position, const vector3& velocity) {
  critical_section_guard guard(engine_lock());
  const engine_sound_record* r = audiolib_engine_sound_get(reference);
  if (!r) return -1;
  for (int i = 0; i < ENGINE_SOUND_INSTANCES; ++i) {
    engine_sound_instance& e = g_engine.instances[i];
    if (e.used) continue;
    // Played before the slot is touched, so a refused play leaves the slot free and its generation
    // unchanged.
    const foley_instance_handle voice = audiolib_foley_play_3d(r->foley, &position, &velocity);
    if (voice == -1) return -1;
    // Runs from 1 to 0x7fff and then back to 1, which keeps the handle's top bit clear;
    // audiolib_engine_sound_instance rejects negative handles.
    const uint16_t generation =
        static_cast<uint16_t>(e.generation >= 0x7fff ? 1 : e.generation + 1);  // a positive handle
    e = engine_sound_instance();
    e.generation = generation;
    e.used = true;
    e.reference = reference;
    e.voice = voice;
    e.position = position;
    e.velocity = velocity;
    // Needed at once: the job acts only when the hold begins or ends, so a sound started in the
    // middle of a hold would otherwise stay audible.
    apply_volume(e, audiolib_engine_sounds_held());
    return handle_of(i);
  }
  return -1;
}

bool engine_sound_instance_valid(int32_t handle) { return audiolib_engine_sound_instance(handle) != nullptr; }

void engine_sound_set_position(int32_t handle, const vector3& position, const vector3& velocity) {
  critical_section_guard guard(engine_lock());
  engine_sound_instance* e = audiolib_engine_sound_instance(handle);
  if (!e) return;
  e->position = position;
  e->velocity = velocity;
  audiolib_foley_set_position(e->voice, &position, &velocity);
}

void engine_sound_set_params(int32_t handle, float first, float second, float third, float fourth) {
  critical_section_guard guard(engine_lock());
  (void)third;
  (void)fourth;
  engine_sound_instance* e = audiolib_engine_sound_instance(handle);
  if (!e) return;
  // Stored unclamped; apply_volume limits them on each use. During a hold the values are kept and
  // the volume stays 0, so the sound comes back at its latest intensity.
  e->values[0] = first;
  e->values[1] = second;
  apply_volume(*e, audiolib_engine_sounds_held());
}

void engine_sound_stop(int32_t handle) {
  critical_section_guard guard(engine_lock());
  engine_sound_instance* e = audiolib_engine_sound_instance(handle);
  if (!e) return;
  audiolib_foley_stop(e->voice);
  // Clearing the flag is enough to make the handle invalid; the generation advances when the slot
  // is next started.
  e->used = false;
  e->voice = -1;
}

void engine_sound_bank_drop(int bank_id) {
  critical_section_guard guard(engine_lock());
  for (int i = 0; i < ENGINE_SOUND_INSTANCES; ++i) {
    engine_sound_instance& e = g_engine.instances[i];
    if (!e.used) continue;
    const engine_sound_record* r = audiolib_engine_sound_get(e.reference);
    // The banks are found through the foley record, so this has to run while that record still
    // exists; an instance whose record is gone is passed over.
    const audiolib_foley_record* f = r ? audiolib_foley_get(r->foley) : nullptr;
    if (f && (f->sound_bank == bank_id || f->wave_bank == bank_id)) engine_sound_stop(handle_of(i));
  }
}

void engine_sound_shutdown() {
  // The job is unregistered before the sounds are stopped. The records stay until
  // audiolib_engine_sounds_reset.
  audiolib_job_unregister(audiolib_veh_engine_process);
  engine_sound_stop_all();
}

void engine_sound_stop_all() {
  // Held across the whole loop, so no other thread can start a sound in a slot already passed.
  critical_section_guard guard(engine_lock());
  for (int i = 0; i < ENGINE_SOUND_INSTANCES; ++i)
    if (g_engine.instances[i].used) engine_sound_stop(handle_of(i));
}

bool audiolib_veh_engine_process(void* user, int64_t now_ms, int64_t elapsed_ms) {
  (void)user;
  (void)now_ms;
  (void)elapsed_ms;
  critical_section_guard guard(engine_lock());
  const bool held = audiolib_engine_sounds_held();
  // Volumes are touched only when the state changes. For a hold of 500 ms set at 1000, the first
  // pass from then on mutes the instances, passes up to 1499 do nothing, and the first at 1500 or
  // later restores the volumes from the stored values.
  if (held == g_engine.held) return false;
  g_engine.held = held;
  for (engine_sound_instance& e : g_engine.instances)
    if (e.used) apply_volume(e, held);
  return false;
}
