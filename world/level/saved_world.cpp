/*
 * Turns the running world into one flat byte body and back, and keeps up to two such bodies in
 * memory. A checkpoint request sets level flags; world_checkpoint_execute later picks the slot and
 * steps world_update while the save runs in two halves. world_save_begin writes the header and
 * sections 1 to 18, and world_save_finish adds the zone states and sections 19 to 23 and fills the
 * slot. A load follows the same order on one open file. These paths share g_state, the staging
 * buffer and the section tables, so saved_world_init must run before them.
 */
#include "world/level/saved_world.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <strings.h>
#include <vector>

#include "app/calendar.h"
#include "app/level_flow.h"
#include "app/mission_flow.h"
#include "app/save.h"
#include "app/startup.h"
#include "app/statistics.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/compress.h"
#include "base/console.h"
#include "base/hook_table.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "services/script_services.h"
#include "world/object_hierarchy.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_update.h"
#include "world/zone_state.h"

namespace {

saved_world_state g_state;
// The staging buffer a body is written into before it replaces the active slot's.
alignas(16) uint8_t g_staging[SAVED_WORLD_SLOT_CAPACITY];
// The slots' memory when the "world_state" pool is not there (tools and tests).
alignas(16) uint8_t g_fallback[2 * SAVED_WORLD_SLOT_CAPACITY];

// An absent owner still gets a frame in the body, eight bytes long with nothing inside. The
// matching loader consumes nothing, so section_read refuses a non-empty section whose owner has
// not installed its loader.
bool nothing_saved(cfile*) { return true; }
bool nothing_loaded(cfile*) { return true; }
// Section 3's body is the script system's state.
bool script_state_save(cfile* file) { return script_services_get().state_save(file); }
bool script_state_load(cfile* file) { return script_services_get().state_load(file); }
// Section 2: the mission flow writes the whole section, the mission to resume first (the running
// mission only for a mission checkpoint, which goes to slot 1). On load the world keeps that first
// word as the mission flow's resume field and the mission flow reads the rest.
bool mission_section_save(cfile* file) { return mission_state_save(file, g_state.active_slot == 1); }
bool mission_section_load(cfile* file) {
  const int32_t resume = cf_read_int(file);
  // The comma form stores the message and then returns false; the same idiom is used throughout.
  if (cf_get_error(file) != 0) return msg_set("saved mission state is cut short"), false;
  // -1 is let through because it stands for no mission, as in the running_mission test of
  // world_checkpoint_request.
  if (resume < -1) return msg_set("saved mission to resume %d is not a mission", resume), false;
  mission_flow.resume_mission = resume;
  return mission_state_load(file);
}

// Indexed by section number, so entry 0 stays unused. The entries are null until saved_world_reset
// fills them, which must happen before a section is written or read.
section_save_fn g_save[SAVED_WORLD_SECTIONS + 1];
section_load_fn g_load[SAVED_WORLD_SECTIONS + 1];

// With this default in place world_save_begin fails with "no local player" instead of saving a
// made-up position.
bool no_player(save_transform*) { return false; }
void settle_nothing() {}
const saved_world_player DEFAULT_HOOKS{no_player, settle_nothing};
saved_world_player g_player = DEFAULT_HOOKS;

// Until the music is installed a load only takes the index.
void no_music_reset() {}
const saved_world_music DEFAULT_MUSIC{no_music_reset};
saved_world_music g_music = DEFAULT_MUSIC;
saved_world_message_box_fn g_message_box = app_message_box;

// The loaders read several values in a row and test once at the end through this, instead of after
// each read. A null file counts as failed.
bool file_ok(cfile* file) { return file && cf_get_error(file) == 0; }

// Positions fit 32 bits because a body is at most SAVED_WORLD_SLOT_CAPACITY bytes.
uint32_t offset(cfile* file) { return static_cast<uint32_t>(cf_tell(file)); }

// ---- world-owned sections ----

bool credited_save(cfile* file) {
  // The body is a count followed by that many keys, in the set's own slot order.
  const handle_set& set = world_main().credited_movers;
  bool ok = cf_write_int(static_cast<int32_t>(set.count()), file);
  for (uint32_t slot = set.first(); slot != handle_set::NONE && ok; slot = set.next(slot))
    ok = cf_write_int(static_cast<int32_t>(set.key(slot)), file);
  return ok;
}
bool credited_load(cfile* file) {
  const uint32_t n = static_cast<uint32_t>(cf_read_int(file));
  // The limit is tested first, so n * 4u cannot wrap. A negative count becomes a huge unsigned one
  // and is refused here too, before the current set is cleared.
  if (n > WORLD_CREDITED_MOVERS || n * 4u > cf_get_size(file) - cf_tell(file))
    return msg_set("saved world: %u credited movers", n), false;
  handle_set& set = world_main().credited_movers;
  set.clear();
  for (uint32_t i = 0; i < n; ++i) set.insert(static_cast<uint32_t>(cf_read_int(file)));
  return file_ok(file);
}

// Section 3: the script state, deflated at level 1 after its size word.
bool script_save(cfile* file) {
  // The script state is first written to memory because its packed size, which goes in front of
  // the data, is known only after deflating.
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[SAVED_WORLD_SCRIPT_SCRATCH]);
  if (!scratch) return msg_set("saved world: no script scratch"), false;
  cfile* mem = cf_open_memory(scratch.get(), SAVED_WORLD_SCRIPT_SCRATCH, "wb");
  // g_save[3] holds the plain writer; this function wraps it, and world_section hands out the
  // wrapper. Replacing the pair for section 3 therefore leaves the compression in place.
  const bool wrote = mem && g_save[3](mem);
  // The length has to be taken before the memory file is closed.
  const size_t n = mem ? static_cast<size_t>(cf_tell(mem)) : 0;
  if (mem) cf_close(mem);
  std::vector<uint8_t> packed;
  if (!wrote || !zlib_deflate_all(&packed, scratch.get(), n, 1)) return false;
  return cf_write_int(static_cast<int32_t>(packed.size()), file) &&
         cf_write(packed.data(), packed.size(), file) == packed.size();
}
bool script_load(cfile* file) {
  const uint32_t n = static_cast<uint32_t>(cf_read_int(file));
  // Checked before the vector is sized, so a damaged size word cannot ask for more memory than the
  // file has bytes left.
  if (!file_ok(file) || n > cf_get_size(file) - cf_tell(file))
    return msg_set("saved world: script state of %u bytes", n), false;
  std::vector<uint8_t> packed(n);
  if (cf_read(packed.data(), n, file) != n) return false;
  std::vector<uint8_t> state;
  if (!saved_world_script_state_inflate(packed.data(), n, &state)) return false;
  // The memory file reads straight out of `state`, which has to outlive it.
  cfile* mem = cf_open_memory(state.data(), state.size(), "rb");
  const bool ok = mem && g_load[3](mem);
  if (mem) cf_close(mem);
  return ok;
}

