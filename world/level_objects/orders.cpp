/*
 * Hands out order records from a fixed pool and finds them again by ids that go stale when a
 * record is freed. A record is taken, stamped with an id and then filled from a descriptor. Squads
 * hold ids, not pointers, and a record counts as unused once no squad holds its id. The bulk drops
 * share one walk that frees records as it goes, and some of them then make the squads forget dead
 * ids.
 */
#include "world/level_objects/orders.h"

#include "base/locked_pool.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

uint8_t g_orders_default_flags = ORDERS_FLAG_NO_ICON;

namespace {

void reset_record(void* record) {
  orders* o = static_cast<orders*>(record);
  o->id = -1;
  o->target = OBJECT_HANDLE_NONE;
  o->kind = -1;
  o->team = -1;
  o->position = vector3{0.0f, 0.0f, 0.0f};
  timestamp_set(o->created, 0);
  o->flags = 0;
}

locked_pool_of<orders, ORDERS_MAX>& pool() {
  static locked_pool_of<orders, ORDERS_MAX> p("object pool", nullptr, reset_record);
  return p;
}

uint32_t g_serial = 1;
int g_most_used = 0;

bool zero(const vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

orders* take_with_id() {
  orders* o = pool().take();
  if (!o) return nullptr;
  const int slot = pool().index_of(o);
  // Slot 5 with serial 3 gives 0x305. Serials from 0x800000 make the id negative, so test for -1
  // and not for a value below zero.
  o->id = static_cast<int32_t>(static_cast<uint32_t>(slot) | (g_serial << 8));
  o->target_count = 0;  // a reused record never inherits the last owner's buildings
  // Serial 0 is skipped, which keeps small numbers, 0 among them, from being the id of a live
  // record.
  if (++g_serial >= ORDERS_SERIAL_END) g_serial = 1;
  if (pool().used_count() > g_most_used) g_most_used = pool().used_count();
  return o;
}

// Frees every in-use record the test answers true for.
template <typename F>
void free_where(F&& f) {
  // Freeing answers the following record, so the walk does not read a link from a record that has
  // just been reset.
  orders* o = pool().first();
  while (o) o = f(o) ? locked_pool_free_112(o) : pool().next(o);
}

// Every squad forgets ids that no longer resolve (without letting the squad go).
void squads_forget_stale_ids() {
  squads_each([](object_squad* s) {
    if (s->orders != -1 && !orders_from_id(s->orders)) s->orders = -1;
    if (s->override_orders != -1 && !orders_from_id(s->override_orders)) s->override_orders = -1;
  });
}

}  // namespace

void orders_info_init(orders_info* info) { *info = orders_info{}; }

orders* orders_alloc() {
  if (orders* o = take_with_id()) return o;
  // Collection frees records whose id no squad holds yet, so a caller keeping a new id elsewhere
  // can lose it at a later allocation.
  orders_collect_unused();
  return take_with_id();
}

bool orders_set_from_info(const orders_info& info, orders* o) {
  if (!o || info.kind < 0 || info.kind > ORDERS_KIND_MAX || zero(info.position) || info.team < 0 || info.team > 3)
    return false;
  o->kind = info.kind;
  o->target = info.target;
  o->position = info.position;
  o->team = info.team;
  o->flags = info.flags;
  return true;
}

int32_t orders_create(const orders_info& info) {
  orders* o = orders_alloc();
  if (!o) return -1;
  if (!orders_set_from_info(info, o)) {
    // A refused descriptor gives the record back at once, so the pool does not fill with empty
    // orders.
    locked_pool_free_112(o);
    return -1;
  }
  return o->id;
}

orders* orders_from_id(int32_t id) {
  if (id == -1) return nullptr;
  const uint32_t slot = static_cast<uint32_t>(id) & 0xffu;
  // The low byte can say up to 255, but the pool has 128 slots.
  if (slot >= static_cast<uint32_t>(ORDERS_MAX)) return nullptr;
  orders* o = static_cast<orders*>(pool().record(static_cast<uint16_t>(slot)));
  return o->id == id && pool().is_used(o) ? o : nullptr;
}

object* orders_get_target(const orders* o) { return o ? object_from_handle(o->target) : nullptr; }

void orders_set_position(orders* o, const vector3& position) {
  if (o && !zero(position)) o->position = position;
}

void orders_set_target_list(orders* o, object* const* objects, int count) {
  if (!o) return;
  o->target_count = 0;
  for (int i = 0; i < count && o->target_count < ORDERS_TARGETS_MAX; ++i)
    o->target_list[o->target_count++] = objects[i] ? objects[i]->handle : OBJECT_HANDLE_NONE;
}

object_squad* orders_squad(const orders* o) {
  if (!o || o->id == -1) return nullptr;
  object_squad* found = nullptr;
  squads_each([&](object_squad* s) {
    // The walk goes on after a match, so the test on found keeps the first squad.
    if (!found && (s->orders == o->id || s->override_orders == o->id)) found = s;
  });
  return found;
}

orders* locked_pool_free_112(orders* o) { return o ? pool().free(o) : nullptr; }

void orders_free_by_id(int32_t id) {
  if (orders* o = orders_from_id(id)) locked_pool_free_112(o);
}

orders* orders_first() { return pool().first(); }
orders* orders_next(orders* o) { return o ? pool().next(o) : nullptr; }

void orders_drop_kind_5() {
  free_where([](const orders* o) { return o->kind == ORDERS_KIND_CONVOY; });
}

void orders_drop_target(object_handle target) {
  // Without this return, every record that has no target would match and be freed.
  if (target == OBJECT_HANDLE_NONE) return;
  free_where([&](const orders* o) { return o->target == target; });
  squads_forget_stale_ids();
}

void orders_drop_alert_orders() {
  free_where([](const orders* o) {
    return o->team == 1 && (o->kind == ORDERS_KIND_ATTACK || o->kind == ORDERS_KIND_ROADBLOCK);
  });
  squads_each([](object_squad* s) { squad_validate_orders(s); });
}

void orders_collect_unused() {
  free_where([](const orders* o) { return orders_squad(o) == nullptr; });
}

void orders_world_reset() {
  g_serial = 1;
  free_where([](const orders*) { return true; });
  for (int i = 0; i < ORDERS_MAX; ++i) {
    orders* o = static_cast<orders*>(pool().record(static_cast<uint16_t>(i)));
    reset_record(o);
    // reset_record leaves the target count alone, so it is cleared here as well.
    o->target_count = 0;
  }
}

int orders_used() { return pool().used_count(); }
int orders_most_used() { return g_most_used; }
void orders_serial_force(uint32_t serial) { g_serial = serial == 0 || serial >= ORDERS_SERIAL_END ? 1 : serial; }
