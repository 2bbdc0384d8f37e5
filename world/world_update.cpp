/*
 * Streams the world around a moving position: it picks the zones and terrain cells in range, loads
 * zones through their containers and unloads the ones left behind. A zone goes from not loaded to
 * container requested to objects created, and zone_release takes it back to the start. Unloading a
 * zone with objects is spread over several updates by a small state machine in the world, which
 * saving shares. Streaming pauses while that machine is busy, so the zones it works on are not
 * changed under it.
 */
#include "world/world_update.h"

#include <cstdio>

#include "app/game_state.h"
#include "app/level_flow.h"
#include "app/match_state.h"
#include "app/stream2.h"
#include "app/system_event.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/say_once.h"
#include "world/camera_position.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"
#include "world/player_services.h"
#include "world/spatial_index.h"
#include "world/video_world_stop.h"
#include "world/world_hooks.h"
#include "world/zone_files.h"
#include "world/zone_objects.h"
#include "world/zone_state.h"

namespace {

// Height of the coarse box around the stream position.
constexpr float COARSE_HEIGHT = 512.0f;
// Makes the box of world_subzones_update slightly smaller than the attach box of
// world_zones_activate, so the two do not meet at exactly the same edge.
constexpr float FINE_MARGIN = 0.01f;

// The zone being unloaded.
int g_unload_cursor = 0;

// In these modes distance is ignored: zones are not deactivated and those with a container are
// brought in wherever the stream position is.
bool match_or_party() { return multi_match_active() || multi_party_mode_active(); }

float radius(int layer) { return world_hooks_get().streamer_radius(layer); }

void flush(world* w) {
  // Objects waiting for deletion go first, so the physics flush comes after whatever their removal
  // changed.
  world_run_pending(w, PENDING_DELETE);
  world_hooks_get().physics_flush();
}

bool level_load_queued() {
  int kind = -1;
  // Both tests are needed: another kind of request for the same state does not hold up streaming.
  return game_state_last_request(&kind) == GAME_STATE_LEVEL_LOAD && kind == GAME_STATE_REQUEST_SWITCH;
}

vector3 stream_position() {
  // Falls through to the camera when following is off or when the player's handle no longer gives
  // an object.
  if (stream_follow_player())
    if (object* player = object_from_handle(local_player_handle())) return player->position;
  return camera_world_position();
}

bbox coarse_box(const world* w) {
  const float r = radius(1);
  const vector3& p = w->stream_position;
  // The height is fixed around zero and ignores the position's y. With a radius of 300 and a
  // position of (100, 40, -50), the box runs from (-200, -512, -350) to (400, 512, 250).
  return {{p.x - r, -COARSE_HEIGHT, p.z - r}, {p.x + r, COARSE_HEIGHT, p.z + r}};
}

bool zone_in_box(const world_zone* zone, const bbox& box) {
  return bbox_overlap({zone->bounds_min, zone->bounds_max}, box);
}

// The visible fine cells in a box, with the cell under the stream position; their number.
int visible_cells(const world* w, const bbox& box, int* out) {
  const world_hooks& hooks = world_hooks_get();
  // One slot more than the query may fill, kept for the current cell. The caller's out array needs
  // the same size.
  int found[WORLD_FINE_CELLS_MAX + 1];
  int count = hooks.fine_cells_in_box(box.min, box.max, found, WORLD_FINE_CELLS_MAX);
  if (count < 0) count = 0;
  if (count > WORLD_FINE_CELLS_MAX) count = WORLD_FINE_CELLS_MAX;
  const int current = hooks.fine_cell_at(w->stream_position);
  // A negative cell means the position is in no cell, so there is nothing to add. Otherwise the
  // current cell joins the list if the query missed it: found cells 3 and 7 with current cell 5
  // become 3, 7, 5.
  bool listed = current < 0;
  for (int i = 0; i < count && !listed; ++i) listed = found[i] == current;
  if (!listed) found[count++] = current;
  int visible = 0;
  // Without a current cell there is nothing to test visibility from, so the cells found are all
  // kept.
  for (int i = 0; i < count; ++i)
    if (current < 0 || hooks.fine_cell_visible(current, found[i])) out[visible++] = found[i];
  return visible;
}

object* zone_object_of(world* w, const world_zone* zone) {
  const world_object_list& list = w->type_lists[OBJECT_TYPE_ZONE];
  // The cell is the second-lowest byte of the zone id: 0x1234 gives 0x12, which is compared with
  // the cell byte in the object's handle.
  const uint8_t cell = static_cast<uint8_t>(zone->zone_id >> 8);
  for (int i = 0; i < list.count; ++i) {
    object* obj = w->objects[list.items[i]];
    // An object already being destroyed is skipped, since it may belong to an earlier load of the
    // same zone.
    if (handle_cell_byte(obj->handle) == cell && !obj->is_being_destroyed()) return obj;
  }
  return nullptr;
}

// Abandons the unload sequence after a failed step.
bool unload_failed(world* w) {
  // Drops the work in progress, closes the save file and empties the queue. Zone states are not
  // touched here, so a zone that still has its objects can be queued again by a later update. The
  // result is false so that callers can return it directly.
  zone_state_abandon();
  if (w->save_file) cf_close(w->save_file);
  w->save_file = nullptr;
  level_flags() &= ~(LEVEL_FLAG_SAVE_REQUESTED | LEVEL_FLAG_SAVE_IN_PROGRESS);
  w->unload_count = 0;
  w->unload_state = WORLD_UNLOAD_IDLE;
  return false;
}

bool saving() { return (level_flags() & LEVEL_FLAG_SAVE_IN_PROGRESS) != 0; }

// Collect and compress of a save keep the zone's objects whatever the caller set.
template <typename Step>
bool keeping_objects_if_saving(world* w, Step step) {
  const uint8_t keep = w->keep_objects;
  if (saving()) w->keep_objects = 1;
  const bool ok = step();
  // Put back whether or not the step worked, so the override lasts for this one step.
  w->keep_objects = keep;
  return ok;
}

bool unload_collect(world* w) {
  // The cursor is kept outside the world, so it is checked against the queue before it is used as
  // an index.
  if (g_unload_cursor < 0 || g_unload_cursor >= w->unload_count) {
    msg_set("zone unload: the cursor %d is outside the %d queued zones", g_unload_cursor, w->unload_count);
    return unload_failed(w);
  }
  world_zone* zone = w->unload_list[g_unload_cursor];
  // Collect and compress run in separate calls; the state set below makes the next
  // world_unload_step continue with the same zone.
  if (!keeping_objects_if_saving(w, [&] { return zone_state_collect(w, zone); })) return unload_failed(w);
  w->unload_state = WORLD_UNLOAD_COMPRESS;
  return true;
}

bool unload_compress(world* w) {
  world_zone* zone = w->unload_list[g_unload_cursor];
  if (!keeping_objects_if_saving(w, [&] { return zone_state_compress(zone, w); })) return unload_failed(w);
  const bool keep = saving();
  // A save just records the zone, which stays loaded; a plain unload lets it go now that its state
  // has been compressed.
  if (!keep) zone_release(w, zone);
  ++g_unload_cursor;
  // Two queued zones take five calls without a save: one to start, then collect and compress for
  // the first zone and again for the second.
  if (g_unload_cursor < w->unload_count) {
    w->unload_state = WORLD_UNLOAD_COLLECT;
  } else if (keep) {
    w->unload_state = WORLD_UNLOAD_SAVE_FINISH;
  } else {
    w->unload_count = 0;
    w->unload_state = WORLD_UNLOAD_IDLE;
  }
  return true;
}

// The streamer said why the container failed; the zone says once what it means for the zone.
void say_container_failed(const world_zone* zone) {
  char cause[160];
  // The cause includes the zone's name, so one zone's warning does not silence another's.
  snprintf(cause, sizeof cause, "zone container failed: %s", zone->name);
  say_once(cause, "*** Warning: zone \"%s\": its container did not load; the zone stays empty ***\n", zone->name);
}

}  // namespace