bool progression_save(cfile* file) {
  return cf_write_float(g_state.progression, file) && cf_write_float(g_state.progression_max, file) &&
         cf_write_byte(g_state.spawn_node_state, file);
}
// The fields are read in the order progression_save writes them: the level, its maximum, then one
// byte. The level is taken as stored, without the clamp of world_set_progression_level.
bool progression_load(cfile* file) {
  g_state.progression = cf_read_float(file);
  g_state.progression_max = cf_read_float(file);
  g_state.spawn_node_state = cf_read_byte(file);
  return file_ok(file);
}
bool music_save(cfile* file) { return cf_write_int(static_cast<int32_t>(g_state.music_index), file); }
// A valid index below 6 that differs from the current one becomes current, and the music plays its
// progression afresh.
bool music_load(cfile* file) {
  const uint32_t index = static_cast<uint32_t>(cf_read_int(file));
  if (!file_ok(file)) return false;
  // An index of 6 or more, which includes negative values seen as unsigned, is ignored and the
  // section still counts as read. An equal index leaves the music's progression running.
  if (index < 6 && index != g_state.music_index) {
    g_state.music_index = index;
    g_music.progression_reset();
  }
  return true;
}
bool attitudes_save(cfile* file) {
  return cf_write(g_state.team_attitudes, sizeof g_state.team_attitudes, file) == sizeof g_state.team_attitudes;
}
bool attitudes_load(cfile* file) {
  return cf_read(g_state.team_attitudes, sizeof g_state.team_attitudes, file) == sizeof g_state.team_attitudes;
}

// Twelve floats: the position, then the nine orientation values. transform_read must keep the same
// order.
bool transform_write(const save_transform& t, cfile* file) {
  const float p[3] = {t.position.x, t.position.y, t.position.z};
  bool ok = cf_write_vector(p, file);
  for (float f : t.orientation) ok = ok && cf_write_float(f, file);
  return ok;
}
// Reports nothing itself; respawn_load tests the file after both transforms.
void transform_read(save_transform* t, cfile* file) {
  float p[3];
  cf_read_vector(p, file);
  t->position = {p[0], p[1], p[2]};
  for (float& f : t->orientation) f = cf_read_float(file);
}
bool respawn_save(cfile* file) {
  // Takes the transforms from the active slot, so world_save_finish has to set them there before
  // it writes section 20.
  const world_save_slot& slot = g_state.slots[g_state.active_slot];
  return cf_write_byte(g_state.respawn_flag, file) && transform_write(slot.respawn, file) &&
         transform_write(slot.player, file);
}
bool respawn_load(cfile* file) {
  // The transforms land in whichever slot is active, so active_slot has to be right before section
  // 20 is read.
  world_save_slot& slot = g_state.slots[g_state.active_slot];
  g_state.respawn_flag = cf_read_byte(file);
  transform_read(&slot.respawn, file);
  transform_read(&slot.player, file);
  return file_ok(file);
}

