/*
 * Plays sounds made of an attack, a loop and a release, each with a near and a far layer, on top
 * of the plain foley calls. The table reader fills records and turns their layer names into foley
 * ids. A play finds its record by one of those ids, takes an instance from a fixed pool and starts
 * the layers the distance calls for. The handle it gives back later asks for the release, which
 * the registered job carries out before it frees the instance. audiolib_alr_process has to succeed
 * before a play or a release by handle is accepted.
 */
#include "audio/audiolib/alr_sounds.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "app/table_check.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/audiolib_state.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/say_once.h"
#include "base/sync.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "world/table_fields.h"

namespace {

constexpr const char* TABLE_FILE = "foley_alr.xtbl";
constexpr const char* TABLE_KIND = "attack-loop-release table";
constexpr const char* ENTRY = "Attack_Loop_Release";
constexpr const char* JOB_NAME = "audiolib_alr_process";
constexpr const char* LAYER_KEYS[ALR_LAYERS] = {"Near_Attack", "Near_Loop", "Near_Release",
                                                "Far_Attack",  "Far_Loop",  "Far_Release"};
// The distances a sound without a near or far attack takes for its modes.
constexpr float NO_NEAR_MAX = 1.0f;
// Without a far attack the far class begins this far out, so distance_mode answers near for any
// closer listener and the far layers are not started.
constexpr float NO_FAR_MIN = 1000000.0f;

struct alr_state {
  alr_record* records = nullptr;  // from the library pool, `capacity` of them
  int capacity = 0;
  int count = 0;
  alr_instance instances[ALR_INSTANCES];
  int16_t free_head = -1;
  int16_t active_head = -1;
  int free_count = 0;
  int peak = 0;  // the most active at once since the library started
  bool lists_ready = false;
  bool running = false;
};

alr_state g_alr;

// The sound set's lock (records and pool) and the pool's list lock, always taken inside it.
critical_section* set_lock() { return critical_section_of<struct audiolib_alr_lock>(); }
critical_section* list_lock() { return critical_section_of<struct audiolib_alr_list_lock>(); }

// Every instance free, in index order; the generations are kept so that old handles stay stale.
void lists_build() {
  critical_section_guard guard(list_lock());
  for (int i = 0; i < ALR_INSTANCES; ++i) {
    alr_instance& a = g_alr.instances[i];
    const uint16_t generation = a.generation;
    a = alr_instance();
    a.generation = generation;
    a.next = static_cast<int16_t>(i + 1 < ALR_INSTANCES ? i + 1 : -1);
  }
  g_alr.free_head = 0;
  g_alr.active_head = -1;
  g_alr.free_count = ALR_INSTANCES;
  g_alr.lists_ready = true;
}

// Takes a free instance onto the active list with a new generation; null when none is free.
alr_instance* instance_take() {
  critical_section_guard guard(list_lock());
  if (g_alr.free_head < 0) return nullptr;
  const int index = g_alr.free_head;
  alr_instance& a = g_alr.instances[index];
  g_alr.free_head = a.next;
  --g_alr.free_count;
  if (ALR_INSTANCES - g_alr.free_count > g_alr.peak) g_alr.peak = ALR_INSTANCES - g_alr.free_count;
  const uint16_t generation = static_cast<uint16_t>(a.generation >= ALR_GENERATION_MAX ? 1 : a.generation + 1);
  a = alr_instance();
  a.generation = generation;
  // The low half is the index and the high half the generation: instance 3 in generation 1 gives
  // 0x00010003, or 65539. Its next take gives 0x00020003, so the older handle no longer matches.
  a.handle = static_cast<int32_t>(static_cast<uint32_t>(index) | static_cast<uint32_t>(generation) << 16);
  a.active = true;
  a.next = g_alr.active_head;
  g_alr.active_head = static_cast<int16_t>(index);
  return &a;
}

// Moves an active instance back to the free list.
void instance_free(alr_instance* a) {
  critical_section_guard guard(list_lock());
  const int16_t index = static_cast<int16_t>(a - g_alr.instances);
  // link points at whatever leads to the current instance, the list head or the previous one's
  // next, so one assignment unlinks it from either place. An instance that is not on the active
  // list is left as it is.
  for (int16_t* link = &g_alr.active_head; *link >= 0; link = &g_alr.instances[*link].next) {
    if (*link != index) continue;
    *link = a->next;
    a->active = false;
    a->release_requested = false;
    a->next = g_alr.free_head;
    g_alr.free_head = index;
    ++g_alr.free_count;
    return;
  }
}

// Builds the lists on first use, else frees from the head until none is active. instance_free
// takes the list lock again while it is held here, so that lock has to be re-entrant.
void free_all_active() {
  if (!g_alr.lists_ready) {
    lists_build();
    return;
  }
  critical_section_guard guard(list_lock());
  while (g_alr.active_head >= 0) instance_free(&g_alr.instances[g_alr.active_head]);
}

// The active instance of a handle, or null.
alr_instance* instance_of(int32_t handle) {
  if (handle == -1 || !g_alr.lists_ready) return nullptr;
  const int index = static_cast<int>(static_cast<uint32_t>(handle) & 0xffff);
  if (index >= ALR_INSTANCES) return nullptr;
  alr_instance& a = g_alr.instances[index];
  // The whole handle is compared, generation included, since the instance may have been freed and
  // taken again for another sound.
  return a.active && a.handle == handle ? &a : nullptr;
}

bool non_positional_active() {
  critical_section_guard guard(list_lock());
  for (int16_t i = g_alr.active_head; i >= 0; i = g_alr.instances[i].next)
    if (!g_alr.instances[i].positional) return true;
  return false;
}

// The record with `id` among its layers, or null.
const alr_record* record_with_layer(foley_id id) {
  // -1 marks an empty layer, so a search for it would match the first record with a gap. When
  // records share a foley, the first in table order wins.
  if (id == 0 || id == -1) return nullptr;
  for (int i = 0; i < g_alr.count; ++i)
    for (foley_id layer : g_alr.records[i].layers)
      if (layer == id) return &g_alr.records[i];
  return nullptr;
}

// A foley that no record has: one that does not loop plays once; -100 either way.
int play_plain(foley_id id, const vector3* position, const vector3* velocity) {
  // A looping foley is refused because the handle of the play below is not passed on, which would
  // leave the caller nothing to stop it with.
  if (audiolib_foley_is_looping(id) != 0) return AUDIOLIB_BAD_ARGUMENT;
  sound_play_params p;
  sound_play_params_init(&p);
  if (position) {
    p.flags = SOUND_PLAY_POSITIONAL;
    p.position = *position;
  }
  if (velocity) p.velocity = *velocity;
  audiolib_foley_play(id, &p);
  return AUDIOLIB_BAD_ARGUMENT;
}

// The distance class of a layer's foley: its maximum or minimum distance, or `fallback` without one.
float class_distance(foley_id id, bool maximum, float fallback) {
  if (id == -1) return fallback;
  foley_info info;
  if (audiolib_foley_get_info(id, &info) != 0) return fallback;
  return maximum ? info.max_distance : info.min_distance;
}

// Step 4 of a play: the modes from the sound's attacks (the record's, so that a play that skips the
// attack still chooses its layers by the distance).
void distance_mode(alr_instance* a, const alr_record& r, const vector3* position) {
  // With a near attack that reaches 50 and a far one that begins at 30, a distance of 20 gives
  // near, 40 both and 60 far; exactly 30 or 50 counts as both. Without a position the distance is
  // 0.
  a->distance = position ? vector3_distance(audiolib_state().listener_position, *position) : 0.0f;
  a->near_max = class_distance(r.layers[ALR_NEAR_ATTACK], true, NO_NEAR_MAX);
  a->far_min = class_distance(r.layers[ALR_FAR_ATTACK], false, NO_FAR_MIN);
  if (a->distance < a->far_min)
    a->mode = ALR_MODE_NEAR;
  else
    a->mode = a->near_max < a->distance ? ALR_MODE_FAR : ALR_MODE_BOTH;
}

// One phase: the near layer, and the far one when the mode asks for it; true when either started.
bool phase_play(alr_instance* a, int near_layer, const sound_play_params& base) {
  // The far layers follow the near ones in the same order, so one offset leads from a near attack,
  // loop or release to its far counterpart. The near layer is started in far mode too.
  const int far_layer = near_layer + ALR_FAR_ATTACK;
  sound_play_params p = base;
  p.attenuation_kind = 0;
  if (a->layers[near_layer] != -1) a->voices[near_layer] = audiolib_foley_play(a->layers[near_layer], &p);
  if (a->mode != ALR_MODE_NEAR && a->layers[far_layer] != -1) {
    p.flags |= SOUND_PLAY_FAR_VARIANT;
    if (a->mode == ALR_MODE_BOTH) {
      p.attenuation_kind = 2;
      p.attenuation_value = a->near_max;
    }
    a->voices[far_layer] = audiolib_foley_play(a->layers[far_layer], &p);
  }
  return a->voices[near_layer] != -1 || a->voices[far_layer] != -1;
}

// Step 5: the attack, the loop after it, and the release waiting paused for the release.
bool phases_play(alr_instance* a, const vector3* position, const vector3* velocity) {
  sound_play_params base;
  sound_play_params_init(&base);
  const uint16_t positional = a->positional ? SOUND_PLAY_POSITIONAL : 0;
  base.flags = static_cast<uint16_t>(SOUND_PLAY_ALR_LAYER | positional);
  if (a->positional && position) base.position = *position;
  if (a->positional && velocity) base.velocity = *velocity;
  const bool attack = phase_play(a, ALR_NEAR_ATTACK, base);
  sound_play_params loop = base;
  // The loop begins at a random shot: 3 shots at 100 ms give an offset of 0, 100 or 200 ms. The
  // test also keeps the remainder from dividing by zero.
  if (a->shots >= 1)
    loop.start_offset_ms =
        static_cast<uint32_t>(a->repeat_rate_ms) * (audiolib_random_uint() % static_cast<uint32_t>(a->shots));
  // The loop waits one repeat period for the attack, or starts at once when no attack started, as
  // after a skipped one.
  loop.delay_ms = attack ? static_cast<uint32_t>(a->repeat_rate_ms) : 0;
  const bool looped = phase_play(a, ALR_NEAR_LOOP, loop);
  // With neither attack nor loop there is nothing to wait for, so the release plays unpaused and
  // decides whether the play succeeded.
  if (!attack && !looped) return phase_play(a, ALR_NEAR_RELEASE, base);
  sound_play_params release = base;
  // The release is started now but paused, so that its voice exists when release_now lets it go.
  // The flags are set anew, which leaves out SOUND_PLAY_ALR_LAYER.
  release.flags = static_cast<uint16_t>(SOUND_PLAY_NO_CULL | SOUND_PLAY_START_PAUSED | positional);
  phase_play(a, ALR_NEAR_RELEASE, release);
  return true;
}

// A layer's instance still exists: neither unknown, free nor stopped (a freed slot keeps its
// generation until it is taken again, so the state is asked too).
bool layer_alive(foley_instance_handle voice) {
  int state = 0;
  return audiolib_foley_get_state(voice, &state) == 0 && state != 0 && state != 6;
}

// Fades the loops, lets the release layers play.
void release_now(const alr_instance& a) {
  // No call here touches the attack layers, so the release does not cut an attack that still
  // sounds.
  for (int layer : {ALR_NEAR_LOOP, ALR_FAR_LOOP})
    if (a.voices[layer] != -1) audiolib_foley_stop_fade(a.voices[layer], a.release_fade_ms);
  for (int layer : {ALR_NEAR_RELEASE, ALR_FAR_RELEASE})
    if (a.voices[layer] != -1) audiolib_foley_pause(a.voices[layer], false);
}

// The job: every instance whose release was asked is released and freed.
bool alr_job(void* user, int64_t now_ms, int64_t elapsed_ms) {
  (void)user;
  (void)now_ms;
  (void)elapsed_ms;
  critical_section_guard guard(set_lock());
  critical_section_guard lists(list_lock());
  int16_t i = g_alr.active_head;
  while (i >= 0) {
    alr_instance& a = g_alr.instances[i];
    // Read before instance_free, which points next into the free list; following it afterwards
    // would walk the free instances.
    i = a.next;
    if (!a.release_requested) continue;
    release_now(a);
    instance_free(&a);
  }
  return false;
}

// A name of the table cut to the record's size; a cut is noted.
void copy_name(char* out, const char* text, const xml_node* node, table_problems& problems) {
  if (!text) return;
  str_ncopy(out, text, ALR_NAME_SIZE);
  if (strlen(text) < ALR_NAME_SIZE) return;
  msg_set("\"%s\" \"%s\" is longer than %d characters; cut to \"%s\"", node ? node->name : "", text, ALR_NAME_SIZE - 1,
          out);
  problems.note(node);
}

// One entry's fields (the ids left unresolved); false, with the reason, when it has no "Name".
bool entry_read(const xml_node* e, alr_record* out, table_problems& problems) {
  const char* name = xtbl_get_text(e, "Name");
  if (!name || !*name) {
    msg_set("the entry has no \"Name\"");
    return false;
  }
  copy_name(out->name, name, xtbl_find(e, "Name"), problems);
  const xml_node* groups[2] = {xtbl_find(e, "Near"), xtbl_find(e, "Far")};
  for (int i = 0; i < ALR_LAYERS; ++i) {
    // Layers 0 to 2 come from "Near" and 3 to 5 from "Far", so LAYER_KEYS has to keep its order:
    // layer 4 is "Far_Loop" of "Far".
    const xml_node* group = groups[i / 3];
    copy_name(out->layer_names[i], xtbl_get_text(group, LAYER_KEYS[i]), xtbl_find(group, LAYER_KEYS[i]), problems);
  }
  table_optional_int(&out->shots, e, "Num_Shots", problems, 0);
  table_optional_int(&out->repeat_rate_ms, e, "Repeat_Rate", problems, 0);
  const char* positional = xtbl_get_text(e, "IS_3D");
  out->positional = positional && strcasecmp(positional, "true") == 0;
  return true;
}

// The records' memory for a table of `count` entries: allocated once, then only for that count.
int records_alloc(int count, const char* label) {
  if (g_alr.capacity != 0) {
    // A later table needs the same number of entries: after one with 12, a table of 11 or 13 is
    // refused and, as the caller has changed nothing yet, the loaded records stay in use.
    if (g_alr.capacity == count) return 0;
    msg_set("The %s \"%s\": it has %d entries where the loaded one had %d", TABLE_KIND, label, count, g_alr.capacity);
    return ALR_TABLE_NO_MEMORY;
  }
  mempool_base* pool = audiolib_memory_pool();
  void* block = pool ? pool->allocate(sizeof(alr_record) * static_cast<size_t>(count), alignof(alr_record)) : nullptr;
  if (!block) {
    msg_set("The %s \"%s\": the audio library's pool cannot hold %d records", TABLE_KIND, label, count);
    return ALR_TABLE_NO_MEMORY;
  }
  g_alr.records = static_cast<alr_record*>(block);
  for (int i = 0; i < count; ++i) new (&g_alr.records[i]) alr_record();
  g_alr.capacity = count;
  return 0;
}

// The record an entry of that name goes to: the one already holding the name, cleared, or a new
// one; null when the table is full.
alr_record* record_for(const char* name) {
  // A repeated name reuses the earlier record's place: five entries, two of them with the same
  // name, give a count of 4, with the later entry's data.
  for (int i = 0; i < g_alr.count; ++i)
    if (strcasecmp(g_alr.records[i].name, name) == 0) return &g_alr.records[i];
  return g_alr.count < g_alr.capacity ? &g_alr.records[g_alr.count++] : nullptr;
}

void ids_resolve(alr_record* r) {
  for (int i = 0; i < ALR_LAYERS; ++i) {
    r->layers[i] = -1;
    if (!r->layer_names[i][0] || audiolib_foley_get_id(r->layer_names[i], &r->layers[i]) != 0) r->layers[i] = -1;
  }
}

}  // namespace

