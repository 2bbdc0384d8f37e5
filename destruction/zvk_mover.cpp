/*
 * Carries a building, or a part that broke off one, through its life in the world. Reading
 * properties fills plain fields and four byte slots; streaming in turns the slots into a
 * destroyable shape, then a render model, then a rigid body; streaming out packs the shape back
 * into the slots before it is released. A property write does the same packing first when the
 * building is streamed in. Failures while streaming in share one exit, which releases what was
 * built and asks for the object's deletion. Rendering, stress, glass and player questions go
 * through a replaceable hook table.
 */
#include "destruction/zvk_mover.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "destruction/ai_services.h"
#include "destruction/building_damage.h"
#include "destruction/building_runtime.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_manager.h"
#include "destruction/destruction_queue.h"
#include "destruction/effect_record_hooks.h"
#include "destruction/world_state_services.h"
#include "physics/physics_memory.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "world/gameplay_properties.h"
#include "world/level_object_state.h"
#include "world/materials.h"
#include "world/name_tables.h"
#include "world/object_stream.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// The reason the last building gave up streaming in. A run of buildings refused for one reason (a
// full pool, the physics memory) prints it once; a building that streams in ends the run.
thread_local char t_last_give_up[THREAD_MESSAGE_SIZE];

// The whole text is compared, so two refusals that differ in a building's name or position both
// print. The memory of the last text is per thread, like the message buffer it is compared with.
void print_give_up(const char* reason) {
  if (std::strcmp(reason, t_last_give_up) == 0) return;
  std::snprintf(t_last_give_up, sizeof t_last_give_up, "%s", reason);
  debug_printf("%s", reason);  // one line: debug_printf ends it
}

bool hit_nothing(zvk_mover*, object_handle, float, const vector3*, int, int) { return true; }
// Reports success because a false answer makes stream_in_out give the building up; with this
// default a building streams in without any renderer.
bool model_build_nothing(zvk_mover*, bool) { return true; }
void model_release_nothing(zvk_mover*) {}
void decal_nothing(zvk_mover*, const uint8_t*) {}
void links_nothing(zvk_mover*, const uint8_t*, int) {}
void links_write_nothing(zvk_mover*) {}
void mover_nothing(zvk_mover*) {}
bool never_in_ring(zvk_mover*) { return false; }
void attachment_nothing(zvk_mover*, int) {}
void glass_nothing(glass_record*) {}
glass_record* glass_none(zvk_mover*, int, const vector3&, const vector3&) { return nullptr; }
bool anchors_collected(zvk_mover*) { return true; }
// Without a local player there is no play time and nobody is dead.
int32_t no_player_time() { return -1; }
bool player_not_dead() { return false; }

// A damaged, living building of the occupying army remembers when the player left it.
bool keeps_play_time(zvk_mover* mover) {
  return !mover->is_dead() && !(mover->zvk_flags & ZVK_UNTOUCHED) && mover->team == 1;
}

// The game installs the effects' glass, the destruction passes and the parent-tag attachments
// over these defaults.
const zvk_mover_hooks DEFAULT_HOOKS = {.take_hit = hit_nothing,
                                       .render_model_build = model_build_nothing,
                                       .render_model_release = model_release_nothing,
                                       .decal_apply = decal_nothing,
                                       .dynamic_links_restore = links_nothing,
                                       .dynamic_links_write = links_write_nothing,
                                       .delete_object = object_remove,
                                       .stress_queue = mover_nothing,
                                       .stress_leave = mover_nothing,
                                       .stress_taken_out = never_in_ring,
                                       .stress_in_ring = never_in_ring,
                                       .dynamic_links_free = mover_nothing,
                                       .attachment_release = attachment_nothing,
                                       .parent_tags_attach = mover_nothing,
                                       .glass_release = glass_nothing,
                                       .glass_create = glass_none,
                                       .render_work_queue = mover_nothing,
                                       .render_model_update = mover_nothing,
                                       .collect_anchors = anchors_collected,
                                       .player_play_time = no_player_time,
                                       .player_dead = player_not_dead};
zvk_mover_hooks g_hooks = DEFAULT_HOOKS;

// Low byte first, the order in which shape_state_write pushes a piece index: the bytes 0x2C, 0x01
// give 0x012C, which is 300.
uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Type-6 properties into a state slot, when present and not empty.
void read_slot(zvk_mover* mover, const prop_block* block, const prop_key& key, int slot) {
  // An absent or empty property leaves the slot as it was. The caller tests the slot afterwards to
  // decide whether the mover has anchors or links.
  const uint8_t* bytes = nullptr;
  const uint16_t size = prop_block_get_buffer_view(key, block, &bytes);
  if (size) state_block_set_slot(&mover->state_block, slot, bytes, size);
}

// Chunk flags that the building keeps in zvk_flags: (chunk flag, zvk flag).
constexpr uint32_t CHUNK_TO_ZVK_FLAGS[][2] = {{0x10, 0x4},       {0x80, 0x200000},   {0x100, 0x8},
                                              {0x200, 0x8000},   {0x400, 0x10000},   {0x800, 0x20000},
                                              {0x1000, 0x40000}, {0x8000, 0x800000}, {0x80000, 0x1000000}};