bool world_update(world* w, bool full) {
  // Objects marked for deletion since the last update go before streaming looks at the world. This
  // happens even when the update stops at the next line.
  flush(w);
  if (video_world_stop) return false;
  // A new streaming pass would change zones that an unload is still working on, or load some that
  // a queued level load is about to replace.
  if (w->unload_state == WORLD_UNLOAD_IDLE && !level_load_queued() && !w->keep_objects) {
    w->stream_position = stream_position();
    world_zones_deactivate(w);
    // Tested again because the deactivation above may have queued a zone. In that case nothing new
    // is streamed in during this update.
    if (w->unload_state == WORLD_UNLOAD_IDLE) {
      world_subzones_update(w);
      world_zones_activate(w);
      if (full) spatial_index_flush_all();
      world_stream_objects(w, full);
      hierarchy_reset_pass(w);
      // The flush has to sit between the two hierarchy passes, so that pending deletions are done
      // before the restore; the second flush takes what the restore leaves.
      flush(w);
      hierarchy_restore_pass(w);
      flush(w);
    }
  }
  // Runs outside the streaming block, so an unload advances by one step per update while streaming
  // is paused.
  if (!world_unload_step(w)) system_event_post(SYSTEM_EVENT_WORLD_UNLOAD_FAILED);
  flush(w);
  return world_hooks_get().stream_busy();
}

void world_update_pass(float) { world_update(&world_main(), false); }