int audiolib_alr_table_read(const xml_node* table, const char* label) {
  critical_section_guard guard(set_lock());
  label = label ? label : "";
  const int count = xml_count_children(table, ENTRY);
  if (count > 0 || g_alr.capacity != 0) {
    const int allocated = records_alloc(count, label);
    if (allocated != 0) return allocated;
  }
  // The old records go only once the memory is settled. From here on a refused entry ends the
  // read, and the entries before it stay loaded.
  g_alr.count = 0;
  table_problems problems{TABLE_KIND, label};
  int index = 0;
  for (const xml_node* e = xml_find_child(table, ENTRY); e; e = xml_find_next(table, e, ENTRY), ++index) {
    alr_record read;
    if (!entry_read(e, &read, problems)) {
      table_record_refused(TABLE_KIND, label, ENTRY, index, e);
      return ALR_TABLE_BAD_ENTRY;
    }
    alr_record* r = record_for(read.name);
    if (!r) {
      msg_set("the table is full");
      table_record_refused(TABLE_KIND, label, ENTRY, index, e);
      return ALR_TABLE_BAD_ENTRY;
    }
    *r = read;
    // Ids are looked up at load, so a foley unknown at this point leaves an empty layer until the
    // table is read again.
    ids_resolve(r);
  }
  return 0;
}