// An axis adds a gap only where the point lies outside the box on that axis, so a point inside
// gives 0. For a box from 0 to 1 on each axis and the point (4, 5, 0.5) the gaps are 3, 4 and 0,
// and the distance is 5.
float box_distance(const vector3& p, const vector3& min, const vector3& max) {
  const float dx = p.x < min.x ? min.x - p.x : p.x > max.x ? p.x - max.x : 0.0f;
  const float dy = p.y < min.y ? min.y - p.y : p.y > max.y ? p.y - max.y : 0.0f;
  const float dz = p.z < min.z ? min.z - p.z : p.z > max.z ? p.z - max.z : 0.0f;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

HOOK_TABLE_DEFINE(zvk_mover_hooks, g_hooks, DEFAULT_HOOKS);

// Bits without a pair in the table are dropped: 0x110 gives 0x4 | 0x8 = 0xC, while 0x40 gives
// nothing here because serialize_prop_block turns it into a mover flag itself.
uint32_t zvk_flags_from_chunk_flags(uint32_t chunk_flags) {
  uint32_t out = 0;
  for (const auto& pair : CHUNK_TO_ZVK_FLAGS)
    if (chunk_flags & pair[0]) out |= pair[1];
  return out;
}

zvk_mover_hooks& zvk_mover_hooks_get() {
  // A null take_hit marks the whole table as unset and brings back every default, so code that
  // replaces hooks has to keep take_hit non-null for its other hooks to last.
  if (!g_hooks.take_hit) zvk_mover_hooks_reset();
  return g_hooks;
}

void zvk_mover_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

zvk_mover::zvk_mover() {
  type = OBJECT_TYPE_MOVER;
  subtype = OBJECT_SUBTYPE_ZVK_MOVER;
}

zvk_mover::~zvk_mover() {
  // The body and the shape go first, while the mover they name as their owner still has its
  // fields.
  release_shape();
  level_object_state_free(level_state);
  for (int slot = 0; slot < STATE_SLOT_COUNT; ++slot) state_block_clear_slot(&state_block, slot);
}

void zvk_mover::get_local_bbox(vector3* min, vector3* max) {
  // The shape's box is already in the building's own frame. Without a shape the world box is
  // merely shifted by the position, so it stays aligned to the world axes whatever the
  // orientation.
  if (shape) {
    *min = shape->box_min;
    *max = shape->box_max;
    return;
  }
  *min = world_box.min - position;
  *max = world_box.max - position;
}

// Reading puts each field at its starting value before its property is looked up, so a property
// missing from the block leaves a known state. Writing relies on the same starting values when it
// leaves properties out; a new field needs both halves.
bool zvk_mover::serialize_prop_block(prop_block* block, bool read) {
  if (read) {
    // The common mover properties come first, because the code below decides by mover_flags,
    // mover_props and position.
    if (!object_mover_serialize(this, block, true)) return false;
    damage_percent = 0.0f;
    current_mass = -1.0f;
    // Three sources, the later one winning: the built-in default, the mover's properties unless
    // they hold -1, and for a building the block's own value read further down.
    game_destroyed_pct = mover_props && mover_props->game_destroyed_pct != -1.0f ? mover_props->game_destroyed_pct
                                                                                 : ZVK_GAME_DESTROYED_DEFAULT;
    salvage_num_pieces = mover_props ? static_cast<uint32_t>(mover_props->salvage_num_pieces) : 0;
    destruct_uid = 0xffffffffu;
    objective_index = -1;
    stream_out_play_time = 0;
    active_index = -1;
    shape = nullptr;
    render_model = nullptr;
    shape_kind = 0;
    replication |= 0x2;
    reference_point = reference_point_nearest(position);
    prop_block_get_value(pk_mtype.hash, block, &mtype, sizeof mtype);
    if (mtype > 2 && spatial) object_refresh_spatial(this, false);
    // This is the value for a block without saved flags. A saved word replaces it entirely, so a
    // damaged building does not come back untouched; the chunk's flags are or-ed in after that and
    // hold in both cases.
    zvk_flags = (mover_flags & MOVER_DEBRIS) ? 0 : ZVK_UNTOUCHED;
    prop_block_get_value(pk_zvk_flags.hash, block, &zvk_flags, sizeof zvk_flags);
    prop_block_get_value(pk_damage_percent.hash, block, &damage_percent, sizeof damage_percent);
    if (mover_flags & MOVER_DEBRIS) {
      prop_block_get_value(pk_destruct_uid.hash, block, &destruct_uid, sizeof destruct_uid);
    } else {
      uint32_t chunk_flags = 0;
      prop_block_get_flags(world_name_table(NAMES_CHUNK_FLAGS), block, pk_chunk_flags, &chunk_flags);
      // Both sources are joined, so neither the block nor the shared properties can clear a chunk
      // flag that the other one sets.
      if (mover_props) chunk_flags |= mover_props->chunk_flags;
      zvk_flags |= zvk_flags_from_chunk_flags(chunk_flags);
      if (chunk_flags & 0x40) mover_flags |= MOVER_REGROW_ON_STREAM;
      prop_block_get_value(pk_salvage_num_pieces.hash, block, &salvage_num_pieces, sizeof salvage_num_pieces);
      prop_block_get_value(pk_game_destroyed_pct.hash, block, &game_destroyed_pct, sizeof game_destroyed_pct);
      prop_block_get_value(pk_stream_out_play_time.hash, block, &stream_out_play_time, sizeof stream_out_play_time);
      // Both flags are rebuilt from the slots read next, so a saved mover_flags word cannot claim
      // anchors or links that the block does not carry.
      mover_flags &= ~(MOVER_WORLD_ANCHORS | MOVER_DYNAMIC_LINKS);
      read_slot(this, block, pk_world_anchors, STATE_SLOT_ANCHORS);
      if (state_block && state_block->slot[STATE_SLOT_ANCHORS]) mover_flags |= MOVER_WORLD_ANCHORS;
      read_slot(this, block, pk_dynamic_links, STATE_SLOT_LINKS);
      if (state_block && state_block->slot[STATE_SLOT_LINKS]) mover_flags |= MOVER_DYNAMIC_LINKS;
    }
    // Broken-off parts keep a piece state and decals too; anchors and links are read for buildings
    // alone.
    read_slot(this, block, pk_shape_state, STATE_SLOT_SHAPE);
    read_slot(this, block, pk_decal_list, STATE_SLOT_DECALS);
    // Registration waits until the building's properties are in place. Debris keeps the
    // objective_index of -1 set above, and detach_all then has no record to remove for it.
    if (!(mover_flags & MOVER_DEBRIS))
      objective_index = destruction_world_state_services_get().structure_register(this, building_importance(this));
    return true;
  }
  // Kind 1 means streamed in, when the shape is newer than the slots. Otherwise the slots from the
  // last read or stream-out are written as they stand.
  if (shape_kind == 1) shape_state_write(this, shape);
  // A key's place in this list is the number of the slot it is written from, so the list has to
  // keep the order of the STATE_SLOT constants.
  static const prop_key* const slot_keys[STATE_SLOT_COUNT] = {&pk_world_anchors, &pk_dynamic_links, &pk_shape_state,
                                                              &pk_decal_list};
  for (int slot = 0; slot < STATE_SLOT_COUNT; ++slot) {
    uint16_t size = 0;
    const uint8_t* bytes = state_block_slot(state_block, slot, &size);
    if (!bytes) continue;
    prop_record* record = prop_block_add(block, *slot_keys[slot], size, PROP_TYPE_BUFFER);
    if (record) std::memcpy(prop_record_value(record), bytes, size);
  }
  // The bytes were copied into the block just above, so a building on its way out can drop its
  // anchors, links and shape state here. The decal slot is left alone.
  if (is_being_destroyed())
    for (int slot = STATE_SLOT_ANCHORS; slot <= STATE_SLOT_SHAPE; ++slot) state_block_clear_slot(&state_block, slot);
  if (!object_mover_serialize(this, block, false)) return false;
  // A building in a stress ring is queued again when it is read back.
  const uint32_t saved_flags = zvk_flags | (zvk_mover_hooks_get().stress_in_ring(this) ? ZVK_STRESS_QUEUED : 0u);
  // The queued mark goes into a copy: the live building is still in its ring, and setting the flag
  // on it would claim a pending queue request.
  prop_block_set_value(block, pk_zvk_flags.hash, &saved_flags, sizeof saved_flags);
  prop_block_set_value(block, pk_mtype.hash, &mtype, sizeof mtype);
  // Reading starts the damage at 0, so a practically undamaged building can leave the property
  // out.
  if (damage_percent > 0.001f)
    prop_block_set_value(block, pk_damage_percent.hash, &damage_percent, sizeof damage_percent);
  prop_block_set_value(block, pk_salvage_num_pieces.hash, &salvage_num_pieces, sizeof salvage_num_pieces);
  if (std::fabs(game_destroyed_pct - ZVK_GAME_DESTROYED_DEFAULT) > 0.01f)
    prop_block_set_value(block, pk_game_destroyed_pct.hash, &game_destroyed_pct, sizeof game_destroyed_pct);
  int32_t play_time = stream_out_play_time;
  // A time kept from an earlier stream-out wins; the hooks are asked only when there is none. A
  // dead player gives 1, the smallest value that gets written, and the -1 of a world without a
  // player fails the test below, so no property is added.
  if (play_time < 1 && keeps_play_time(this))
    play_time = zvk_mover_hooks_get().player_dead() ? 1 : zvk_mover_hooks_get().player_play_time();
  if (play_time >= 1) prop_block_set_value(block, pk_stream_out_play_time.hash, &play_time, sizeof play_time);
  return true;
}

int zvk_mover::get_save_kind() { return zvk_mover_in_own_zone(this); }

// A null format means that the failing call has already put its reason in the thread's message
// buffer. A given format takes a name and three coordinates. The delete hook comes last and the
// object may not outlive it, so callers return the false at once and touch no member afterwards.
bool zvk_mover::give_up(const char* format) {
  const chunk_record* record = object_mover_chunk(this);
  if (format) msg_set(format, record ? record->name : chunk_name, position.x, position.y, position.z);
  print_give_up(thread_message_buffer());
  release_shape();
  shape_kind = 0;
  zvk_mover_hooks_get().delete_object(this);
  return false;
}

// Can be called repeatedly, since each part is tested and then cleared; give_up, stream-out,
// release and the destructor all come through here. The body goes before the shape because it was
// made over the shape's kit collection, and the model hook still runs while the shape is there.
void zvk_mover::release_shape() {
  mover_queue_remove(this);  // a building without its shape waits for no fracture pass
  if (body != BODY_NONE) {
    physkit_rigid_body_release(body);
    object_set_body(this, BODY_NONE);
  }
  if (render_model) zvk_mover_hooks_get().render_model_release(this);
  render_model = nullptr;
  if (shape) {
    // The owner is cut first, so that a shape which lives on through another holder does not point
    // back at this mover.
    destroyable_shape_set_owner_mover(shape, nullptr);
    destroyable_shape_release(shape);
  }
  shape = nullptr;
}

// Mass, centre of mass and inertia are handed over from the shape rather than worked out by the
// kit. They are therefore a snapshot: once pieces leave the shape, zvk_mover_update_mass has to
// send them again.
bool zvk_mover::create_body() {
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN;
  info.shape = shape->kit;
  info.mass = shape->total_mass;
  info.friction = 1.0f;
  info.restitution = 0.0f;
  info.position = position;
  info.orientation = orientation;
  info.owner = this;
  if (mover_flags & MOVER_DEBRIS) {
    // A part that broke off enters the world awake: nothing would wake it in mid-air.
    info.flags = PHYSKIT_BODY_EXPLICIT_MASS | PHYSKIT_BODY_DEFERRED;
  } else {
    info.flags = PHYSKIT_BODY_EXPLICIT_MASS | PHYSKIT_BODY_NO_ACTIVATE;
    if (!first_constraint && !first_dependent) info.flags |= PHYSKIT_BODY_DEFERRED;
  }
  info.center_of_mass = shape->center_of_mass;
  info.inertia = destroyable_shape_box_inertia(shape);
  // The motion type alone holds a mover in place. A part that broke off a building carries the
  // building's flags, its world anchors among them, and must still fall.
  const bool fixed = mtype == 0;
  // The layer of its motion: building parts and pieces collide with the terrain and each other.
  info.filter_info = mover_collision_filter_for_motion_type(mtype, shape->flags);
  // A fixed mover gets quality 1 with motion 7, a moving one quality 3 with motion 1.
  // zvk_mover_set_motion switches between the same pairs, so a change here belongs there as well.
  info.quality_type = fixed ? 1 : 3;
  info.solver_deactivation = 2;
  info.motion_type = fixed ? 7 : 1;
  object_set_body(this, physkit_rigid_body_create(info));
  return body != BODY_NONE;
}

// Going out, everything that needs the shape runs before release_shape. Coming in, the order is
// chunk, shape, saved state, model, body, and then the registrations that tell others about the
// building; a failure at any step before those returns through give_up.
bool zvk_mover::stream_in_out(bool in) {
  if (!in) {
    // The head moves on before the record is unlinked, and a record that points at itself was the
    // last one and ends the loop. Its links are cleared before the hook sees it, so a later
    // glass_ring_remove on it does nothing.
    while (glass_ring) {
      glass_record* record = glass_ring;
      glass_ring = record->next == record ? nullptr : record->next;
      record->previous->next = record->next;
      record->next->previous = record->previous;
      record->next = record->previous = nullptr;
      zvk_mover_hooks_get().glass_release(record);
    }
    // The smoke plume of a destroyed building stops emitting; its last smoke drifts off.
    if (building_runtime* runtime = building_runtime_find(this); runtime && runtime->smoke_effect >= 0) {
      effect_record_hooks_get().stop(runtime->smoke_effect, 1);
      runtime->smoke_effect = -1;
    }
    if (keeps_play_time(this) && zvk_mover_hooks_get().player_play_time() >= 0)
      stream_out_play_time = zvk_mover_hooks_get().player_play_time();
    // Once the shape is released the slots are all that remembers the breakage, so they are filled
    // first.
    if (shape_kind == 1) shape_state_write(this, shape);
    // The hook stands first in the test so that it is called for a building being destroyed as
    // well. A true answer is remembered in the flag, and the next stream-in turns it back into a
    // stress request.
    if (zvk_mover_hooks_get().stress_taken_out(this) && !is_being_destroyed()) zvk_flags |= ZVK_STRESS_QUEUED;
    release_shape();
    shape_kind = 0;
    active_index = -1;
    destruction_ai_services_get().ai_register(this, false);
    restricted_area = -1;
    return object_mover_stream_in_out(this, false);
  }
  if (!object_mover_stream_in_out(this, true)) return give_up(nullptr);
  chunk_record* record = object_mover_chunk(this);
  if (!record) {
    msg_set("*** Base chunk failed to load ***");
    return give_up(nullptr);
  }
  shape_kind = 1;
  // Noted now because shape_state_read empties the slot; the model build further down still has to
  // know whether a saved state was there.
  const bool saved = state_block && state_block->slot[STATE_SLOT_SHAPE];
  // A mover that already holds a shape skips the creation and the decoding and goes straight to
  // the checks below.
  if (!shape) {
    destroyable_base* base = chunk_destroyable_by_key(object_key, record, this);
    if (!base) return give_up(nullptr);
    shape = destroyable_shape_create(base, shape_key);
    if (!shape) return give_up("*** Warning: Failed to create destroyable shape: %s <%.1f, %.1f, %.1f> ***\n");
    shape->flags |= SHAPE_BOX_STALE;
    if (!shape_state_read(this, shape, record->content_stamp)) {
      const char* why = thread_scratch_text();
      debug_printf("%s\n", why);
      return give_up("*** Warning: Failed to decompress destroyable shape: %s <%.1f, %.1f, %.1f> ***\n");
    }
    destroyable_shape_update(shape);
    // The kit's collection takes the attached pieces before a body is made over it.
    if (!destroyable_shape_sync_kit(shape, BODY_NONE)) return give_up(nullptr);
  }
  // A saved state with no piece left ends here, before a model or a body is made over an empty
  // shape.
  if (shape->piece_head == PIECE_NONE)
    return give_up("*** Warning: Destroyable shape is invalid: %s <%.1f, %.1f, %.1f> ***\n");
  if (!zvk_mover_hooks_get().render_model_build(this, !saved)) return give_up(nullptr);
  destroyable_shape_set_owner_mover(shape, this);
  // Kept so that the next stream-in asks for the shape under the key this one received.
  shape_key = shape->key;
  destroyable_shape_aabb(shape, position, orientation, 0.0f, &world_box.min, &world_box.max);
  // A chunk that regrows on stream-in arms the out-of-view settle (destruction/building_settle.h),
  // outside a multiplayer match and a game-state override.
  if ((mover_flags & MOVER_REGROW_ON_STREAM) && !multi_match_active() && !activity_services_get().override_active())
    zvk_flags |= ZVK_SETTLE_CHECK;
  // The body takes this mass as given, so a shape without mass is refused before create_body.
  if (shape->total_mass <= 0.0f) {
    msg_set("*** Warning: Invalid zvk_mover - base chunk has 0 mass: %s (%s) ***\n", record->name,
            chunk_instance_name(chunk, object_key) ? chunk_instance_name(chunk, object_key) : "");
    return give_up(nullptr);
  }
  if (!create_body()) {
    // A shortage of physics memory has said its warning once for every building it refuses.
    if (physics_memory_refusing_bodies())
      std::snprintf(t_last_give_up, sizeof t_last_give_up, "%s", thread_message_buffer());
    return give_up(nullptr);
  }
  // Movers that can move and have no world anchors block navigation themselves. The test for -1
  // keeps a mover that already has an obstacle from adding a second one.
  if (mtype != 0 && !(mover_flags & MOVER_WORLD_ANCHORS) && nav_obstacle == -1)
    nav_obstacle = destruction_ai_services_get().nav_obstacle_add(this);
  decal_list_apply(this);
  if (!(mover_flags & MOVER_DEBRIS)) zvk_mover_hooks_get().parent_tags_attach(this);
  // Raised past the last step that can fail, so no listener hears of a building that was given up.
  script_services_get().raise_event(SCRIPT_EVENT_MOVER_STREAMED_IN, handle, OBJECT_HANDLE_NONE);
  // The flag works once: it is cleared even when the building no longer qualifies, for example
  // because its mtype is not 0 any more.
  if (zvk_flags & ZVK_STRESS_QUEUED) {
    zvk_flags &= ~ZVK_STRESS_QUEUED;
    if (mtype == 0 && !is_being_destroyed() && shape) zvk_mover_hooks_get().stress_queue(this);
  }
  destruction_ai_services_get().ai_register(this, true);
  t_last_give_up[0] = 0;
  return true;
}

// Cuts the building's ties before the object itself is detached. The default tracker looks its
// record up by the mover's handle, so the record is removed ahead of the base class's detach.
void zvk_mover::detach_all() {
  zvk_mover_hooks_get().stress_leave(this);
  zvk_mover_hooks_get().dynamic_links_free(this);
  for (int slot = 0; slot < STATE_SLOT_COUNT; ++slot) state_block_clear_slot(&state_block, slot);
  // MINIMAL: the multiplayer networking subsystem: the match's replication registration; there is
  // none to release.
  if (objective_index >= 0) destruction_world_state_services_get().tracker_update(this, 0.0f, true);
  // Back to -1, so a second call does not ask for the record's removal again.
  objective_index = -1;
  object_mover_remove(this);
  object::detach_all();
}

void zvk_mover::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  // The base class moves the object first, because the box below is computed from the stored
  // position and orientation.
  object::set_transform(new_position, new_orientation, move_body);
  mover_flags |= MOVER_TRANSFORM_SET;
  // Without a shape the world box is left as it is and ZVK_TRANSFORM_SET is not raised; stream-in
  // computes the box from the current transform.
  if (!shape) return;
  destroyable_shape_aabb(shape, position, orientation, 0.0f, &world_box.min, &world_box.max);
  zvk_flags |= ZVK_TRANSFORM_SET;
}