struct section_entry {
  section_save_fn save;
  section_load_fn load;
};
// The world's own sections; the others go through the owners' installed pairs.
section_entry world_section(int n) {
  switch (n) {
    case 1: return {credited_save, credited_load};
    case 3: return {script_save, script_load};
    case 10: return {progression_save, progression_load};
    case 11: return {music_save, music_load};
    case 13: return {hierarchy_sets_write, hierarchy_sets_read};
    case 16: return {attitudes_save, attitudes_load};
    case 20: return {respawn_save, respawn_load};
    default: return {g_save[n], g_load[n]};
  }
}

// Frames a section as its own start offset, its end offset and the body. The end is written as 0
// and patched once the body's length is known. For a section at offset 40 with a 12-byte body the
// words are 40 and 60: the end word at 44 is overwritten, then writing goes on from 60.
bool section_write(cfile* file, int n) {
  const uint32_t at = offset(file);
  if (!cf_write_int(static_cast<int32_t>(at), file) || !cf_write_int(0, file)) return false;
  // The file's error state is tested as well, so a writer that ignores a failed write, such as one
  // past the end of the staging buffer, still fails the section.
  if (!world_section(n).save(file) || !file_ok(file)) return msg_set("saved world: section %d does not fit", n), false;
  const uint32_t end = offset(file);
  // The second seek returns to the end; without it the next section would overwrite this body.
  return cf_seek(file, at + 4, SEEK_SET) && cf_write_int(static_cast<int32_t>(end), file) &&
         cf_seek(file, end, SEEK_SET);
}

// Reads a frame written by section_write. Offsets are absolute, so the body has to start at
// position 0 of the file.
bool section_read(cfile* file, int n) {
  const uint32_t at = offset(file);
  const uint32_t marker = static_cast<uint32_t>(cf_read_int(file));
  const uint32_t end = static_cast<uint32_t>(cf_read_int(file));
  if (!file_ok(file) || marker != at) return msg_set("saved world: section %d marker %u at %u", n, marker, at), false;
  // The two frame words take eight bytes, so an end below at + 8 cannot be real.
  if (end < at + 8 || end > cf_get_size(file)) return msg_set("saved world: section %d ends at %u", n, end), false;
  if (!world_section(n).load(file)) {
    char reason[THREAD_MESSAGE_SIZE];
    // The loader's reason is copied out before msg_set is called, because the new message is built
    // from that text.
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    return msg_set("saved world: section %d does not read: %s", n, reason), false;
  }
  // A loader must consume its body exactly; there is no skipping of leftover bytes. A change to
  // one side of a save and load pair therefore makes the section unreadable until the other side
  // matches.
  if (!file_ok(file) || offset(file) != end)
    return msg_set("saved world: section %d read to %u, its frame ends at %u", n, offset(file), end), false;
  return true;
}

void show_corrupt() { g_message_box("MENU_LOAD_FAILED_TITLE", "PLT_LOAD_CORRUPT"); }

// Writes one record per loaded zone: name, padding to four bytes, used bytes, capacity, then the
// used part of the buffer with padding. The capacity is kept so that the load can allocate a
// buffer of the same size. An empty state needs no closing padding, as the two integers leave the
// file aligned.
bool zone_states_write(cfile* file, world* w) {
  bool ok = true;
  for (int i = 0; i < w->loaded_zone_count && ok; ++i) {
    const world_zone* zone = w->loaded_zones[i];
    ok = cf_write_string16(zone->name, file) && cf_write_padding(4, file) && cf_write_int(zone->state_bytes, file) &&
         cf_write_int(zone->state_capacity, file) &&
         cf_write(zone->state_buffer, static_cast<size_t>(zone->state_bytes), file) ==
             static_cast<size_t>(zone->state_bytes) &&
         (zone->state_bytes == 0 || cf_write_padding(4, file));
  }
  return ok && file_ok(file);
}

// Zones are matched by name without regard to case, so the saved records may come in a different
// order from the loaded zones.
world_zone* loaded_zone_named(world* w, const char* name) {
  for (int i = 0; i < w->loaded_zone_count; ++i)
    if (strcasecmp(w->loaded_zones[i]->name, name) == 0) return w->loaded_zones[i];
  return nullptr;
}

// One zone-state record's header, checked against the body.
bool zone_state_header(cfile* file, char* name, uint32_t* used, uint32_t* capacity) {
  if (!cf_read_string16(name, 64, file) || !cf_align_read(file, 4)) return false;
  *used = static_cast<uint32_t>(cf_read_int(file));
  *capacity = static_cast<uint32_t>(cf_read_int(file));
  if (!file_ok(file)) return msg_set("saved world: a zone state is cut short"), false;
  // The capacity limit is 525312 bytes. Since used may not exceed capacity, a record with capacity
  // 0 also has no data.
  if (*used > *capacity || *capacity > SAVED_WORLD_ZONE_STATE_MAX || *used > cf_get_size(file) - cf_tell(file))
    return msg_set("saved world: zone state \"%s\" of %u bytes in %u", name, *used, *capacity), false;
  return true;
}