int audiolib_alr_table_load() {
  char path[AUDIOLIB_PATH_SIZE];
  if (!audiolib_tables_path(path, sizeof path, TABLE_FILE)) {
    msg_set("The %s \"%s\": the path does not fit", TABLE_KIND, TABLE_FILE);
    return ALR_TABLE_MISSING;
  }
  xml_node* table = nullptr;
  // A damaged file leaves the loaded records as they are, while a missing one empties the set,
  // after which every play takes the plain path.
  if (!xtbl_open_optional(path, &table)) return ALR_TABLE_DAMAGED;
  if (!table) {
    critical_section_guard guard(set_lock());
    g_alr.count = 0;
    msg_set("The %s \"%s\" is missing; the sounds play as plain foleys", TABLE_KIND, path);
    return ALR_TABLE_MISSING;
  }
  const int read = audiolib_alr_table_read(table, TABLE_FILE);
  xtbl_close(table);
  return read;
}

// Reads each entry into a throwaway record by the loader's own rules, so the loaded records and
// the pool do not change and no foley name is looked up. An entry without a name ends the check at
// once; cut names are noted and left to the report at the end.
bool audiolib_alr_table_check(const xml_node* table, const char* label) {
  label = label ? label : "";
  table_problems problems{TABLE_KIND, label};
  int index = 0;
  for (const xml_node* e = xml_find_child(table, ENTRY); e; e = xml_find_next(table, e, ENTRY), ++index) {
    alr_record read;
    if (!entry_read(e, &read, problems)) return table_record_refused(TABLE_KIND, label, ENTRY, index, e);
  }
  return problems.report();
}