// Runs without a model too: the update frees the records a building without one still holds.
void zvk_mover::update_render() { zvk_mover_hooks_get().render_model_update(this); }

bool zvk_mover::get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) {
  // The tags belong to the chunk record, yet a mover without a shape counts as having none. On
  // failure the outputs still get a zero offset and a default matrix, and either pointer may be
  // null.
  const chunk_record* record = shape ? object_mover_chunk(this) : nullptr;
  if (!record || tag < 0 || static_cast<uint32_t>(tag) >= record->tag_count) {
    if (offset) *offset = {};
    if (out_orientation) *out_orientation = matrix33();
    return false;
  }
  if (offset) *offset = record->tags[tag].transform.position;
  if (out_orientation) *out_orientation = record->tags[tag].transform.orientation;
  return true;
}

void zvk_mover::release_attachment(int index) { zvk_mover_hooks_get().attachment_release(this, index); }

// True only for a real piece that the shape no longer owns. A bad index or a missing shape gives
// false, so false alone does not prove that the piece is still there.
bool zvk_mover::piece_gone(int piece) {
  return shape && piece >= 0 && static_cast<uint32_t>(piece) < shape->base->piece_count &&
         !destroyable_shape_owns(shape, static_cast<uint32_t>(piece));
}

bool zvk_mover::collect_anchors() { return zvk_mover_hooks_get().collect_anchors(this); }

