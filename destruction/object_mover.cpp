/*
 * Loads and saves movers as property blocks, ties them to their chunks as they stream in and out,
 * and runs their fades and delayed removal. Reading fills in defaults, lets stored values override
 * them and looks up the chunk's container; streaming in then finds the chunk record and compares
 * content stamps to decide whether the anchors still hold. The fade functions share alpha,
 * fade_time and three state flags, and move a fade on only when called, so they must be called
 * repeatedly until it ends.
 */
#include "destruction/object_mover.h"

#include <cstdio>
#include <cstring>

#include "app/match_state.h"
#include "base/clock.h"
#include "base/message.h"
#include "destruction/ai_services.h"
#include "destruction/chunk_registry.h"
#include "destruction/destruction_queue.h"
#include "destruction/machine_movers.h"
#include "services/audio_services.h"
#include "world/gameplay_properties.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/name_tables.h"
#include "world/object_moved.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_hooks.h"

namespace {

constexpr const char* CHUNK_EXTENSION = ".zvkchunkx";

const gameplay_properties* props_by_name(const prop_block* block) {
  char name[GAMEPLAY_NAME_SIZE];
  const gameplay_properties* found = nullptr;
  if (prop_block_get_string(pk_gameplay_props, block, name, sizeof name) &&
      gameplay_properties_from_name(name, &found) && found)
    return found;
  return gameplay_properties_default();
}

bool is_default_record(const gameplay_properties* props) {
  return !props || !props->name || std::strcmp(props->name, "Default") == 0;
}

// The gameplay record's flags that add to the mover's: (record bit, mover bit).
constexpr uint32_t GAMEPLAY_FLAG_MAP[][2] = {{0x8, MOVER_COLLECT_ANCHORS},     {0x1, MOVER_CASTS_SHADOWS},
                                             {0x20, MOVER_CASTS_DROP_SHADOWS}, {0x4, MOVER_SHOW_ON_MAP},
                                             {0x20000, MOVER_WORLD_ANCHORS},   {0x40000, MOVER_DYNAMIC_LINKS}};

// Can only add bits, since the caller ORs the result in. A record with chunk_flags 0x9 gives
// MOVER_COLLECT_ANCHORS and MOVER_CASTS_SHADOWS; bits outside the table are ignored.
uint32_t mapped_gameplay_flags(const gameplay_properties* props) {
  uint32_t out = 0;
  if (!props) return out;
  for (const auto& pair : GAMEPLAY_FLAG_MAP)
    if (props->chunk_flags & pair[0]) out |= pair[1];
  return out;
}

void leave_building_type_lists(object_mover* mover) {
  for (int bit = 0; bit < BUILDING_TYPE_BITS; ++bit)
    if (mover->building_type & (1u << bit)) building_type_list_remove(bit, mover->handle);
}

// The lists are joined once the read has succeeded, so a refused mover leaves none behind.
bool join_building_type_lists(object_mover* mover) {
  for (int bit = 0; bit < BUILDING_TYPE_BITS; ++bit)
    if (mover->building_type & (1u << bit)) building_type_list_add(bit, mover->handle);
  return true;
}

void read_building_type(object_mover* mover, const prop_block* block) {
  // The old mask says which lists hold this mover, so they must be left before it is cleared, or a
  // repeated read would strand entries.
  leave_building_type_lists(mover);
  mover->building_type = 0;
  if (!prop_block_get_value(pk_building_type_internal.hash, block, &mover->building_type, sizeof mover->building_type))
    prop_block_get_flags(world_name_table(NAMES_BUILDING_TYPES), block, pk_building_type, &mover->building_type);
}

// A new level-object state from the "props" record. Without any record (no table and no
// "Default"), a mover that names none reads on without a state; one that names a record fails.
bool read_level_state(object_mover* mover, const prop_block* block) {
  level_object_state_free(mover->level_state);
  mover->level_state = nullptr;
  char name[LEVEL_OBJECT_NAME_SIZE * 2];
  const bool named = prop_block_get_string(pk_props, block, name, sizeof name);
  const level_object_info* info = level_object_info_from_name(named ? name : "Default");
  if (!info) {
    if (!named) return true;
    msg_set("mover: level object properties \"%s\" are not known", name);
    return false;
  }
  mover->level_state = level_object_state_alloc(info);
  if (!mover->level_state) {
    msg_set("mover: no free level object state");
    return false;
  }
  if (mover->mover_flags & MOVER_DEBRIS) mover->level_state->flags |= 0x40;
  return true;
}

// Returns -2 for a missing name, an unknown name or no table, because -1 is already a team value
// that movers can hold. Names are compared by checksum, not by text.
int team_by_name(const prop_block* block) {
  char name[64];
  if (!prop_block_get_string(pk_team, block, name, sizeof name)) return -2;
  const checksum_stri wanted(name);
  const team_name_entry* teams = team_name_table();
  for (int i = 0; teams && i < TEAM_NAME_ENTRIES; ++i)
    if (teams[i].checksum.value == wanted.value) return teams[i].team;
  return -2;
}

object_mover* mover_parent(const object_mover* mover) {
  return dynamic_cast<object_mover*>(object_from_handle(mover->parent_handle));
}

// Stores the id and the name, as streaming in tries the id first and falls back on the name. A
// chunk that is already loaded needs no container; otherwise an unlisted container refuses the
// mover.
bool read_chunk(object_mover* mover, const prop_block* block) {
  uint32_t id = CHUNK_ID_NONE;
  prop_block_get_value(pk_chunk_uid.hash, block, &id, sizeof id);
  mover->chunk = id;
  // Only a missing name is left alone; a name text that cannot be read or is too long refuses the
  // object rather than leaving it without its chunk.
  const prop_record* record = prop_block_find(block, pk_chunk_name.hash);
  if (!record || prop_record_type(record) != PROP_TYPE_TEXT) return true;
  const char* name = prop_block_get_text(pk_chunk_name, block);
  if (!name) return false;
  const size_t length = std::strlen(name);
  if (length >= MOVER_CHUNK_NAME_SIZE) {
    msg_set("mover chunk name \"%.32s...\" is %zu characters, at most %zu", name, length, MOVER_CHUNK_NAME_SIZE - 1);
    return false;
  }
  std::memcpy(mover->chunk_name, name, length + 1);
  // The extra 16 bytes hold the ten characters of the extension and the terminator after the
  // longest accepted name.
  char container_name[MOVER_CHUNK_NAME_SIZE + 16];
  std::snprintf(container_name, sizeof container_name, "%s%s", name, CHUNK_EXTENSION);
  if (chunk_find_by_name(name)) return true;
  stream2_container* container = world_hooks_get().container_find(container_name);
  if (!container) {
    msg_set("mover chunk container \"%s\" is not known: %s does not list it", container_name, chunk_preload_source());
    return false;
  }
  object_set_stream_container(container, 0x80, mover);
  return true;
}

}  // namespace