int audiolib_alr_record_count() { return g_alr.count; }

const alr_record* audiolib_alr_record_at(int index) {
  return index >= 0 && index < g_alr.count ? &g_alr.records[index] : nullptr;
}

// Frees what an earlier run left active, loads the table and registers the job. A missing table is
// passed over silently and any other failure is said once; either way the set starts with the
// records it has. False when it already runs or the job is refused.
bool audiolib_alr_process() {
  {
    critical_section_guard guard(set_lock());
    if (g_alr.running) return false;
    free_all_active();
    const int code = audiolib_alr_table_load();
    if (code != 0 && code != ALR_TABLE_MISSING) say_once_like("audiolib", "%s (%d)\n", thread_scratch_text(), code);
  }
  // The set lock is released by now, as alr_job takes it too. The running flag follows the
  // registration, so plays are refused until there is a job to carry out their releases.
  if (audiolib_job_register(alr_job, JOB_NAME, nullptr) != 0) return false;
  critical_section_guard guard(set_lock());
  g_alr.running = true;
  return true;
}

// The records and their memory stay, so the next start reads its table into the same block.
void audiolib_alr_shutdown() {
  audiolib_job_unregister(alr_job);
  critical_section_guard guard(set_lock());
  g_alr.running = false;
  free_all_active();
}