void zvk_mover::release_anchors() {
  object_mover::release_anchors();
  // The saved copies go too, or shape_state_read would mark the same pieces as anchored again at
  // the next stream-in.
  state_block_clear_slot(&state_block, STATE_SLOT_ANCHORS);
  state_block_clear_slot(&state_block, STATE_SLOT_LINKS);
}

int zvk_mover::find_piece(const vector3& point, int /*hint*/) {
  if (!shape) return -1;
  // Piece boxes are in the building's frame, so the point is moved and turned into that frame once
  // instead of turning every box.
  const vector3 local = vector3_unrotated(point - position, orientation);
  const vector3 reach{ZVK_FIND_PIECE_RADIUS, ZVK_FIND_PIECE_RADIUS, ZVK_FIND_PIECE_RADIUS};
  kit_array<uint32_t> candidates;
  if (!destroyable_shape_keys_in_aabb(shape, local - reach, local + reach, &candidates)) return -1;
  int best = -1;
  float best_distance = ZVK_FIND_PIECE_RADIUS;
  for (int i = 0; i < candidates.count(); ++i) {
    vector3 min, max;
    destroyable_piece_box(shape, candidates[i], &min, &max);
    const float d = box_distance(local, min, max);
    // The query box is a cube whose corners lie about 1.73 radii from the point, so candidates
    // beyond the radius are dropped here. A first piece at exactly the radius is accepted; after
    // that a tie keeps the earlier one.
    if (d > best_distance || (best >= 0 && d >= best_distance)) continue;
    best = static_cast<int>(candidates[i]);
    best_distance = d;
    // The point is inside this box, and no other piece can be nearer than 0.
    if (d == 0.0f) break;
  }
  return best;
}