bool zone_states_read(cfile* file, world* w, int count) {
  for (int i = 0; i < count; ++i) {
    char name[64];
    uint32_t used = 0, capacity = 0;
    if (!zone_state_header(file, name, &used, &capacity)) return false;
    world_zone* zone = loaded_zone_named(w, name);
    // The zones must be loaded before their states are read; an unknown name ends the load.
    if (!zone) return msg_set("saved world: no zone \"%s\"", name), false;
    // A zero capacity means the zone had no buffer, so one left from before is dropped. The read
    // below then asks for zero bytes and state_bytes becomes 0.
    if (capacity == 0) {
      zone_state_buffer_free(zone);
    } else if (!zone_state_buffer_allocate(zone, static_cast<int32_t>(capacity))) {
      return false;
    }
    if (cf_read(zone->state_buffer, used, file) != used) return false;
    zone->state_bytes = static_cast<int32_t>(used);
    // Mirrors zone_states_write, which pads after the data only when there is some.
    if (used > 0 && !cf_align_read(file, 4)) return false;
  }
  return true;
}

// The zone a save names: the given respawn point's, else the player's.
world_zone* save_zone(world* w, const save_transform& player) {
  if (level_flags() & LEVEL_FLAG_RESPAWN_GIVEN) return zone_from_position(w, g_state.given_respawn.position);
  return zone_from_position(w, player.position);
}

// The default respawn point: the first player start in the player's zone, else the player.
save_transform default_respawn(world* w, const save_transform& player) {
  save_transform respawn = player;
  world_zone* zone = zone_from_position(w, player.position);
  object_handle starts[1];
  if (zone && player_starts_in_box(w, zone->bounds_min, zone->bounds_max, starts, 1) == 1)
    if (object* start = object_from_handle(w, starts[0])) respawn.position = start->position;
  return respawn;
}

// Writes magic, version, padded zone name and zone count. The count is read back by
// saved_world_read_zones, not by saved_world_read_header, which stops just before it.
bool header_write(cfile* file, const char* zone_name, uint32_t zone_count) {
  return cf_write_int(static_cast<int32_t>(SAVED_WORLD_MAGIC), file) &&
         cf_write_int(static_cast<int32_t>(SAVED_WORLD_VERSION), file) && cf_write_string16(zone_name, file) &&
         cf_write_padding(4, file) && cf_write_int(static_cast<int32_t>(zone_count), file);
}

// `used` becomes positive only when world_save_finish succeeds, and saved_world_reset sets it back
// to 0.
bool slot_holds_save() { return g_state.slots[g_state.active_slot].used > 0; }
void execute_for_flow() { world_checkpoint_execute(&world_main()); }
// Commits the slot chosen by the last world_checkpoint_execute, with the slot information passed
// to world_checkpoint.
bool commit_for_flow(bool autosave) {
  const world_save_slot& slot = g_state.slots[g_state.active_slot];
  return world_save_commit(slot.buffer, static_cast<size_t>(slot.used), g_state.checkpoint_info, autosave);
}

bool unload_idle(const world* w) { return w->unload_state == WORLD_UNLOAD_IDLE; }

// Updates before it tests, so even an idle world gets one step. world_checkpoint_execute relies on
// this: it raises the save request while the unload sequence may be idle. The step limit keeps a
// sequence that does not settle from hanging the caller.
void run_until_unload_idle(world* w) {
  // Each step moves the unload sequence on; it ends within a few steps per queued zone.
  for (int guard = 0; guard < 4 * WORLD_UNLOAD_MAX + 8; ++guard) {
    world_update(w, false);
    if (unload_idle(w)) return;
  }
}

// True while a save, a pending checkpoint or an unload is under way, when a new request or respawn
// point would disturb it.
bool blocked(const world* w) {
  return !unload_idle(w) || (level_flags() & (LEVEL_FLAG_CHECKPOINT_PENDING | LEVEL_FLAG_SAVE_IN_PROGRESS));
}

}  // namespace

HOOK_TABLE_DEFINE(saved_world_player, g_player, DEFAULT_HOOKS);
HOOK_TABLE_DEFINE(saved_world_music, g_music, DEFAULT_MUSIC);

void saved_world_section_install(int section, section_save_fn save, section_load_fn load) {
  // Numbers outside 1 to 23 are ignored, which keeps the writes inside the tables.
  if (section < 1 || section > SAVED_WORLD_SECTIONS) return;
  // A null function becomes the empty default, so callers can call the entry without a test.
  // Giving just one half of a pair makes sense only if the section's body is empty.
  g_save[section] = save ? save : nothing_saved;
  g_load[section] = load ? load : nothing_loaded;
}

void saved_world_player_install(const saved_world_player& player) {
  g_player.transform = player.transform ? player.transform : no_player;
  g_player.settle_action = player.settle_action ? player.settle_action : settle_nothing;
}

void saved_world_music_install(const saved_world_music& music) {
  g_music.progression_reset = music.progression_reset ? music.progression_reset : no_music_reset;
}

void saved_world_message_box_install(saved_world_message_box_fn show) { g_message_box = show ? show : app_message_box; }

saved_world_state& saved_world() { return g_state; }