// Forgets the record block without handing it back to the pool, so the next table allocates anew
// and may have another number of entries.
void audiolib_alr_reset() {
  critical_section_guard guard(set_lock());
  g_alr.running = false;
  g_alr.records = nullptr;
  g_alr.capacity = 0;
  g_alr.count = 0;
  lists_build();
}

bool audiolib_alr_running() {
  critical_section_guard guard(set_lock());
  return g_alr.running;
}

// A sound goes by the foley id of its near loop, by which audiolib_alr_play finds the record
// again. A record without a near loop is therefore answered as an unknown name.
int audiolib_alr_get_id(const char* name, foley_id* out) {
  critical_section_guard guard(set_lock());
  if (!g_alr.running) return AUDIOLIB_NOT_STARTED;
  if (!name || !out) return AUDIOLIB_BAD_ARGUMENT;
  *out = -1;
  for (int i = 0; i < g_alr.count; ++i) {
    const alr_record& r = g_alr.records[i];
    if (strcasecmp(r.name, name) != 0) continue;
    if (r.layers[ALR_NEAR_LOOP] == -1) break;
    *out = r.layers[ALR_NEAR_LOOP];
    return 0;
  }
  return AUDIOLIB_UNKNOWN_NAME;
}

int audiolib_alr_play(foley_id id, int32_t* out_handle, bool skip_attack, const vector3* position,
                      const vector3* velocity) {
  critical_section_guard guard(set_lock());
  if (!g_alr.running) return AUDIOLIB_NOT_STARTED;
  if (!out_handle) return AUDIOLIB_BAD_ARGUMENT;
  *out_handle = -1;
  const alr_record* r = record_with_layer(id);
  if (!r) return play_plain(id, position, velocity);
  const bool positional = r->positional && position;
  // The last free instances are held back for non-positional sounds: with fewer than
  // ALR_RESERVED_FREE left, a positional play is refused while no non-positional sound is active.
  // Once one is, positional plays may use up the pool.
  if (g_alr.free_count < ALR_RESERVED_FREE && positional && !non_positional_active()) return AUDIOLIB_ALR_FULL;
  alr_instance* a = instance_take();
  if (!a) return AUDIOLIB_ALR_FULL;
  // The instance works on copies, so a table read later does not change a sound that is playing.
  memcpy(a->layers, r->layers, sizeof a->layers);
  if (skip_attack) a->layers[ALR_NEAR_ATTACK] = a->layers[ALR_FAR_ATTACK] = -1;
  a->shots = r->shots;
  a->repeat_rate_ms = r->repeat_rate_ms;
  a->positional = positional;
  a->start_us = audiolib_now_us();
  // Takes the record because a skipped attack is already cleared in the instance, and comes before
  // phases_play, which picks the layers by the mode.
  distance_mode(a, *r, position);
  if (!phases_play(a, position, velocity)) {
    instance_free(a);
    return AUDIOLIB_BAD_ARGUMENT;
  }
  *out_handle = a->handle;
  return 0;
}