uint8_t zvk_mover::get_hit_material(uint32_t shape_key, int hint, body_handle hit_body) {
  // The hint is taken as a piece index. A valid one also proves that there is a shape, which makes
  // the read below possible; anything else falls back to the base class.
  if (!is_valid_piece(hint)) return object::get_hit_material(shape_key, hint, hit_body);
  return shape->base->pieces[hint].material_id;
}

uint8_t zvk_mover::get_hit_material_2(uint32_t shape_key, int hint, body_handle hit_body) {
  if (!is_valid_piece(hint)) return object::get_hit_material_2(shape_key, hint, hit_body);
  return material_effect_index(shape->base->pieces[hint].material_id);
}

void zvk_mover::request_model_rebuild() {
  // Both requests share one work queue, and the flag tells them apart, so it is set before the
  // mover is queued.
  mover_flags |= MOVER_MODEL_FROM_DONOR;
  zvk_mover_hooks_get().render_work_queue(this);
}

void zvk_mover::request_piece_update() {
  mover_flags |= MOVER_PIECE_UPDATE;
  zvk_mover_hooks_get().render_work_queue(this);
}

// Tests the index against the base's full piece count, not whether the shape still owns the piece;
// piece_gone answers that.
bool zvk_mover::is_valid_piece(int index) {
  return shape && index >= 0 && static_cast<uint32_t>(index) < shape->base->piece_count;
}