// Empties both slots and puts the section tables back to their starting owners. Pairs installed
// earlier through saved_world_section_install are lost, so owners have to install after this. The
// player, music and message box hooks are left alone.
void saved_world_reset() {
  // The slot memory belongs to the pool or to g_fallback, so its pointers are carried over the
  // wipe. One capacity is enough because saved_world_init gives both slots the same.
  uint8_t* buffers[2] = {g_state.slots[0].buffer, g_state.slots[1].buffer};
  const int32_t capacity = g_state.slots[0].capacity;
  g_state = saved_world_state{};
  for (int i = 0; i < 2; ++i) {
    g_state.slots[i].buffer = buffers[i];
    g_state.slots[i].capacity = capacity;
  }
  // missing: the owners of sections 7, 9, 12, 15 and 17 (the campaign's progression installs 4,
  // the activities 5 and 14, the player 21 and 22, the level objects 23); until they install
  // theirs, their sections are empty.
  for (int n = 1; n <= SAVED_WORLD_SECTIONS; ++n) {
    g_save[n] = nothing_saved;
    g_load[n] = nothing_loaded;
  }
  const struct {
    int section;
    section_save_fn save;
    section_load_fn load;
  } owners[] = {{2, mission_section_save, mission_section_load}, {3, script_state_save, script_state_load},
                {6, district_state_save, district_state_load},   {8, mission_progress_save, mission_progress_load},
                {18, calendar_save, calendar_restore},           {19, mission_state_save_2, mission_state_load_2}};
  for (const auto& o : owners) {
    g_save[o.section] = o.save;
    g_load[o.section] = o.load;
  }
}

// Two slots of 0x280000 bytes come to 5242880 bytes, exactly 5 MB. On failure g_state is left as
// it was.
bool saved_world_init() {
  uint8_t* memory = g_fallback;
  // A second start-up takes the slots again from where the first took them.
  static static_mempool* taken_from = nullptr;
  static size_t taken_mark = 0;
  if (static_mempool* pool = world_state_pool()) {
    // The pool is rolled back only if it is the same one and still filled at least up to the mark.
    // A level below the mark means it has been released further since, and there is nothing to
    // give back.
    if (pool == taken_from && pool->used() >= taken_mark) pool->release_to_mark(taken_mark);
    taken_from = pool;
    taken_mark = pool->used();
    const size_t half = pool->available() / 2;
    if (half < static_cast<size_t>(SAVED_WORLD_SLOT_CAPACITY))
      return msg_set("world_state: %zu bytes free", half * 2), false;
    memory = static_cast<uint8_t*>(pool->allocate(2 * static_cast<size_t>(SAVED_WORLD_SLOT_CAPACITY), 16));
    if (!memory) return msg_set("world_state: no room for the save slots"), false;
  }
  g_state.slots[0].buffer = memory;
  g_state.slots[1].buffer = memory + SAVED_WORLD_SLOT_CAPACITY;
  g_state.slots[0].capacity = g_state.slots[1].capacity = SAVED_WORLD_SLOT_CAPACITY;
  // Has to come after the buffers are set, since the reset keeps what it finds in the slots.
  saved_world_reset();
  return true;
}

// First half of a save. It queues the loaded zones for unloading, then stages the header and
// sections 1 to 18, leaving the open file in w->save_file for world_save_finish. Each failing exit
// clears LEVEL_FLAG_SAVE_IN_PROGRESS; left set, it would make blocked() refuse later checkpoints.
bool world_save_begin(world* w) {
  level_flags() = (level_flags() & ~LEVEL_FLAG_SAVE_REQUESTED) | LEVEL_FLAG_SAVE_IN_PROGRESS;
  for (int i = 0; i < w->loaded_zone_count; ++i) zone_queue_unload(w, w->loaded_zones[i]);
  save_transform player;
  if (!g_state.slots[g_state.active_slot].buffer) {
    level_flags() &= ~LEVEL_FLAG_SAVE_IN_PROGRESS;
    return msg_set("save: the save slots are not set up"), false;
  }
  if (!g_player.transform(&player)) {
    level_flags() &= ~LEVEL_FLAG_SAVE_IN_PROGRESS;
    return msg_set("save: no local player"), false;
  }
  g_player.settle_action();
  // This player transform serves only to name the zone in the header; world_save_finish fetches a
  // fresh one for the slot.
  const world_zone* zone = save_zone(w, player);
  if (!zone) {
    level_flags() &= ~LEVEL_FLAG_SAVE_IN_PROGRESS;
    return msg_set("save: no zone at the save position"), false;
  }
  cfile* file = cf_open_memory(g_staging, sizeof g_staging, "wb");
  w->save_file = file;
  // The count is fixed here, but the records follow in world_save_finish. The set of loaded zones
  // must stay the same between the halves, or the count and the records disagree.
  bool ok = file && header_write(file, zone->name, static_cast<uint32_t>(w->loaded_zone_count));
  for (int n = 1; n <= 18 && ok; ++n) ok = section_write(file, n);
  if (!ok) level_flags() &= ~LEVEL_FLAG_SAVE_IN_PROGRESS;
  return ok;
}