// Turns a stored control number into the value used under the given mode. In mode 2, 0 stays 0, 2
// becomes 12, 3 becomes 15 and anything else becomes 10. In mode 3, a negative number or exactly 1
// becomes 80, while 25 stays 25.
float object_mover_control_value(int mode, float value) {
  switch (mode) {
    case 0: return 0.0f;
    case 1: return value == 0.0f ? 0.0f : value == 2.0f ? 2.0f : value == 3.0f ? 3.0f : 1.0f;
    case 2: return value == 0.0f ? 0.0f : value == 2.0f ? 12.0f : value == 3.0f ? 15.0f : 10.0f;
    case 3: return value < 0.0f || value == 1.0f ? 80.0f : value;
    default: return value;
  }
}

// Mode 0 makes object_mover_control_value return 0, so a disabled mover, one without a team or one
// without a gameplay record ends with no control.
int object_mover_control_mode(const object_mover* mover) {
  if ((mover->mover_flags & MOVER_CONTROL_DISABLED) || mover->team == -1 || !mover->mover_props) return 0;
  return static_cast<int>(mover->mover_props->importance);
}

// Writing leaves out empty or default values. Reading depends on its order: gameplay record first,
// then flags, then level state and chunk, then team and control, as later steps use what earlier
// ones set. False means the mover is refused.
bool object_mover_serialize(object_mover* mover, prop_block* block, bool read) {
  if (!mover->object::serialize_prop_block(block, read)) return false;
  if (!read) {
    prop_block_set_value(block, pk_uid.hash, &mover->object_key, sizeof mover->object_key);
    prop_block_set_value(block, pk_shape_uid.hash, &mover->shape_key, sizeof mover->shape_key);
    if (mover->chunk_name[0]) prop_block_add_string(mover->chunk_name, block, pk_chunk_name);
    if (mover->content_stamp != 0xffffffffu)
      prop_block_set_value(block, pk_dest_checksum.hash, &mover->content_stamp, sizeof mover->content_stamp);
    prop_block_set_value(block, pk_flags.hash, &mover->mover_flags, sizeof mover->mover_flags);
    if (!is_default_record(mover->mover_props))
      prop_block_add_string(mover->mover_props->name, block, pk_gameplay_props);
    const level_object_info* info = mover->level_state ? mover->level_state->info : nullptr;
    if (info && info->name && std::strcmp(info->name, "Default") != 0)
      prop_block_add_string(info->name, block, pk_props);
    if (mover->team != -1) prop_block_set_value(block, pk_team_internal.hash, &mover->team, sizeof mover->team);
    if (mover->control > 0.0f) prop_block_set_value(block, pk_control.hash, &mover->control, sizeof mover->control);
    return true;
  }
  read_building_type(mover, block);
  mover->alpha = 255;
  mover->fade_time = -1;
  mover->removal_timer.value = -1;
  mover->damage_delay.value = -1;
  mover->donor = OBJECT_HANDLE_NONE;
  mover->nav_obstacle = -1;
  mover->content_stamp = 0xffffffffu;
  prop_block_get_value(pk_dest_checksum.hash, block, &mover->content_stamp, sizeof mover->content_stamp);
  // The gameplay record supplies the starting team and control; the block or the parent may
  // replace both further down.
  mover->mover_props = props_by_name(block);
  mover->team = mover->mover_props ? mover->mover_props->team : -1;
  mover->control = mover->mover_props ? mover->mover_props->control : 0.0f;
  mover->destroyer = OBJECT_HANDLE_NONE;
  mover->mover_flags = 0;
  // The numeric flags word wins, and the named flags are read only without it. The gameplay bits
  // are ORed in afterwards, so a stored word cannot switch them off.
  if (!prop_block_get_value(pk_flags.hash, block, &mover->mover_flags, sizeof mover->mover_flags))
    prop_block_get_flags(world_name_table(NAMES_CHUNK_FLAGS), block, pk_chunk_flags, &mover->mover_flags);
  mover->mover_flags |= mapped_gameplay_flags(mover->mover_props);
  mover->mover_flags &= ~MOVER_CONTROL_DISABLED;
  uint8_t dynamic = 0;
  if (prop_block_get_value(pk_dynamic_object.hash, block, &dynamic, 1) && dynamic)
    mover->mover_flags |= MOVER_DYNAMIC_OBJECT;
  if (mover->mover_props && (mover->mover_props->chunk_flags & GAMEPLAY_KIOSK) && !(mover->mover_flags & MOVER_DEBRIS))
    audio_services_get().speaker_add(mover->handle);
  mover->reference_point = 0xffff;
  if (!read_level_state(mover, block)) return false;
  machine_mover_handlers_choose(mover);
  // The level state was allocated just above, so a refused chunk must give it back here.
  if (!read_chunk(mover, block)) {
    level_object_state_free(mover->level_state);
    mover->level_state = nullptr;
    return false;
  }
  prop_block_get_value(pk_uid.hash, block, &mover->object_key, sizeof mover->object_key);
  mover->shape_key = mover->handle;
  prop_block_get_value(pk_shape_uid.hash, block, &mover->shape_key, sizeof mover->shape_key);
  const object_mover* parent = mover_parent(mover);
  const uint32_t gameplay = mover->mover_props ? mover->mover_props->chunk_flags : 0;
  // A child takes its parent's team unless its own gameplay record lets it give control. Other
  // movers take the stored number, then the team name, and otherwise keep the team from the
  // gameplay record.
  if (parent && !(gameplay & GAMEPLAY_CHILD_GIVES_CONTROL)) {
    mover->team = parent->team;
  } else if (!prop_block_get_value(pk_team_internal.hash, block, &mover->team, sizeof mover->team)) {
    const int named = team_by_name(block);
    if (named != -2) mover->team = named;
  }
  // Debris stops here, without a control value or district checks.
  if (mover->mover_flags & MOVER_DEBRIS) return join_building_type_lists(mover);
  if (parent) {
    mover->control = 0.0f;
  } else {
    prop_block_get_value(pk_control.hash, block, &mover->control, sizeof mover->control);
    // The conversion must happen only once: in mode 2 a stored 2 becomes 12, and converting 12
    // again would give 10. The flag is saved with the others, so a reloaded mover keeps its
    // converted value.
    if (!(mover->mover_flags & MOVER_CONTROL_READ)) {
      mover->control = object_mover_control_value(object_mover_control_mode(mover), mover->control);
      mover->mover_flags |= MOVER_CONTROL_READ;
    }
  }
  object_mover_district_checks(mover);
  return join_building_type_lists(mover);
}