int audiolib_alr_release(int32_t handle, int32_t fade_ms) {
  critical_section_guard guard(set_lock());
  if (!g_alr.running) return AUDIOLIB_NOT_STARTED;
  alr_instance* a = instance_of(handle);
  if (!a) return AUDIOLIB_BAD_ARGUMENT;
  // The fade is kept between 0 and one repeat period: at 120 ms, 500 becomes 120 and -5 becomes 0.
  if (fade_ms < 0) fade_ms = 0;
  a->release_fade_ms = fade_ms < a->repeat_rate_ms ? fade_ms : a->repeat_rate_ms;
  // This only marks the instance; the loops fade and the release layers sound when the job next
  // runs.
  a->release_requested = true;
  return 0;
}

// Gives each sound its longest fade, one full repeat period. The instances stay on the active list
// until the job runs, so the links do not change during the walk.
void audiolib_alr_release_all() {
  critical_section_guard guard(set_lock());
  critical_section_guard lists(list_lock());
  for (int16_t i = g_alr.active_head; i >= 0; i = g_alr.instances[i].next) {
    alr_instance& a = g_alr.instances[i];
    a.release_fade_ms = a.repeat_rate_ms;
    a.release_requested = true;
  }
}

int audiolib_alr_set_position(int32_t handle, const vector3* position, const vector3* velocity) {
  critical_section_guard guard(set_lock());
  if (!g_alr.running) return AUDIOLIB_NOT_STARTED;
  alr_instance* a = instance_of(handle);
  if (!a) return AUDIOLIB_BAD_ARGUMENT;
  // A voice that has ended is forgotten, so later moves and the release skip it.
  for (foley_instance_handle& voice : a->voices) {
    if (voice == -1) continue;
    if (layer_alive(voice))
      audiolib_foley_set_position(voice, position, velocity);
    else
      voice = -1;
  }
  return 0;
}

int audiolib_alr_count_free() {
  critical_section_guard guard(list_lock());
  // Before the lists are built free_count is still 0 although no instance is in use.
  return g_alr.lists_ready ? g_alr.free_count : ALR_INSTANCES;
}

bool audiolib_alr_instance_get(int32_t handle, alr_instance* out) {
  critical_section_guard guard(set_lock());
  const alr_instance* a = instance_of(handle);
  if (!a || !out) return false;
  *out = *a;
  return true;
}

int audiolib_alr_peak() { return g_alr.peak; }
