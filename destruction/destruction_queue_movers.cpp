// The active-mover queue: buildings whose shapes queued pieces, waiting for the fracture pass.
// Its count doubles as a spin lock (-1 while a thread holds it), so the shape's work ring can add
// buildings from the kit's threads during the step.

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/level_flow.h"
#include "app/match_state.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "physics/rigid_body.h"

namespace {

zvk_mover* g_movers[MOVER_QUEUE_CAPACITY];
std::atomic<int> g_mover_count{0};

constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t SUBTYPE_BUILDING = 1;

int mover_lock() {
  for (;;) {
    int count = g_mover_count.exchange(-1, std::memory_order_acquire);
    if (count != -1) return count;
    std::this_thread::yield();
  }
}

void mover_unlock(int count) { g_mover_count.store(count, std::memory_order_release); }

void mover_queued(object* mover) {
  if (mover && mover->type == TYPE_MOVER && mover->subtype == SUBTYPE_BUILDING) {
    mover_queue_add(static_cast<zvk_mover*>(mover));
  }
}

// Pieces whose dynamic link died go to the work ring; true when a live dynamic link remains.
bool drop_dead_links(zvk_mover* building, zvk_destroyable_shape* shape) {
  const destruction_queue_hooks& hooks = destruction_queue_hooks_get();
  bool live_link = false;
  uint16_t piece = shape->piece_head;
  for (uint32_t n = 0; piece < shape->base->piece_count && n < shape->owned_count; ++n) {
    destroyable_piece_state& p = shape->state->pieces[piece];
    uint16_t next = p.next;
    if (p.flags & PIECE_STATE_DYNAMIC_LINK) {
      if (hooks.dynamic_link_live && !hooks.dynamic_link_live(building, p.dynamic_link)) {
        destroyable_shape_queue_piece(shape, piece);
        p.flags &= ~PIECE_STATE_DYNAMIC_LINK;
      } else {
        live_link = true;
      }
    }
    piece = next == shape->piece_head ? PIECE_NONE : next;
  }
  return live_link;
}

}  // namespace

void mover_queue_add(zvk_mover* building) {
  if (!building || building->active_index != -1) return;
  int count = mover_lock();
  if (building->active_index == -1 && count < MOVER_QUEUE_CAPACITY) {
    building->active_index = count;
    g_movers[count++] = building;
  }
  mover_unlock(count);
}

void mover_queue_remove(zvk_mover* building) {
  if (!building || building->active_index == -1) return;
  int count = mover_lock();
  int slot = building->active_index;
  if (slot >= 0 && slot < count && g_movers[slot] == building) {
    g_movers[slot] = g_movers[--count];
    g_movers[slot]->active_index = slot;
  }
  building->active_index = -1;
  mover_unlock(count);
}

int mover_queue_count() {
  int count = mover_lock();
  mover_unlock(count);
  return count;
}

void mover_queue_clear() {
  const int count = mover_lock();
  for (int i = 0; i < count; ++i) g_movers[i]->active_index = -1;
  mover_unlock(0);
}

int mover_queue_take(mover_queue_entry* list, int capacity) {
  // The buildings are taken under the lock and prepared after it: preparing may queue pieces,
  // which adds the building again from the shape's work ring.
  int count = mover_lock();
  int taken = count < capacity ? count : capacity;
  for (int i = 0; i < count; ++i) {
    g_movers[i]->active_index = -1;
    if (i < taken) list[i].building = g_movers[i];
  }
  mover_unlock(0);
  int listed = 0;
  for (int i = 0; i < taken; ++i) {
    zvk_mover* building = list[i].building;
    if (!mover_prepare_fracture(building)) continue;
    mover_queue_remove(building);  // re-added by its own preparation: it is handled now
    list[listed++] = {building, building->handle, building->destruct_uid};
  }
  if (multi_match_active() && listed >= 2) {
    std::sort(list, list + listed, [](const mover_queue_entry& a, const mover_queue_entry& b) {
      if (a.destruct_uid != b.destruct_uid) return a.destruct_uid < b.destruct_uid;  // none (all ones) last
      return a.handle < b.handle;
    });
  }
  return listed;
}

bool mover_prepare_fracture(zvk_mover* building) {
  zvk_destroyable_shape* shape = building ? building->shape : nullptr;
  if (!shape || !shape->state) return false;
  if (shape->flags & SHAPE_CHANGED) {
    shape->flags &= ~SHAPE_CHANGED;
    bool live_link = drop_dead_links(building, shape);
    if (building->mtype == 0 && !live_link) {
      building->mover_flags &= ~MOVER_DYNAMIC_LINKS;
      const destruction_queue_hooks& hooks = destruction_queue_hooks_get();
      if (hooks.links_settled) hooks.links_settled(building);
      building->mover_flags |= MOVER_COLLECT_ANCHORS;
      building->zvk_flags &= ~ZVK_UNTOUCHED;
      if (building->body != BODY_NONE) physkit_body_activate(building->body);
    }
  }
  // Queued pieces wait in the work ring, removals in the pending-removal ring.
  return shape->work_head != PIECE_NONE || shape->removal_head != PIECE_NONE;
}

namespace {

constexpr uint32_t ZVK_INVULNERABLE = 0x8;

// The building movers' answers, for the entries nobody else filled.
const destroyable_base* building_base(object* o) {
  if (!o || o->type != TYPE_MOVER || o->subtype != SUBTYPE_BUILDING) return nullptr;
  const zvk_destroyable_shape* shape = static_cast<zvk_mover*>(o)->shape;
  return shape ? shape->base : nullptr;
}
int building_piece_count(object* o) {
  const destroyable_base* base = building_base(o);
  return base ? static_cast<int>(base->piece_count) : -1;
}
int building_link_count(object* o) {
  const destroyable_base* base = building_base(o);
  return base ? static_cast<int>(base->link_count) : -1;
}
bool building_invulnerable(object* o) {
  return o->type == TYPE_MOVER && o->subtype == SUBTYPE_BUILDING &&
         (static_cast<zvk_mover*>(o)->zvk_flags & ZVK_INVULNERABLE) != 0;
}
int building_motion_type(object* o) {
  return o->type == TYPE_MOVER && o->subtype == SUBTYPE_BUILDING ? static_cast<zvk_mover*>(o)->mtype : -1;
}

}  // namespace

void destruction_queue_install() {
  destroyable_shape_hooks_get().mover_queued = mover_queued;
  level_world flow = level_world_get();
  flow.destruction_queue_reset = destruction_queue_reset;
  level_world_install(flow);
  destruction_queue_hooks& hooks = destruction_queue_hooks_get();
  if (!hooks.piece_count) hooks.piece_count = building_piece_count;
  if (!hooks.link_count) hooks.link_count = building_link_count;
  if (!hooks.invulnerable) hooks.invulnerable = building_invulnerable;
  if (!hooks.motion_type) hooks.motion_type = building_motion_type;
}