float zvk_mover::get_mass() {
  if (shape) return shape->total_mass;
  return object::get_mass();
}

bool zvk_mover::take_hit(object_handle attacker, float damage, const vector3* point, const vector3* /*direction*/,
                         object_handle /*source*/, int kind, int extra) {
  return zvk_mover_hooks_get().take_hit(this, attacker, damage, point, kind, extra);
}

void zvk_mover::release() {
  release_shape();
  level_object_state_free(level_state);
  // The destructor frees level_state as well, so it is cleared here to keep the same pointer from
  // being freed twice.
  level_state = nullptr;
  for (int slot = 0; slot < STATE_SLOT_COUNT; ++slot) state_block_clear_slot(&state_block, slot);
  // Last, because the function may take back the object's memory.
  if (release_fn_) release_fn_(this);
}

void shape_state_write(zvk_mover* mover, const zvk_destroyable_shape* shape) {
  // A building being destroyed keeps its slots unchanged instead of having its remains encoded.
  if (!shape || !shape->state || mover->is_being_destroyed()) return;
  const uint32_t total = shape->base->piece_count;
  std::vector<uint8_t> present(total, 0);
  std::vector<uint8_t> anchors;
  destroyable_shape_for_each_piece(shape, [&](uint16_t piece) {
    present[piece] = 1;
    if (shape->state->pieces[piece].flags & PIECE_ANCHORED) {
      // Two bytes per anchored piece, low byte first: piece 300 is stored as 0x2C, 0x01. read_u16
      // puts them together again.
      anchors.push_back(static_cast<uint8_t>(piece));
      anchors.push_back(static_cast<uint8_t>(piece >> 8));
    }
  });
  // While the building holds its shape, the shape is the truth: a state encoded earlier (by a
  // property write while streamed in) would hide later breakage.
  state_block_clear_slot(&mover->state_block, STATE_SLOT_SHAPE);
  state_block_clear_slot(&mover->state_block, STATE_SLOT_ANCHORS);
  {
    std::vector<uint8_t> encoded(SHAPE_STATE_MAX_BYTES);
    const size_t size = shape_state_encode(
        present.data(), total, mover->content_stamp == 0xffffffffu ? 0 : mover->content_stamp, encoded.data());
    // When nothing was encoded the slot stays empty, and shape_state_read takes an empty slot as
    // every piece present.
    if (size) state_block_set_slot(&mover->state_block, STATE_SLOT_SHAPE, encoded.data(), static_cast<uint16_t>(size));
  }
  if (!anchors.empty()) {
    state_block_set_slot(&mover->state_block, STATE_SLOT_ANCHORS, anchors.data(),
                         static_cast<uint16_t>(anchors.size()));
    mover->mover_flags |= MOVER_WORLD_ANCHORS;
  }
  zvk_mover_hooks_get().dynamic_links_write(mover);
}