// Second half of a save, continuing the file from world_save_begin. The slot's bytes change only
// after the last section is written, so a failure leaves the former body whole.
bool world_save_finish(world* w) {
  cfile* file = w->save_file;
  save_transform player;
  bool ok = file && g_player.transform(&player) && zone_states_write(file, w) && section_write(file, 19);
  world_save_slot& slot = g_state.slots[g_state.active_slot];
  // The transforms live in the slot and have to be changed before the body is complete, so the old
  // ones are kept for the failure path.
  const save_transform old_respawn = slot.respawn, old_player = slot.player;
  if (ok) {
    // Set before section 20 is written, as respawn_save reads them from the slot. A given respawn
    // point replaces the default and is used once, since its flag is cleared.
    slot.respawn = default_respawn(w, player);
    if (level_flags() & LEVEL_FLAG_RESPAWN_GIVEN) {
      slot.respawn = g_state.given_respawn;
      level_flags() &= ~LEVEL_FLAG_RESPAWN_GIVEN;
    }
    slot.player = player;
    g_state.respawn_flag = 0;
    for (int n = 20; n <= SAVED_WORLD_SECTIONS && ok; ++n) ok = section_write(file, n);
  }
  // The file position is the body's length because section_write leaves the file at the end of the
  // section. It has to be read before the close.
  const int64_t length = ok ? cf_tell(file) : 0;
  if (file) cf_close(file);
  w->save_file = nullptr;
  level_flags() &= ~LEVEL_FLAG_SAVE_IN_PROGRESS;
  if (!ok || length <= 0 || length > slot.capacity) {
    slot.respawn = old_respawn;
    slot.player = old_player;
    return false;
  }
  std::memcpy(slot.buffer, g_staging, static_cast<size_t>(length));
  slot.used = static_cast<int32_t>(length);
  return true;
}

bool world_save_commit(const uint8_t* data, size_t size, const save_slot_info* given, bool autosave) {
  // Starts from the given record or the autosave record, then overwrites the counts, time and
  // autosave mark in a local copy, so the caller's record stays unchanged.
  save_slot_info info = given ? *given : save_autosave_record();
  // missing: the save record's mini-missions completed, districts liberated, territory and
  // district from the activities and the world's districts and territories (zeros).
  info.missions_completed = missions_completed_count();
  info.mini_missions_completed = info.districts_liberated = 0;
  info.territory_id = 0;
  info.district_index = 0;
  save_slot_set_time(&info, static_cast<int64_t>(std::time(nullptr)));
  info.autosave = autosave;
  // save_commit refuses (and reports) a body that reaches the limit once extended.
  std::vector<uint8_t> body;
  // The body is copied, which keeps the slot's bytes out of reach of what save_commit does to its
  // argument.
  if (!resize_bytes(body, size)) return false;
  std::memcpy(body.data(), data, size);
  return save_commit(info, body);
}

const vector3* world_save_slot_respawn(world*) {
  const world_save_slot& slot = g_state.slots[g_state.active_slot];
  return slot.used > 0 ? &slot.respawn.position : nullptr;
}

void world_set_progression_level(float level) {
  // Clamps to 0 and the current maximum, which is 5 until a load replaces it: 7 gives 5 and -1
  // gives 0.
  g_state.progression = level < 0.0f ? 0.0f : (level > g_state.progression_max ? g_state.progression_max : level);
}

// Records a request in the level flags; nothing is saved here.
void world_checkpoint(bool autosave, world*, const save_slot_info* info, bool mission) {
  // The request already pending wins, and the arguments of a second one are dropped.
  if (level_flags() & LEVEL_FLAG_CHECKPOINT_PENDING) return;
  uint32_t& second = level_second_flags();
  second = autosave ? second | LEVEL_FLAG2_AUTOSAVE : second & ~LEVEL_FLAG2_AUTOSAVE;
  level_flags() |= LEVEL_FLAG_CHECKPOINT_PENDING;
  level_flags() = mission ? level_flags() | LEVEL_FLAG_MISSION_SLOT : level_flags() & ~LEVEL_FLAG_MISSION_SLOT;
  // Mission checkpoints stay in memory; the others are committed unless statistics are off.
  if (!mission && !stats_tracking_disabled())
    second |= LEVEL_FLAG2_COMMIT;
  else
    second &= ~LEVEL_FLAG2_COMMIT;
  // Only the pointer is kept, so a non-null record has to stay alive until commit_for_flow has
  // used it.
  g_state.checkpoint_info = info;
}

void world_checkpoint_request() {
  world& w = world_main();
  // Refused silently. A caller that must know can look at LEVEL_FLAG2_RELOAD afterwards, as
  // checkpoint_command does.
  if (blocked(&w)) return;
  // During a mission the checkpoint is the mission's own, kept in memory.
  world_checkpoint(true, &w, nullptr, mission_flow.running_mission != -1);
  level_second_flags() |= LEVEL_FLAG2_RELOAD;
}

namespace {
bool give_respawn(const vector3& position, const float orientation[9]) {
  // world_save_finish reads given_respawn at its end, so changing it during a save would mix two
  // requests.
  if (blocked(&world_main())) return false;
  level_flags() |= LEVEL_FLAG_RESPAWN_GIVEN;
  g_state.given_respawn.position = position;
  std::memcpy(g_state.given_respawn.orientation, orientation, sizeof g_state.given_respawn.orientation);
  return true;
}
}  // namespace