void world_spatial_flush_pass(float) { spatial_index_flush_all(); }

void world_zones_deactivate(world* w) {
  if (match_or_party()) return;
  const bbox box = coarse_box(w);
  for (int i = 0; i < w->loaded_zone_count; ++i) {
    world_zone* zone = w->loaded_zones[i];
    if (zone_in_box(zone, box)) continue;
    // A zone still waiting for its container has no objects to collect and is released at once.
    // One with objects goes through the queue so that their state is kept first.
    if (zone->state == ZONE_STATE_CONTAINER_REQUESTED)
      zone_release(w, zone);
    else if (zone->state == ZONE_STATE_OBJECTS_CREATED)
      zone_queue_unload(w, zone);
  }
}

void world_zones_activate(world* w) {
  const world_hooks& hooks = world_hooks_get();
  const bbox box = coarse_box(w);
  const bool every_zone = match_or_party();
  for (int i = 0; i < w->loaded_zone_count; ++i) {
    world_zone* zone = w->loaded_zones[i];
    if (!every_zone && !zone_in_box(zone, box)) continue;
    // One step per update: a zone whose request is accepted here has its objects created in a
    // later update at the earliest.
    if (zone->state == ZONE_STATE_NOT_LOADED && zone->container) {
      // A refused request leaves the zone not loaded, so it is asked for again next time. A
      // warning is given just for a failed container, as others may still be on their way.
      if (!hooks.container_request(zone->container)) {
        if (hooks.container_state(zone->container) == STREAM2_FAILED) say_container_failed(zone);
        continue;
      }
      zone->zone_object = nullptr;
      zone->state = ZONE_STATE_CONTAINER_REQUESTED;
    } else if (zone->state == ZONE_STATE_CONTAINER_REQUESTED) {
      zone_load_objects_if_ready(zone, w);
    }
  }
  const float r = radius(0);
  const vector3& p = w->stream_position;
  // Unlike the coarse box, this one follows the position's height as well.
  const bbox fine{{p.x - r, p.y - r, p.z - r}, {p.x + r, p.y + r, p.z + r}};
  int cells[WORLD_FINE_CELLS_MAX + 1];
  const int count = visible_cells(w, fine, cells);
  hooks.terrain_subzones_attach(w, cells, count);
}

void world_subzones_update(world* w) {
  const world_hooks& hooks = world_hooks_get();
  const float r = radius(0) - FINE_MARGIN;
  const vector3& p = w->stream_position;
  bbox box{{p.x - r, p.y - r, p.z - r}, {p.x + r, p.y + r, p.z + r}};
  if (match_or_party()) {
    // Starts empty and grows over the zones that have a container, so the activation box covers
    // them together instead of a radius around the position.
    bbox_set_empty(box);
    for (int i = 0; i < w->loaded_zone_count; ++i) {
      const world_zone* zone = w->loaded_zones[i];
      if (zone->container) bbox_min_max_add_bbox(box.min, box.max, {zone->bounds_min, zone->bounds_max});
    }
  }
  // Set before world_stream_objects runs in the same update, so the spatial index already has the
  // new box by then.
  spatial_index_set_activation_box(box.min, box.max);
  int cells[WORLD_FINE_CELLS_MAX + 1];
  const int count = visible_cells(w, box, cells);
  hooks.terrain_subzones_detach(w, cells, count);
  hooks.zone_streamer_update(w, w->stream_position);
}

// True just for the call that creates the objects. A zone that already has them, a container still
// loading and a failure all give false.
bool zone_load_objects_if_ready(world_zone* zone, world* w) {
  const world_hooks& hooks = world_hooks_get();
  if (zone->state == ZONE_STATE_OBJECTS_CREATED) return false;
  const int state = hooks.container_state(zone->container);
  // The zone is asked for again every frame while in range: its warnings are said once per cause.
  char cause[160];
  if (state == STREAM2_FAILED) {
    say_container_failed(zone);
    return false;
  }
  if (state != STREAM2_LOADED) return false;
  const zone_file* file = zone_file_for_zone(zone);
  if (!file || !zone_load_objects(w, zone, file, false)) {
    // The reason is read from the thread's scratch text, so no call that writes there may come
    // between the failed load and this line.
    const char* reason = file ? thread_scratch_text() : "its zone file is not loaded";
    snprintf(cause, sizeof cause, "zone objects: %s: %s", zone->name, reason);
    say_once(cause, "*** Warning: zone \"%s\": its objects were not created: %s ***\n", zone->name, reason);
    // Letting the container go and resetting the state sends the zone back to the start, so a
    // later world_zones_activate requests it again while it is in range.
    hooks.container_release(zone->container);
    zone->state = ZONE_STATE_NOT_LOADED;
    return false;
  }
  zone->zone_object = zone_object_of(w, zone);
  // A zone object whose terrain is not loaded leaves its zone without ground collision.
  if (zone->zone_object && !hooks.zone_object_activate(zone->zone_object)) {
    snprintf(cause, sizeof cause, "zone object: %s: %s", zone->name, thread_scratch_text());
    say_once(cause, "*** Warning: zone \"%s\": %s ***\n", zone->name, thread_scratch_text());
  }
  // A missing zone object gives a warning and no more; the zone still counts as created and can be
  // unloaded in the usual way.
  if (!zone->zone_object) {
    snprintf(cause, sizeof cause, "no zone object: %s", zone->name);
    say_once(cause, "*** Warning: zone \"%s\" has no zone object ***\n", zone->name);
  }
  zone->state = ZONE_STATE_OBJECTS_CREATED;
  return true;
}