// All four slots are checked before the shape is touched, so a false return leaves it without half
// of a saved state. A new kind of saved state should have its check up here with the others.
bool shape_state_read(zvk_mover* mover, zvk_destroyable_shape* shape, uint32_t content_stamp) {
  const uint32_t total = shape->base->piece_count;
  // Starts with every piece present: a building without a saved state streams in whole, and a
  // decoded state overwrites this.
  std::vector<uint8_t> present(total, 1);
  uint16_t size = 0;
  const uint8_t* bytes = state_block_slot(mover->state_block, STATE_SLOT_SHAPE, &size);
  if (bytes && !shape_state_decode(bytes, size, total, content_stamp, present.data())) {
    state_block_clear_slot(&mover->state_block, STATE_SLOT_SHAPE);
    return false;
  }
  uint16_t anchor_size = 0;
  const uint8_t* anchors = state_block_slot(mover->state_block, STATE_SLOT_ANCHORS, &anchor_size);
  // The anchor bytes are used further down as indexes into the shape's pieces, so they are checked
  // against the piece count first.
  if (anchors && !world_anchors_check(anchors, anchor_size, total)) return false;
  uint16_t link_size = 0;
  const uint8_t* links = state_block_slot(mover->state_block, STATE_SLOT_LINKS, &link_size);
  if (links && !dynamic_links_check(link_size)) return false;
  uint16_t decal_size = 0;
  const uint8_t* decals = state_block_slot(mover->state_block, STATE_SLOT_DECALS, &decal_size);
  if (decals && !decal_list_check(decals, decal_size)) return false;
  // The state may have been written against the chunk it now streams with: stamp it.
  mover->content_stamp = content_stamp;
  for (uint32_t piece = 0; piece < total; ++piece)
    if (present[piece]) destroyable_shape_set_piece(shape, piece, true);
  // A saved state names the pieces only: the links follow them (whole inside, broken across).
  if (bytes) destroyable_shape_restore_links(shape);
  // The pointer taken above looks into the slot, so the slot is cleared only after its last use.
  // From here on the shape carries the state; anchors and links follow the same order.
  state_block_clear_slot(&mover->state_block, STATE_SLOT_SHAPE);
  mover->mover_flags &= ~MOVER_MODEL_FROM_DONOR;
  if (anchors) {
    for (uint16_t n = 0; n < anchor_size / 2; ++n)
      shape->state->pieces[read_u16(anchors + 2 * n)].flags |= PIECE_ANCHORED;
    state_block_clear_slot(&mover->state_block, STATE_SLOT_ANCHORS);
  }
  if (links) {
    zvk_mover_hooks_get().dynamic_links_restore(mover, links, static_cast<int>(link_size / DYNAMIC_LINK_RECORD_BYTES));
    state_block_clear_slot(&mover->state_block, STATE_SLOT_LINKS);
  }
  return true;
}

void decal_list_apply(zvk_mover* mover) {
  uint16_t size = 0;
  const uint8_t* bytes = state_block_slot(mover->state_block, STATE_SLOT_DECALS, &size);
  // The check runs before the count below, whose unsigned subtraction would wrap for a list
  // shorter than its 4 leading bytes. The slot is not cleared afterwards, unlike the other three,
  // so the decals are still there for the next property write.
  if (!bytes || !decal_list_check(bytes, size)) return;
  const uint32_t count = (size - 4u) / DECAL_RECORD_BYTES;
  for (uint32_t i = 0; i < count; ++i) zvk_mover_hooks_get().decal_apply(mover, bytes + 4 + i * DECAL_RECORD_BYTES);
}

void zvk_mover_set_motion(zvk_mover* mover, int32_t motion, bool force) {
  if (motion == mover->mtype && !force) return;
  // Without a body the new motion is just remembered, and create_body applies it at the next
  // stream-in. With force the body is set again even when mtype already matches, for instance
  // after the shape's flags have changed the filter.
  if (mover->body != BODY_NONE) {
    const uint32_t shape_flags = mover->shape ? mover->shape->flags : 0;
    mover_body_set_filter(mover->body, mover_collision_filter_for_motion_type(motion, shape_flags), false);
    physkit_body_set_motion_type(mover->body, motion != 0 ? 1 : 7);
    kit_body_set_quality_type(mover->body, motion != 0 ? 3 : 1);
  }
  mover->mtype = motion;
}

void zvk_mover_update_mass(zvk_mover* mover) {
  if (mover->body == BODY_NONE || !mover->shape) return;
  physkit_body_set_mass_properties(mover->body, mover->shape->center_of_mass, mover->shape->total_mass,
                                   destroyable_shape_box_inertia(mover->shape));
}