void world_checkpoint_at(const vector3& position, const float orientation[9]) {
  if (give_respawn(position, orientation)) world_checkpoint_request();
}

// Unlike world_checkpoint_at this asks for no reload, and it goes to slot 0 even while a mission
// is running.
void world_checkpoint_at_2(const vector3& position, const float orientation[9], world* w) {
  if (give_respawn(position, orientation)) world_checkpoint(true, w, nullptr, false);
}

// Carries out a checkpoint within this call by stepping the world. The result says whether the
// chosen slot holds a body, which after a failed save can be the earlier one.
bool world_checkpoint_execute(world* w) {
  // keep_objects is set for the length of the save below, so a nested call during those updates
  // returns here.
  if (w->keep_objects) return false;
  // The choice outlasts the call: the commit, the respawn lookup and the respawn section all use
  // active_slot. It must precede the updates, as the save halves read it.
  g_state.active_slot = (level_flags() & LEVEL_FLAG_MISSION_SLOT) ? 1 : 0;
  level_flags() &= ~LEVEL_FLAG_MISSION_SLOT;
  // Unloads queued earlier finish first, before keep_objects is set, so that setting applies to
  // the save's own unloads alone.
  run_until_unload_idle(w);
  w->keep_objects = 1;
  level_flags() |= LEVEL_FLAG_SAVE_REQUESTED;
  run_until_unload_idle(w);
  w->keep_objects = 0;
  return slot_holds_save();
}

namespace {

// "checkpoint": the player's save: an autosave of the running level, then the level again from it.
void checkpoint_command() {
  if (console_current_mode() != console_mode::run) {
    msg_set("Usage: checkpoint\nSaves the running level (the autosave) and starts it again from the save.\n");
    return;
  }
  if (world_main().loaded_zone_count == 0) {
    msg_set("No level is running\n");
    return;
  }
  world_checkpoint_request();
  if (!(level_second_flags() & LEVEL_FLAG2_RELOAD)) {
    msg_set("A checkpoint, a save or the unload sequence is under way\n");
    return;
  }
  msg_set("Checkpoint requested\n");
}

}  // namespace

bool saved_world_console_register() {
  // Looks for the command first, so registering again does not create it twice.
  return console_find("checkpoint") ||
         console_command_create("checkpoint", "checkpoint: save the level and start it again from the save", 0,
                                checkpoint_command);
}

void saved_world_install() {
  world_hooks& hooks = world_hooks_get();
  hooks.world_save_begin = world_save_begin;
  hooks.world_save_finish = world_save_finish;
  // Works on a copy of the flow's table and installs the whole of it, so the entries not set here
  // keep their values.
  level_world flow = level_world_get();
  flow.world_checkpoint_execute = execute_for_flow;
  flow.save_slot_holds_save = slot_holds_save;
  flow.world_save_commit = commit_for_flow;
  level_world_install(flow);
}

// First step of a load. On success the file stands at the zone count, where saved_world_read_zones
// must go on. zone_name needs room for 64 bytes.
bool saved_world_read_header(cfile* file, char* zone_name) {
  const uint32_t magic = static_cast<uint32_t>(cf_read_int(file));
  const uint32_t version = static_cast<uint32_t>(cf_read_int(file));
  if (!file_ok(file) || magic != SAVED_WORLD_MAGIC || version != SAVED_WORLD_VERSION) {
    msg_set("saved world: magic 0x%x version %u", magic, version);
    show_corrupt();
    return false;
  }
  if (!cf_read_string16(zone_name, 64, file) || !cf_align_read(file, 4) || !file_ok(file)) {
    msg_set("saved world: the zone name is cut short");
    show_corrupt();
    return false;
  }
  return true;
}

// Sections take effect as they are read: a refusal at section 9 does not undo sections 1 to 8. The
// message box is shown once, whichever step fails.
bool saved_world_read_zones(cfile* file, world* w, int zone_count) {
  const uint32_t count = static_cast<uint32_t>(cf_read_int(file));
  bool ok = file_ok(file);
  if (ok && count != static_cast<uint32_t>(zone_count)) {
    msg_set("saved world: %u zones saved, the territory has %d", count, zone_count);
    ok = false;
  }
  for (int n = 1; n <= 18 && ok; ++n) ok = section_read(file, n);
  ok = ok && zone_states_read(file, w, zone_count);
  if (!ok) show_corrupt();
  return ok;
}

bool saved_world_read_section(cfile* file, int section) {
  // A number outside 19 to 23 is a caller's mistake, not a damaged save, so no message box is
  // shown.
  if (section < 19 || section > SAVED_WORLD_SECTIONS) return false;
  if (section_read(file, section)) return true;
  show_corrupt();
  return false;
}

