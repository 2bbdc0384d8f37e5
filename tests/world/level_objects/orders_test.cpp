// Squad orders: the pool of 128 with collection of unreferenced records, ids of slot and serial
// that stop resolving once freed or reused, the refused descriptors, the serial's wrap, the target
// list's bound, the drops and the world-load reset.
#include "tests/world/level_objects/squad_world_fixture.h"

namespace {

// An order id is an int32 with the slot in its low 8 bits and the serial in the 24 bits above,
// which is why the tests take it apart with & 0xff and >> 8. The exact counts they expect rely on
// the pool being empty when each one starts.
class orders_test : public squad_world {};

// The position must not be zero, because a descriptor at the origin is refused.
const vector3 AT{10.0f, 0.0f, 10.0f};

// Creates records until one takes the slot of `id` (freed records go to the end of the free list).
int32_t create_in_slot_of(int32_t id, const orders_info& info) {
  // One round of the pool is enough: the wanted slot is at the end of the free list, so at most
  // 127 others are handed out before it.
  for (int i = 0; i < ORDERS_MAX; ++i) {
    const int32_t next = orders_create(info);
    // -1 needs its own check because its low byte is 255, which matches no slot of a pool of 128.
    if (next == -1 || (next & 0xff) == (id & 0xff)) return next;
  }
  return -1;
}

TEST_F(orders_test, a_full_pool_refuses_until_unreferenced_records_are_collected) {
  // Each squad holds two records, one per field, so 64 squads fill the 128 places. Both fields
  // must count as references for the next create to fail.
  object_squad* squads[ORDERS_MAX / 2];
  for (object_squad*& s : squads) {
    s = squad_at(centre_ + AT);
    ASSERT_NE(s, nullptr);
    s->orders = orders_create(info_of(ORDERS_KIND_DEFEND, AT));
    s->override_orders = orders_create(info_of(ORDERS_KIND_ATTACK, AT));
    ASSERT_NE(s->override_orders, -1);
  }
  EXPECT_EQ(orders_used(), ORDERS_MAX);
  EXPECT_EQ(orders_create(info_of(ORDERS_KIND_WAIT, AT)), -1) << "every record is referenced";
  EXPECT_EQ(orders_used(), ORDERS_MAX);
  // Three records lose their squad: the next create collects them and takes one.
  squads[3]->orders = -1;
  squads[7]->override_orders = -1;
  squads[9]->orders = -1;
  const int32_t id = orders_create(info_of(ORDERS_KIND_WAIT, AT));
  EXPECT_NE(id, -1);
  // 128 less the three collected plus the one just taken makes 126.
  EXPECT_EQ(orders_used(), ORDERS_MAX - 2);
  EXPECT_NE(orders_from_id(squads[4]->orders), nullptr) << "referenced records stay";
}

TEST_F(orders_test, stale_and_malformed_ids_resolve_to_null) {
  const int32_t first = orders_create(info_of(ORDERS_KIND_DEFEND, AT));
  ASSERT_NE(first, -1);
  ASSERT_NE(orders_from_id(first), nullptr);
  orders_free_by_id(first);
  EXPECT_EQ(orders_from_id(first), nullptr) << "freed";
  const int32_t again = create_in_slot_of(first, info_of(ORDERS_KIND_DEFEND, AT));
  ASSERT_EQ(again & 0xff, first & 0xff) << "the same slot is used again";
  EXPECT_EQ(orders_from_id(first), nullptr) << "reused in the same slot";
  EXPECT_NE(orders_from_id(again), nullptr);
  // This id has the serial of a live record but slot 200, so only the slot check can refuse it. In
  // the list below, -1 and -5 have low bytes 255 and 251, and 128 is the first slot past the pool.
  const int32_t slot_200 = static_cast<int32_t>(200u | (static_cast<uint32_t>(again) & 0xffffff00u));
  for (int32_t bad : {-1, -5, slot_200, 128}) EXPECT_EQ(orders_from_id(bad), nullptr) << bad;
}

TEST_F(orders_test, refused_descriptors_leave_no_record) {
  const struct {
    int kind;
    int team;
    vector3 at;
  } cases[] = {{19, 0, AT},
               {-1, 0, AT},
               {ORDERS_KIND_DEFEND, 4, AT},
               {ORDERS_KIND_DEFEND, -1, AT},
               {ORDERS_KIND_DEFEND, 0, {0.0f, 0.0f, 0.0f}}};
  for (const auto& c : cases) {
    EXPECT_EQ(orders_create(info_of(c.kind, c.at, OBJECT_HANDLE_NONE, c.team)), -1) << c.kind << " " << c.team;
    EXPECT_EQ(orders_used(), 0);
  }
  // Team 3 is accepted where 4 was refused, which fixes the upper bound.
  EXPECT_NE(orders_create(info_of(ORDERS_KIND_TIED_UP, AT, OBJECT_HANDLE_NONE, 3)), -1);
}

TEST_F(orders_test, serials_run_to_0xfffffe_and_wrap_to_1) {
  orders_serial_force(0xFFFFFE);
  const int32_t last = orders_create(info_of(ORDERS_KIND_DEFEND, AT));
  ASSERT_NE(last, -1);
  // With this serial the id is negative; slot 0, for instance, gives -512. The cast to unsigned
  // comes before the shift so that no sign bits are drawn in from the top.
  EXPECT_EQ(static_cast<uint32_t>(last) >> 8, 0xFFFFFEu);
  EXPECT_NE(orders_from_id(last), nullptr) << "a negative id with a slot in the pool resolves";
  const int32_t wrapped = orders_create(info_of(ORDERS_KIND_DEFEND, AT));
  EXPECT_EQ(static_cast<uint32_t>(wrapped) >> 8, 1u);
  orders_world_reset();
  EXPECT_EQ(orders_from_id(last), nullptr);
  EXPECT_EQ(orders_from_id(wrapped), nullptr);
  EXPECT_EQ(orders_used(), 0);
  // The wrapped record already used serial 1, so without the reset this one would get 2.
  EXPECT_EQ(static_cast<uint32_t>(orders_create(info_of(ORDERS_KIND_DEFEND, AT))) >> 8, 1u) << "serial 1 after a load";
}

TEST_F(orders_test, the_target_list_keeps_the_first_16_and_copies_stay_apart) {
  object* buildings[20];
  for (int i = 0; i < 20; ++i) buildings[i] = probe(centre_ + vector3{float(i), 0.0f, 0.0f}, zone_);
  orders* o = orders_from_id(orders_create(info_of(ORDERS_KIND_TANK, AT)));
  ASSERT_NE(o, nullptr);
  orders_set_target_list(o, buildings, 20);
  ASSERT_EQ(o->target_count, ORDERS_TARGETS_MAX);
  for (int i = 0; i < ORDERS_TARGETS_MAX; ++i) EXPECT_EQ(o->target_list[i], buildings[i]->handle);
  orders copy = *o;
  // The record's list now starts with building 18. If the copy shared its storage, the check on
  // its first handle would see the change.
  orders_set_target_list(o, buildings + 18, 2);
  EXPECT_EQ(copy.target_count, ORDERS_TARGETS_MAX) << "a copy keeps its own list";
  EXPECT_EQ(copy.target_list[0], buildings[0]->handle);
  // A record freed and taken again starts with an empty list.
  const int32_t id = o->id;
  orders_free_by_id(id);
  orders* fresh = orders_from_id(create_in_slot_of(id, info_of(ORDERS_KIND_TANK, AT)));
  // The same slot means the same address, so the two targets set before the free would show in
  // target_count if the create did not clear it.
  ASSERT_EQ(fresh, o);
  EXPECT_EQ(fresh->target_count, 0);
  orders_set_position(fresh, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(fresh->position.x, AT.x) << "a zero position is ignored";
}

TEST_F(orders_test, drops_free_their_records_and_squads_forget_the_ids) {
  probe_object* target = probe(centre_ + AT, zone_);
  object_squad* s = squad_at(centre_ + AT);
  ASSERT_NE(s, nullptr);
  s->orders = orders_create(info_of(ORDERS_KIND_WAIT, AT));
  s->override_orders = orders_create(info_of(ORDERS_KIND_DEFEND, AT, target->handle));
  // No squad holds this id or the three after it. They survive because collection waits for a full
  // pool and only six records are in use.
  const int32_t convoy = orders_create(info_of(ORDERS_KIND_CONVOY, AT));
  const int32_t hunt = orders_create(info_of(ORDERS_KIND_ATTACK, AT, OBJECT_HANDLE_NONE, 1));
  const int32_t roadblock = orders_create(info_of(ORDERS_KIND_ROADBLOCK, AT, OBJECT_HANDLE_NONE, 1));
  const int32_t allied_hunt = orders_create(info_of(ORDERS_KIND_ATTACK, AT, OBJECT_HANDLE_NONE, 0));
  orders_drop_target(target->handle);
  EXPECT_EQ(s->override_orders, -1);
  EXPECT_NE(orders_from_id(s->orders), nullptr);
  orders_drop_kind_5();
  EXPECT_EQ(orders_from_id(convoy), nullptr);
  orders_drop_alert_orders();
  EXPECT_EQ(orders_from_id(hunt), nullptr);
  EXPECT_EQ(orders_from_id(roadblock), nullptr);
  EXPECT_NE(orders_from_id(allied_hunt), nullptr) << "only team 1's";
  // Of the six, the target drop took one, the next drop the convoy and the alert drop two. The
  // squad's waiting order and the team 0 attack remain.
  EXPECT_EQ(orders_used(), 2);
}

}  // namespace