// Answers the save kind 0, 1 or 2, and the order of the tests matters. For a building in its own
// zone without the minimap flag: untouched with mtype 0 gives 1, mtype 1 with damage 1.0 gives 0,
// and mtype 1 with damage 0.5 gives 2.
int zvk_mover_in_own_zone(zvk_mover* mover) {
  if (!mover->has_flag_b(OBJECT_B_WORLD_LEVEL)) {
    const world& w = world_main();
    const world_zone* at = zone_from_position(&w, mover->position);
    // A position outside every zone counts like one in a foreign zone. World-level objects skip
    // this test.
    if (!at || at != zone_from_handle(mover->handle, &w)) return 0;
  }
  if (mover->mover_flags & MOVER_DAMAGE_ON_MINIMAP) return 2;
  if ((mover->zvk_flags & ZVK_UNTOUCHED) && mover->mtype == 0) return 1;
  if (mover->mtype != 0 && mover->damage_percent > 0.999f) return 0;
  return 2;
}

bool piece_shatters(const zvk_mover* mover, int piece) {
  return mover->shape && piece >= 0 && static_cast<uint32_t>(piece) < mover->shape->base->piece_count &&
         (mover->shape->base->pieces[piece].flags & PIECE_SHATTERS) != 0;
}

// Looks for the group called name plus "_parent" by its checksum. With 8 pieces of which 6 are
// present the fraction is 2 / 8 = 0.25. On false the output is not written, so the caller must not
// read it.
bool parent_group_lost_fraction(const zvk_mover* mover, const char* name, float* fraction) {
  if (!mover->shape || !name || !fraction) return false;
  char group_name[128];
  std::snprintf(group_name, sizeof group_name, "%s_parent", name);
  const uint32_t crc = name_crc(group_name, 0);
  const destroyable_base* base = mover->shape->base;
  for (uint32_t g = 0; g < base->group_count; ++g) {
    if (base->groups[g].name_crc != crc) continue;
    // The shape's group states run parallel to the base's groups, so one index serves both.
    const destroyable_group_state& state = mover->shape->state->groups[g];
    if (!(state.flags & 0x01) || state.piece_count == 0) return false;
    *fraction = static_cast<float>(state.piece_count - state.present) / static_cast<float>(state.piece_count);
    return true;
  }
  return false;
}

float full_name_group_lost_fraction(zvk_mover* mover, const char* group) {
  constexpr char SUFFIX[] = "_parent";
  constexpr size_t SUFFIX_LENGTH = sizeof SUFFIX - 1;
  char name[128];
  const size_t length = group ? std::strlen(group) : 0;
  // The suffix is cut off because parent_group_lost_fraction adds it again: "roof_parent" has 11
  // characters, less 7 leaves "roof". A bare "_parent", a null name and an unknown group all give
  // 0, the same as a group that has lost nothing.
  if (length <= SUFFIX_LENGTH || length - SUFFIX_LENGTH >= sizeof name ||
      std::strcmp(group + length - SUFFIX_LENGTH, SUFFIX) != 0)
    return 0.0f;
  std::memcpy(name, group, length - SUFFIX_LENGTH);
  name[length - SUFFIX_LENGTH] = 0;
  float lost = 0.0f;
  return parent_group_lost_fraction(mover, name, &lost) ? lost : 0.0f;
}

bool tag_parent_group_lost_fraction(const zvk_mover* mover, int tag, float* fraction) {
  const chunk_record* record = object_mover_chunk(mover);
  if (!record || tag < 0 || static_cast<uint32_t>(tag) >= record->tag_count) return false;
  // A tag without a parent name is turned down by the null test in the called function.
  return parent_group_lost_fraction(mover, record->tags[tag].parent, fraction);
}

// The ring is circular and doubly linked, and a new record goes in just before the head, which
// makes it the last. Adding C to A, B links B to C and C to A. The record must not be in a ring
// already, since its old neighbours would keep pointing at it.
void glass_ring_add(zvk_mover* mover, glass_record* record) {
  if (!record) return;
  record->mover = mover->handle;
  if (!mover->glass_ring) {
    record->next = record->previous = record;
    mover->glass_ring = record;
    return;
  }
  glass_record* head = mover->glass_ring;
  record->next = head;
  record->previous = head->previous;
  // The old tail is reached through the head's previous link, so it has to be joined before the
  // next line overwrites that link.
  head->previous->next = record;
  head->previous = record;
}

void glass_ring_remove(zvk_mover* mover, glass_record* record) {
  // A null next marks a record that is in no ring, so removing it twice does nothing.
  if (!record || !record->next) return;
  if (record->next == record) {
    if (mover->glass_ring == record) mover->glass_ring = nullptr;
  } else {
    record->previous->next = record->next;
    record->next->previous = record->previous;
    // When the head itself leaves, the ring needs a new entry point, or the mover would hold an
    // unlinked record.
    if (mover->glass_ring == record) mover->glass_ring = record->next;
  }
  record->next = record->previous = nullptr;
}

int glass_ring_count(const zvk_mover* mover) {
  if (!mover->glass_ring) return 0;
  // Starts at 1 for the head, since the walk begins behind it and stops on coming back to it.
  int n = 1;
  for (const glass_record* r = mover->glass_ring->next; r != mover->glass_ring; r = r->next) ++n;
  return n;
}

float zvk_mover_damaged_fraction(object* obj) {
  // The class name is compared before the cast, so null and objects of another class count as
  // undamaged. The result is held to 0..1 whatever damage_percent contains.
  if (!obj || std::strcmp(obj->get_class_name(), "zvk_mover") != 0) return 0.0f;
  const float d = static_cast<zvk_mover*>(obj)->damage_percent;
  return d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
}