namespace {

// One frame of the listing: marker = own offset, end past the frame words and inside the body.
bool list_frame(byte_reader& in, int n, saved_world_listing* out) {
  const uint32_t at = static_cast<uint32_t>(in.pos);
  const uint32_t marker = in.u32(), end = in.u32();
  if (!in.ok || marker != at || end < at + 8 || end > in.size)
    return msg_set("saved world: section %d frame (%u, %u) at %u", n, marker, end, at), false;
  out->markers[n] = marker;
  out->sizes[n] = end - at - 8;
  out->sections_read = n;
  return in.seek(end);
}

bool list_string(byte_reader& in, char* out64) {
  const uint16_t length = in.u16();
  const uint8_t* text = in.span(length);
  if (!text || !in.align(4)) return false;
  // A longer name is cut to 63 characters plus the terminator, while the reader has already moved
  // past its full length.
  const size_t kept = length < 63 ? length : 63;
  std::memcpy(out64, text, kept);
  out64[kept] = '\0';
  return true;
}

}  // namespace

// Walks a whole body without a world and without changing saved state. On failure `out` keeps what
// was listed so far; sections_read and zones_read tell how far it got.
bool saved_world_list(const uint8_t* data, size_t size, saved_world_listing* out) {
  *out = saved_world_listing{};
  byte_reader in(data, size);
  const uint32_t magic = in.u32(), version = in.u32();
  if (!in.ok || magic != SAVED_WORLD_MAGIC || version != SAVED_WORLD_VERSION)
    return msg_set("saved world: magic 0x%x version %u", magic, version), false;
  if (!list_string(in, out->zone_name)) return msg_set("saved world: the zone name is cut short"), false;
  out->zone_count = in.u32();
  // 256 is the size of the listing's zones array, which the loop below fills.
  if (!in.ok || out->zone_count > 256) return msg_set("saved world: %u zones", out->zone_count), false;
  for (int n = 1; n <= 18; ++n)
    if (!list_frame(in, n, out)) return false;
  for (uint32_t i = 0; i < out->zone_count; ++i) {
    saved_world_listing::zone_entry& zone = out->zones[i];
    if (!list_string(in, zone.name)) return msg_set("saved world: zone state %u is cut short", i), false;
    zone.used = in.u32();
    zone.capacity = in.u32();
    if (!in.ok || zone.used > zone.capacity || zone.capacity > SAVED_WORLD_ZONE_STATE_MAX || !in.skip(zone.used) ||
        (zone.used > 0 && !in.align(4)))
      return msg_set("saved world: zone state \"%s\" of %u bytes in %u", zone.name, zone.used, zone.capacity), false;
    out->zones_read = static_cast<int>(i) + 1;
  }
  for (int n = 19; n <= SAVED_WORLD_SECTIONS; ++n)
    if (!list_frame(in, n, out)) return false;
  return true;
}

// The output is limited to SAVED_WORLD_SCRIPT_SCRATCH bytes, the same size script_save writes
// into. `out` is changed only on success.
bool saved_world_script_state_inflate(const uint8_t* packed, size_t size, std::vector<uint8_t>* out) {
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[SAVED_WORLD_SCRIPT_SCRATCH]);
  std::unique_ptr<zlib_inflater> z(new (std::nothrow) zlib_inflater);
  if (!scratch || !z || !zlib_inflater_init(z.get())) return msg_set("saved world: no script scratch"), false;
  size_t used = 0, produced = 0;
  const zlib_status status =
      zlib_inflater_run(z.get(), scratch.get(), SAVED_WORLD_SCRIPT_SCRATCH, packed, size, &used, &produced);
  // Ended before the status is tested, so the inflater is released on failure as well.
  zlib_inflater_end(z.get());
  // Anything but ZLIB_END means the stream was damaged, cut short or larger than the scratch
  // buffer.
  if (status != ZLIB_END) return msg_set("saved world: the script state does not inflate"), false;
  out->assign(scratch.get(), scratch.get() + produced);
  return true;
}

void saved_world_fuzz_one(const uint8_t* data, size_t size) {
  saved_world_listing listing;
  saved_world_list(data, size, &listing);
  // The world is built once and reused by later calls. Its two zone names are the ones a body's
  // zone records have to match to get past the zone states.
  static world* w = nullptr;
  if (!w) {
    w = new world;
    world_zone_add(w, "fz_08_08");
    world_zone_add(w, "fz_09_08");
  }
  // A refused body would otherwise bring up a message box on each run.
  app_set_message_box([](const char*, const char*) {});
  // The memory file takes a writable pointer, so it gets a copy and the input stays untouched.
  std::vector<uint8_t> copy(data, data + size);
  cfile* file = cf_open_memory(copy.data(), copy.size(), "rb");
  char zone_name[64];
  if (file && saved_world_read_header(file, zone_name) && saved_world_read_zones(file, w, w->loaded_zone_count))
    for (int n = 19; n <= SAVED_WORLD_SECTIONS && saved_world_read_section(file, n);) ++n;
  if (file) cf_close(file);
  // The zone buffers and credited movers are cleared so that they do not carry over into the next
  // input.
  for (int i = 0; i < w->loaded_zone_count; ++i) zone_state_buffer_free(w->loaded_zones[i]);
  world_main().credited_movers.clear();
  app_set_message_box(nullptr);
}