void object_mover::release_anchors() {
  mover_flags &= ~(MOVER_ANCHORS_COLLECTED | MOVER_WORLD_ANCHORS | MOVER_DYNAMIC_LINKS);
  content_stamp = 0xffffffffu;
}

chunk_record* object_mover_chunk(const object_mover* mover) {
  return mover->chunk == CHUNK_ID_NONE ? nullptr : chunk_from_id(mover->chunk);
}

// Streaming out forgets the chunk id but keeps the name, which is how a later stream-in finds the
// record again. Resetting nav_obstacle to -1 keeps a second stream-out from removing the same
// obstacle twice.
bool object_mover_stream_in_out(object_mover* mover, bool in) {
  if (!in) {
    mover->chunk = CHUNK_ID_NONE;
    if (mover->nav_obstacle != -1) destruction_ai_services_get().nav_obstacle_remove(mover->nav_obstacle);
    mover->nav_obstacle = -1;
    script_points_release(mover);
    return true;
  }
  chunk_record* record = object_mover_chunk(mover);
  if (!record && mover->chunk_name[0]) record = chunk_find_by_name(mover->chunk_name);
  if (!record) {
    msg_set("mover: chunk \"%s\" is not loaded", mover->chunk_name);
    return false;
  }
  mover->chunk = chunk_id_of(record);
  // These movers adopt the chunk's stamp, so the comparison below succeeds for them. For others a
  // differing stamp means the chunk's content has changed, and release_anchors drops the anchor
  // flags and the stamp.
  if (mover->mover_flags & (MOVER_DEBRIS | MOVER_COLLECT_ANCHORS)) mover->content_stamp = record->content_stamp;
  if (mover->content_stamp == record->content_stamp) {
    mover->mover_flags |= MOVER_ANCHORS_COLLECTED;
    if (!(mover->mover_flags & (MOVER_WORLD_ANCHORS | MOVER_DYNAMIC_LINKS)))
      mover->mover_flags |= MOVER_COLLECT_ANCHORS;
  } else {
    mover->release_anchors();
  }
  timestamp_set(mover->damage_delay, MOVER_DAMAGE_DELAY_MS);
  object_mark_dirty(mover, 8);
  return true;
}