void zone_release(world* w, world_zone* zone) {
  if (object* zone_object = zone->zone_object) {
    // The unload hook needs the object, so it runs before the object is destroyed.
    world_hooks_get().zone_object_unload(zone_object);
    object_destroy(zone_object, w, false);
  }
  // A zone that is not loaded holds no container request, so releasing a zone twice does not give
  // its container back twice.
  if (zone->container && zone->state != ZONE_STATE_NOT_LOADED) world_hooks_get().container_release(zone->container);
  zone->zone_object = nullptr;
  zone->state = ZONE_STATE_NOT_LOADED;
}

bool zone_queue_unload(world* w, world_zone* zone) {
  if (zone->state != ZONE_STATE_OBJECTS_CREATED) return false;
  // Once collecting has begun the list is closed, so it cannot change under the cursor.
  if (w->unload_state != WORLD_UNLOAD_IDLE && w->unload_state != WORLD_UNLOAD_QUEUED) return false;
  // A zone already in the queue counts as a success and is not added again, which would have it
  // unloaded twice.
  for (int i = 0; i < w->unload_count; ++i)
    if (w->unload_list[i] == zone) return true;
  // With a full queue the zone keeps its state, and a later world_zones_deactivate can offer it
  // again.
  if (w->unload_count >= WORLD_UNLOAD_MAX) return false;
  w->unload_list[w->unload_count++] = zone;
  w->unload_state = WORLD_UNLOAD_QUEUED;
  return true;
}

bool world_unload_step(world* w) {
  const world_hooks& hooks = world_hooks_get();
  // A save uses the same queue and states as an unload, so it waits until a running unload has
  // finished.
  if ((level_flags() & LEVEL_FLAG_SAVE_REQUESTED) && w->unload_state == WORLD_UNLOAD_IDLE) {
    if (!hooks.world_save_begin(w)) {
      if (w->save_file) cf_close(w->save_file);
      w->save_file = nullptr;
      level_flags() &= ~LEVEL_FLAG_SAVE_IN_PROGRESS;
      w->unload_count = 0;
      w->unload_state = WORLD_UNLOAD_IDLE;
      return false;
    }
    // A save without zones to collect goes straight to its second half.
    if (w->unload_count == 0 && saving()) w->unload_state = WORLD_UNLOAD_SAVE_FINISH;
  }
  // The finishing half of a save is let through with an empty queue, because a save may have no
  // zones to collect.
  if (w->unload_count == 0 && w->unload_state != WORLD_UNLOAD_SAVE_FINISH) return true;
  switch (w->unload_state) {
    case WORLD_UNLOAD_QUEUED:
      w->unload_state = WORLD_UNLOAD_COLLECT;
      // Nothing is collected in this call; the first zone is taken by the next one.
      g_unload_cursor = 0;
      return true;
    case WORLD_UNLOAD_COLLECT: return unload_collect(w);
    case WORLD_UNLOAD_COMPRESS: return unload_compress(w);
    case WORLD_UNLOAD_SAVE_FINISH: {
      const bool ok = hooks.world_save_finish(w);
      // The queue is emptied whatever the result, since the zones of a save stay loaded and must
      // not be taken for waiting unloads.
      w->unload_count = 0;
      w->unload_state = WORLD_UNLOAD_IDLE;
      return ok || unload_failed(w);
    }
    default: return true;
  }
}

// Forgets the stored zone states and any unload under way. It does not release the zones
// themselves, whose state and containers stay as they are.
void world_release_zone_states() {
  zone_state_abandon();
  world& w = world_main();
  w.unload_count = 0;
  w.unload_state = WORLD_UNLOAD_IDLE;
  g_unload_cursor = 0;
}

bool world_update_register() {
  // Changes one hook in a copy of the installed set, so the others, such as the level-object
  // refill, are kept.
  level_world flow = level_world_get();
  flow.object_hierarchy_init = object_hierarchy_init;
  level_world_install(flow);
  return true;
}