bool object_mover_hit_by_melee(object_mover* mover, object_handle attacker, float damage, const vector3& point,
                               const vector3& direction, int piece) {
  // The delay starts at stream-in; until it has elapsed, a hit returns true without reaching
  // take_hit and so does no damage.
  if (!timestamp_elapsed(mover->damage_delay)) return true;
  return mover->take_hit(attacker, damage, &point, &direction, OBJECT_HANDLE_NONE, HIT_KIND_MELEE, piece);
}

// Keeps the text before the last dot, so "wall.zvkchunkx" gives "wall". A name too long for the
// buffer changes nothing. Clearing the id makes the next stream-in look the chunk up by its new
// name.
void object_mover_take_chunk(object* obj, const char* chunk_file_name) {
  auto* mover = dynamic_cast<object_mover*>(obj);
  if (!mover || !chunk_file_name) return;
  const char* dot = std::strrchr(chunk_file_name, '.');
  const size_t length = dot ? static_cast<size_t>(dot - chunk_file_name) : std::strlen(chunk_file_name);
  if (length >= MOVER_CHUNK_NAME_SIZE) return;
  std::memcpy(mover->chunk_name, chunk_file_name, length);
  mover->chunk_name[length] = '\0';
  mover->chunk = CHUNK_ID_NONE;
}

bool object_mover_read_facts(object* obj, mover_facts* out) {
  const auto* mover = dynamic_cast<const object_mover*>(obj);
  if (!mover) return false;
  out->shape_key = mover->shape_key;
  out->mover_flags = mover->mover_flags;
  out->building_type = mover->building_type;
  return true;
}

// The first call only records the start time; later calls work out alpha from the time elapsed.
// From fully faded out, that first call still returns false, since alpha is 0 until the next one.
bool object_mover_fade_in(object_mover* mover) {
  const int64_t now = timer_get_time(1000);
  if (mover->mover_flags & MOVER_FADING_OUT) {
    // Turn around: the fade in continues from the current level.
    mover->mover_flags = (mover->mover_flags & ~MOVER_FADING_OUT) | MOVER_FADING_IN;
    // Moves the start into the past to match the current level: at half of MOVER_ALPHA_FULL, half
    // of MOVER_FADE_MS counts as already spent, so alpha does not jump.
    mover->fade_time = now - static_cast<int64_t>(mover->alpha) * MOVER_FADE_MS / MOVER_ALPHA_FULL;
  } else if (mover->fade_time < 0) {
    mover->mover_flags = (mover->mover_flags & ~MOVER_FADED_OUT) | MOVER_FADING_IN;
    mover->fade_time = now;
  } else {
    const int64_t elapsed = now - mover->fade_time;
    if (elapsed >= MOVER_FADE_MS) {
      mover->alpha = MOVER_ALPHA_FULL;
      mover->mover_flags &= ~MOVER_FADING_IN;
      mover->fade_time = -1;
    } else {
      mover->alpha = static_cast<uint16_t>(MOVER_ALPHA_FULL * elapsed / MOVER_FADE_MS);
    }
    object_mark_dirty(mover, 2);
  }
  return mover->alpha > 0;
}

// Only the start time is kept, so the level follows from the duration passed to this call. In a
// running fade, a duration of 0 ends it before the division is reached.
bool object_mover_fade_out(object_mover* mover, int32_t duration_ms) {
  if (mover->mover_flags & MOVER_FADED_OUT) return false;
  const int64_t now = timer_get_time(1000);
  if (mover->mover_flags & MOVER_FADING_IN) {
    mover->mover_flags = (mover->mover_flags & ~MOVER_FADING_IN) | MOVER_FADING_OUT;
    // The share already missing counts as elapsed: with alpha at three quarters of full, the start
    // is set a quarter of duration_ms back.
    mover->fade_time = now - static_cast<int64_t>(MOVER_ALPHA_FULL - mover->alpha) * duration_ms / MOVER_ALPHA_FULL;
  } else if (!(mover->mover_flags & MOVER_FADING_OUT)) {
    mover->mover_flags |= MOVER_FADING_OUT;
    mover->fade_time = now;
  } else {
    const int64_t elapsed = now - mover->fade_time;
    if (elapsed >= duration_ms) {
      mover->alpha = 0;
      mover->mover_flags = (mover->mover_flags & ~MOVER_FADING_OUT) | MOVER_FADED_OUT;
      mover->fade_time = -1;
    } else {
      mover->alpha = static_cast<uint16_t>(MOVER_ALPHA_FULL - MOVER_ALPHA_FULL * elapsed / duration_ms);
    }
    object_mark_dirty(mover, 2);
  }
  return mover->alpha > 0;
}

// Returns whether the mover still has something to show. A pending removal overrides the d2 test:
// the mover stays until its timer elapses, then fades out, and is removed once alpha reaches 0.
// MOVER_REMOVED_BY_FADE is set first, so later calls do not remove it again.
bool object_mover_fade_update(object_mover* mover, float d2, float threshold) {
  if (mover->mover_flags & MOVER_REMOVED_BY_FADE) return false;
  if (mover->mover_flags & MOVER_REMOVAL_PENDING) {
    if (!timestamp_elapsed(mover->removal_timer)) return true;
    if (object_mover_fade_out(mover, MOVER_REMOVAL_FADE_MS)) return true;
    mover->mover_flags |= MOVER_REMOVED_BY_FADE;
    if (!multi_match_active()) {
      object_remove(mover);
    } else if (mover->replication & REPLICATION_REPLICATED) {
      // The host hands a replicated mover to a network-destroy request; copies wait for it.
      if (multi_is_host() && multi_host_migration_state() == 0 && !(mover->replication & 0x10))
        destruction_queue_add_network_destroy(mover->handle, mover->destroyer, false);
    } else {
      object_remove(mover);
    }
    return false;
  }
  if (d2 > threshold) return object_mover_fade_out(mover, MOVER_FADE_MS);
  // Without any of these flags the mover is at rest and fully shown, so starting a fade in would
  // only restart it from zero.
  if (mover->mover_flags & (MOVER_FADING_IN | MOVER_FADING_OUT | MOVER_FADED_OUT)) return object_mover_fade_in(mover);
  return true;
}
