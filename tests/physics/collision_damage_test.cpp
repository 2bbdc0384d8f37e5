/*
 * Feeds hand-built contact records to the collision damage callbacks and checks what they answer,
 * change or send on. The fixture replaces the vehicle, weapon and damage services with lambdas
 * that note their calls in the global g, and it resolves handles through a map filled by keep(). A
 * test therefore registers its objects first, builds a record with impact() or by hand, calls one
 * callback and reads g or the object's own state. Tweaks, material tables and services are
 * process-wide, so SetUp saves or resets them and TearDown puts them back.
 */
#include "physics/collision_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "destruction/destruction_queue.h"
#include "destruction/general_mover.h"
#include "physics/physics_hooks.h"
#include "physics/physics_tweaks.h"
#include "physics/projectile_contact.h"
#include "physics/vehicle_contact.h"
#include "physics_fixture.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/materials.h"

namespace {

// A vehicle of type 3 answering the vehicle services from its own state.
class test_vehicle : public object {
 public:
  explicit test_vehicle(uint8_t sub) {
    type = CONTACT_OBJECT_VEHICLE;
    subtype = sub;
  }
  const char* get_class_name() override { return "test_vehicle"; }
  void release() override {}
  bool is_dead() override { return dead; }
  float get_mass() override { return mass; }
  // The state_of service hands out the address of this member, so a value set by a test is what
  // the damage code reads, and what that code writes can be checked here.
  vehicle_contact_state state;
  bool dead = false;
  float mass = 1000.0f;
};

// Any other object: a mover, an item, a human; records its hits.
class test_thing : public object {
 public:
  test_thing(uint8_t t, uint8_t sub) {
    type = t;
    subtype = sub;
  }
  const char* get_class_name() override { return "test_thing"; }
  void release() override {}
  // Only records the call. Hit points are not modelled, so a test_thing can be hit any number of
  // times without changing how it behaves.
  bool take_hit(object_handle attacker, float damage, const vector3*, const vector3*, object_handle, int kind,
                int extra) override {
    hits.push_back({attacker, damage, kind, extra});
    return true;
  }
  uint8_t get_hit_material(uint32_t, int, body_handle) override { return material; }
  // A negative mass, the default, means the object's ordinary mass; zero and above override it.
  float get_mass() override { return mass >= 0.0f ? mass : object::get_mass(); }
  struct hit {
    object_handle attacker;
    float damage;
    int kind;
    int piece;
  };
  std::vector<hit> hits;
  projectile_contact_state projectile;
  uint32_t item_flags = 0;
  // The material id reported for every piece of this object, used as an index into g_materials: 0
  // stays whole, 1 shatters.
  uint8_t material = 0;
  float mass = -1.0f;
};

// One call of queue_collision_hit, reduced to the arguments the tests compare.
struct queued_hit {
  object* vehicle;
  object* other;
  int kind;
  int damage;
};

struct response {
  object* vehicle;
  int part;
  float approach;
  float tangent;
};

// All that the replaced services observed during one test, plus the handle map behind the resolve
// hook. Vectors keep the order of the calls, which lets a test tell the first vehicle's hit from
// the second's.
struct seen {
  std::vector<queued_hit> vehicle_hits;
  std::vector<response> responses;
  std::vector<std::pair<vector3, float>> debris_effects;
  std::vector<std::pair<object*, int>> applied;
  std::vector<object*> removals;
  std::vector<std::pair<object*, float>> item_damage;
  std::map<object_handle, object*> handles;
};
// Global because the service lambdas capture nothing and have no other way to reach the records.
// SetUp replaces it whole, so nothing carries over between tests.
seen g;

// Must outlive the tests' use of materials_main(), which holds a plain pointer to this array
// between SetUp and TearDown.
destruction_material g_materials[2];

class collision_damage_test : public physics_test {
 protected:
  void SetUp() override {
    physics_test::SetUp();
    g = seen{};
    // Copied before the writes below, since TearDown assigns this copy back. A multiplier of 1 and
    // a threshold of 0 keep both out of the arithmetic, so a test that needs another value sets it
    // itself.
    saved_tweaks_ = g_physics_tweaks;
    g_physics_tweaks.collision_damage_multiplier = 1.0f;
    g_physics_tweaks.vehicle_collision_damage_threshold = 0.0f;
    saved_materials_ = materials_main();
    g_materials[0] = destruction_material();
    g_materials[1] = destruction_material();
    g_materials[1].flags = MATERIAL_SHATTER;
    materials_main().materials = g_materials;
    materials_main().material_count = 2;
    materials_main().default_material_id = 0;
    materials_main().default_material = &g_materials[0];
    collision_damage_hooks_reset();
    // A handle that was never passed to keep() resolves to null, as a handle without a live object
    // would.
    collision_damage_hooks_get().resolve = [](object_handle h) -> object* {
      auto it = g.handles.find(h);
      return it == g.handles.end() ? nullptr : it->second;
    };
    physics_vehicle_services_reset();
    physics_vehicle_services& v = physics_vehicle_services_get();
    // The type check guards the cast: anything given the vehicle type in these tests has to be a
    // test_vehicle.
    v.state_of = [](object* o) -> vehicle_contact_state* {
      return o->type == CONTACT_OBJECT_VEHICLE ? &static_cast<test_vehicle*>(o)->state : nullptr;
    };
    v.queue_collision_hit = [](object* vehicle, object* other, int, int kind, const vector3&, const vector3&, float,
                               int damage, const vector3&) {
      g.vehicle_hits.push_back({vehicle, other, kind, damage});
    };
    v.apply_damage = [](object* vehicle, object*, const vector3&, const vector3&, float, int damage) {
      g.applied.push_back({vehicle, damage});
    };
    v.begin_removal = [](object* vehicle, object_handle, int) { g.removals.push_back(vehicle); };
    v.collision_response = [](object* vehicle, int part, object*, const vector3&, const vector3&, uint32_t,
                              float approach, float tangent, bool) {
      g.responses.push_back({vehicle, part, approach, tangent});
    };
    collision_damage_hooks_get().debris_impact_effect = [](object*, const vector3& at, float speed) {
      g.debris_effects.push_back({at, speed});
    };
    weapon_services_reset();
    weapon_services& w = weapon_services_get();
    w.projectile_of = [](object* o) -> projectile_contact_state* {
      return o->type == CONTACT_OBJECT_ITEM ? &static_cast<test_thing*>(o)->projectile : nullptr;
    };
    // The item class answers; its damage is recorded on the way.
    w.item_flags = item_physics_flags;
    // Records the amount and then passes it on to the item code, so a test can check both the
    // damage asked for and the hit points left.
    w.item_collision_damage = [](object* item, float amount, const vector3& position, const vector3& normal) {
      g.item_damage.push_back({item, amount});
      item_take_collision_damage(item, amount, position, normal);
    };
    destruction_queue_reset();
  }
  // Releases every body made by kit_body() and then the box they share. The material tables have
  // to be restored as well, or they would go on pointing at g_materials.
  void TearDown() override {
    for (kit_object_id id : kit_bodies_) kit_object_remove_reference(id);
    if (box_) kit_shape_remove_reference(box_);
    destruction_queue_reset();
    g_physics_tweaks = saved_tweaks_;
    materials_main() = saved_materials_;
    collision_damage_hooks_reset();
    physics_vehicle_services_reset();
    weapon_services_reset();
    physics_test::TearDown();
  }

  // Gives the object its handle and makes it resolvable. Ownership stays with the test, which
  // deletes the object itself; the map entry remains until the next SetUp, so the handle must not
  // be resolved after the delete.
  template <typename T>
  T* keep(T* o, object_handle handle) {
    o->handle = handle;
    g.handles[handle] = o;
    return o;
  }

  // A kit body of that mass (0: fixed).
  kit_object_id kit_body(float mass) {
    // One box serves all bodies of a test and is made on first use, so tests without bodies create
    // no shape.
    if (!box_) box_ = kit_shape_create_box({1, 1, 1}, 0.0f);
    kit_body_info info;
    info.shape = box_;
    if (mass <= 0.0f)
      info.motion_type = KIT_MOTION_FIXED;
    else
      info.mass = mass;
    // Remembered for TearDown; callers use the id but do not release it.
    kit_bodies_.push_back(kit_body_create(info));
    return kit_bodies_.back();
  }

  // A one-point record whose impact energy is `mass` x speed² (the first body fixed).
  contact_record impact(object* first, object* second, float mass, float speed, vector3 normal = {0, 1, 0}) {
    // The callers here pass a speed of 1, so the mass argument reads directly as the energy: mass
    // 4 gives 4 x 1 x 1 = 4. Each call makes two new bodies that serve the record only; the body
    // member of either object is left as it was.
    contact_record r;
    r.first = first;
    r.second = second;
    r.point_count = 1;
    r.points[0].first_body = kit_body(0.0f);
    r.points[0].second_body = kit_body(mass);
    r.points[0].separating_speed = speed;
    r.points[0].normal = normal;
    return r;
  }

  physics_tweak_values saved_tweaks_;
  materials_tables saved_materials_;
  kit_shape* box_ = nullptr;
  std::vector<kit_object_id> kit_bodies_;
};

TEST_F(collision_damage_test, vehicle_pairs_scale_their_contact_masses) {
  test_vehicle* a = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 11);
  test_vehicle* b = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 12);
  const object_handle handles[2] = {11, 12};
  float f[2] = {-1, -1};
  // Factors come back in the order of the handles, f[0] for 11 and f[1] for 12. With nothing set
  // on either vehicle there is nothing to scale, and the function says so by returning false.
  EXPECT_FALSE(vehicle_vehicle_mass_scaling(f, handles, 0)) << "equal factors leave the contact alone";
  a->state.infinite_mass = 1;
  ASSERT_TRUE(vehicle_vehicle_mass_scaling(f, handles, 0));
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 1.0f);
  // With the flag cleared only b's scale is at work, and it comes back inverted: 4 gives 1 / 4 =
  // 0.25, just as infinite mass gave 0.
  a->state.infinite_mass = 0;
  b->state.mass_scale_active = 1;
  b->state.mass_scale = 4.0f;
  ASSERT_TRUE(vehicle_vehicle_mass_scaling(f, handles, 0));
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 0.25f);
  delete a;
  delete b;
}

TEST_F(collision_damage_test, a_fast_infinite_mass_vehicle_pushes_a_crate_with_factors_0_2_and_1) {
  test_vehicle* v = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 21);
  test_thing* crate = keep(new test_thing(CONTACT_OBJECT_MOVER, 0), 22);
  v->state.infinite_mass = 1;
  // The crate's handle comes first, so f[0] is the crate's factor and f[1] the vehicle's.
  const object_handle crate_first[2] = {22, 21};
  struct {
    float speed;
    // The speed limit is inclusive: 4.4704 already scales, while 4.47, a hair below, does not.
    bool scaled;
  } cases[] = {{4.4704f, true}, {4.47f, false}, {10.0f, true}};
  for (auto c : cases) {
    v->state.physics_velocity = {0, 0, c.speed};
    float f[2] = {-1, -1};
    EXPECT_EQ(mover_vehicle_mass_scaling(f, crate_first, 0), c.scaled) << c.speed;
    if (!c.scaled) continue;
    EXPECT_FLOAT_EQ(f[1], 0.2f) << "the vehicle's factor";
    EXPECT_FLOAT_EQ(f[0], 1.0f) << "the crate's factor";
  }
  // A fixed crate is never pushed.
  crate->body = kit_body(0.0f);
  // The vehicle still moves at 10 from the last case, a speed that scaled a moment ago, so the
  // refusal can only come from the fixed body.
  float f[2];
  EXPECT_FALSE(mover_vehicle_mass_scaling(f, crate_first, 0));
  delete v;
  delete crate;
}

TEST_F(collision_damage_test, vehicles_colliding_at_energy_1_both_take_damage_and_at_0_9_neither) {
  test_vehicle* a = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 31);
  test_vehicle* b = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 32);
  a->state.collision_damage_scale = 10.0f;
  b->state.collision_damage_scale = 20.0f;
  b->state.vehicle_damage_scale = 2.0f;
  // At energy 0.9 the scales would still give 0.9 x 10 = 9 and 0.9 x 20 x 2 = 36, so an empty list
  // shows a cutoff on the energy itself and not damage rounded down to nothing.
  collision_damage_pair(impact(a, b, 0.9f, 1.0f));
  EXPECT_TRUE(g.vehicle_hits.empty());
  collision_damage_pair(impact(a, b, 1.0f, 1.0f));
  // Each vehicle's damage uses its own scales: a takes 1 x 10 = 10, and b takes 1 x 20 x 2 = 40
  // because its two scales multiply. The first object of the record is queued first.
  ASSERT_EQ(g.vehicle_hits.size(), 2u);
  EXPECT_EQ(g.vehicle_hits[0].vehicle, a);
  EXPECT_EQ(g.vehicle_hits[0].kind, COLLISION_HIT_VEHICLE);
  EXPECT_EQ(g.vehicle_hits[0].damage, 10);
  EXPECT_EQ(g.vehicle_hits[1].vehicle, b);
  EXPECT_EQ(g.vehicle_hits[1].damage, 40);
  delete a;
  delete b;
}

TEST_F(collision_damage_test, a_hit_below_the_threshold_counts_only_from_a_player_driven_vehicle) {
  // Far above the energy of 5 used below, so none of the three calls can pass on energy alone.
  g_physics_tweaks.vehicle_collision_damage_threshold = 100.0f;
  test_vehicle* a = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 41);
  test_vehicle* b = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 42);
  const contact_record r = impact(a, b, 5.0f, 1.0f);
  vehicle_collision_damage(a, b, {}, {0, 1, 0}, {}, 5.0f, r);
  EXPECT_TRUE(g.vehicle_hits.empty()) << "the other vehicle is empty";
  test_thing* npc = keep(new test_thing(CONTACT_OBJECT_HUMAN, 2), 43);
  // The driver is stored as a handle, so the person has to be registered with keep() before the
  // damage code can find out who is driving.
  b->state.driver = npc->handle;
  vehicle_collision_damage(a, b, {}, {0, 1, 0}, {}, 5.0f, r);
  EXPECT_TRUE(g.vehicle_hits.empty()) << "driven by someone else";
  test_thing* player = keep(new test_thing(CONTACT_OBJECT_HUMAN, OBJECT_SUBTYPE_PLAYER), 44);
  // Same vehicles, record and energy as before; the driver's subtype is what turns the hit into
  // one that counts.
  b->state.driver = player->handle;
  vehicle_collision_damage(a, b, {}, {0, 1, 0}, {}, 5.0f, r);
  EXPECT_EQ(g.vehicle_hits.size(), 1u);
  delete a;
  delete b;
  delete npc;
  delete player;
}

TEST_F(collision_damage_test, a_walker_landing_at_minus_25_takes_40_and_at_minus_23_nothing) {
  test_vehicle* w = keep(new test_vehicle(VEHICLE_SUBTYPE_WALKER), 51);
  test_thing* ground = keep(new test_thing(CONTACT_OBJECT_ZONE, 0xff), 52);
  struct {
    float fall;
    int damage;
  } cases[] = {{-25.0f, 40}, {-23.0f, 0}, {-10.0f, 0}};
  for (auto c : cases) {
    // Emptied for each case, or the hit from -25 would still be there when the softer landings
    // expect none.
    g.applied.clear();
    w->state.fall_speed = c.fall;
    vehicle_impact(impact(w, ground, 1.0f, 1.0f, vector3{0, 1, 0}));
    if (c.damage) {
      ASSERT_EQ(g.applied.size(), 1u) << c.fall;
      EXPECT_EQ(g.applied[0].second, c.damage);
      // A landing that does damage also clears the fall speed, so the same fall is not charged
      // again at the next contact.
      EXPECT_EQ(w->state.fall_speed, 0.0f);
    } else {
      EXPECT_TRUE(g.applied.empty()) << c.fall;
    }
    // Checked for every case: the walker notes what it stands on whether or not the landing hurt.
    EXPECT_EQ(w->state.ground_contact.object, ground->handle);
  }
  // Still the value of the first case, since -23 and -10 are higher.
  EXPECT_EQ(w->state.fall_speed_min, -25.0f);
  delete w;
  delete ground;
}

TEST_F(collision_damage_test, a_movers_own_impact_below_the_cutoff_does_no_damage) {
  // The cutoff applies after the multiplier. Energy 4 gives 4 x 2 = 8, below 10, and does nothing;
  // energy 6 gives 6 x 2 = 12 and lands, although 6 by itself is under the cutoff.
  g_physics_tweaks.general_mover_collision_damage_multiplier = 2.0f;
  g_physics_tweaks.general_mover_collision_damage_cutoff = 10.0f;
  test_thing* mover = keep(new test_thing(CONTACT_OBJECT_MOVER, 0), 61);
  test_vehicle* car = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 62);
  test_thing* item = keep(new test_thing(CONTACT_OBJECT_ITEM, 0), 63);
  mover_impact(impact(mover, car, 4.0f, 1.0f));
  EXPECT_TRUE(mover->hits.empty());
  // Energy 100 would give 200, far over the cutoff, so it is the partner's type that stops this
  // one.
  mover_impact(impact(mover, item, 100.0f, 1.0f));
  EXPECT_TRUE(mover->hits.empty()) << "items do not count";
  mover_impact(impact(mover, car, 6.0f, 1.0f));
  ASSERT_EQ(mover->hits.size(), 1u);
  EXPECT_FLOAT_EQ(mover->hits[0].damage, 12.0f);
  EXPECT_EQ(mover->hits[0].kind, COLLISION_HIT_VEHICLE);
  EXPECT_EQ(mover->hits[0].attacker, car->handle);
  delete mover;
  delete car;
  delete item;
}

TEST_F(collision_damage_test, an_item_with_collision_damage_takes_25_per_energy_from_energy_1) {
  // An item proper and not a test_thing, because the test follows the damage down to the hit
  // points. It is created before the next variable, whose name hides the class from there on.
  item* thing = new item();
  thing->type = CONTACT_OBJECT_ITEM;
  thing->hitpoints = 100;
  object* item = keep<object>(thing, 71);
  test_thing* mover = keep(new test_thing(CONTACT_OBJECT_MOVER, 0), 72);
  thing->damage_flags = ITEM_DAMAGE_BY_COLLISIONS;
  item_impact(impact(item, mover, 0.99f, 1.0f));
  EXPECT_TRUE(g.item_damage.empty());
  item_impact(impact(item, mover, 1.0f, 1.0f));
  ASSERT_EQ(g.item_damage.size(), 1u);
  // 1 x 25 = 25, which takes the hit points from 100 to 75. The 0.99 just before shows that energy
  // below 1 is dropped and not scaled.
  EXPECT_FLOAT_EQ(g.item_damage[0].second, 25.0f);
  EXPECT_EQ(thing->hitpoints, 75);
  // Without the flag even energy 4, worth 4 x 25 = 100, leaves both the record and the hit points
  // as they were.
  thing->damage_flags = 0;
  item_impact(impact(item, mover, 4.0f, 1.0f));
  EXPECT_EQ(g.item_damage.size(), 1u);
  EXPECT_EQ(thing->hitpoints, 75);
  delete item;
  delete mover;
}

TEST_F(collision_damage_test, projectiles_never_collide_with_each_other) {
  test_thing* p = keep(new test_thing(CONTACT_OBJECT_ITEM, ITEM_SUBTYPE_PROJECTILE), 81);
  test_thing* q = keep(new test_thing(CONTACT_OBJECT_ITEM, ITEM_SUBTYPE_PROJECTILE), 82);
  contact_record r = impact(p, q, 1.0f, 1.0f);
  EXPECT_EQ(item_contact_added(r), CONTACT_REJECT);
  delete p;
  delete q;
}

TEST_F(collision_damage_test, a_projectile_passing_a_general_mover_with_mark_destroys_it) {
  test_thing* p = keep(new test_thing(CONTACT_OBJECT_ITEM, ITEM_SUBTYPE_PROJECTILE), 91);
  general_mover* m = keep(new general_mover(), 92);
  m->type = CONTACT_OBJECT_MOVER;
  m->subtype = 0;
  // Replaces the service for this test only; the reset in TearDown removes it. The two answers act
  // separately: stop = false makes the contact a reject, so the projectile flies on, and mark =
  // true sets GM_DESTROY on the mover.
  weapon_services_get().projectile_mover_pass_test = [](object*, object*, uint32_t) {
    projectile_pass pass;
    pass.stop = false;
    pass.mark = true;
    return pass;
  };
  contact_record r = impact(p, m, 1.0f, 1.0f);
  EXPECT_EQ(item_contact_added(r), CONTACT_REJECT);
  EXPECT_TRUE(m->gm_flags & GM_DESTROY);
  delete p;
  delete m;
}

TEST_F(collision_damage_test, a_weapon_through_a_shattering_building_piece_queues_one_shatter_unless_full) {
  test_thing* w = keep(new test_thing(CONTACT_OBJECT_ITEM, ITEM_SUBTYPE_WEAPON), 101);
  test_thing* building = keep(new test_thing(CONTACT_OBJECT_MOVER, 1), 102);
  test_thing* owner = keep(new test_thing(CONTACT_OBJECT_HUMAN, 3), 103);
  w->projectile.owner = owner->handle;
  building->material = 1;  // shatters
  // Off the origin on purpose, so the queued position shows that it is relative to the building: 9
  // - 10 = -1 in x.
  building->position = {10, 0, 0};
  contact_record r = impact(w, building, 1.0f, 1.0f, vector3{1, 0, 0});
  // The building is the second object, so the piece number is taken from the second key.
  r.points[0].second_key = 5;
  r.points[0].position = {9, 1, 0};
  EXPECT_EQ(weapon_contact_added(r), CONTACT_REJECT);
  ASSERT_EQ(destruction_queue_count(), 1);
  const destruction_request& q = *destruction_queue_at(0);
  EXPECT_EQ(q.kind, DESTRUCTION_SHATTER);
  EXPECT_EQ(q.target, building->handle);
  EXPECT_EQ(q.piece, 5);
  EXPECT_EQ(q.cause, owner->handle);
  EXPECT_FLOAT_EQ(q.raw_position.x, -1.0f);
  // The queued direction is the contact normal reversed: (1, 0, 0) becomes -1 in x.
  EXPECT_FLOAT_EQ(q.raw_direction.x, -1.0f);
  // Starts at the current count, as the shatter above already holds one place, and gives every
  // filler a different target.
  for (int i = destruction_queue_count(); i < DESTRUCTION_QUEUE_CAPACITY; ++i)
    ASSERT_NE(destruction_request_add(DESTRUCTION_SHATTER, 1000 + i, OBJECT_HANDLE_NONE, 0, -1, 0, nullptr,
                                      REQUEST_KEY_EMPTY, {}, {}, 0),
              nullptr);
  // With no room the shatter is dropped but the answer stays the same, so a full queue does not
  // turn the wall solid.
  EXPECT_EQ(weapon_contact_added(r), CONTACT_REJECT) << "the weapon still passes";
  EXPECT_EQ(destruction_queue_count(), DESTRUCTION_QUEUE_CAPACITY);
  // A piece that does not shatter stops the weapon.
  building->material = 0;
  EXPECT_EQ(weapon_contact_added(r), CONTACT_KEEP);
  delete w;
  delete building;
  delete owner;
}

TEST_F(collision_damage_test, a_dead_vehicle_touched_by_a_walker_goes_on_the_301st_contact) {
  test_vehicle* wreck = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 111);
  test_vehicle* walker = keep(new test_vehicle(VEHICLE_SUBTYPE_WALKER), 112);
  wreck->dead = true;
  const contact_record r = impact(wreck, walker, 1.0f, 1.0f);
  // The limit is the number of contacts a wreck survives; the removal comes with the one after it.
  // The record is const and reused, so the count is not kept there.
  for (int i = 0; i < VEHICLE_DEAD_CONTACT_LIMIT; ++i) vehicle_impact(r);
  EXPECT_TRUE(g.removals.empty());
  vehicle_impact(r);
  ASSERT_EQ(g.removals.size(), 1u);
  EXPECT_EQ(g.removals[0], wreck);
  delete wreck;
  delete walker;
}

TEST_F(collision_damage_test, a_vehicle_against_a_fixed_general_mover_rejects_the_point_past_its_dislodge_points) {
  test_vehicle* v = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 121);
  general_mover* m = keep(new general_mover(), 122);
  m->type = CONTACT_OBJECT_MOVER;
  m->subtype = 0;
  // The pool is refilled before the allocation below takes a state from it.
  level_object_states_refill();
  level_object_info info;
  m->state = level_object_state_alloc(&info);
  ASSERT_NE(m->state, nullptr);
  // The limit is inclusive: energy 2 keeps the contact and energy 3 rejects it. The energy comes
  // from the bodies in the record, not from the mover's own fixed body.
  m->state->dislodge_hitpoints = 3;
  m->body = kit_body(0.0f);
  contact_record weak = impact(v, m, 2.0f, 1.0f);
  contact_record strong = impact(v, m, 3.0f, 1.0f);
  EXPECT_EQ(vehicle_contact_added(weak), CONTACT_KEEP);
  EXPECT_EQ(vehicle_contact_added(strong), CONTACT_REJECT_KEEP_POINT);
  // Clearing this one bit is enough to keep the contact that was rejected a line earlier, so the
  // points count only while the bit is set.
  m->state->damage_mask &= ~0x20;
  EXPECT_EQ(vehicle_contact_added(strong), CONTACT_KEEP);
  // The id belongs to the fixture, which releases it in TearDown, so the mover lets go of it
  // before it is deleted.
  m->body = BODY_NONE;
  delete v;
  delete m;
}

TEST_F(collision_damage_test, an_automobile_touch_end_releases_its_contact_slots) {
  test_vehicle* car = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 131);
  test_thing* crate = keep(new test_thing(CONTACT_OBJECT_MOVER, 0), 132);
  car->state.contact_slots[1] = crate->handle;
  car->state.contact_slots[2] = 999;
  // The last field is the phase: 0 for begin, 1 for end. Only an end frees slots, and then just
  // those holding the partner's handle, which is why 999 survives the second call.
  automobile_touch_end({car, crate, 0});
  EXPECT_EQ(car->state.contact_slots[1], crate->handle) << "a begin event changes nothing";
  automobile_touch_end({car, crate, 1});
  EXPECT_EQ(car->state.contact_slots[1], OBJECT_HANDLE_NONE);
  EXPECT_EQ(car->state.contact_slots[2], 999);
  // With no partner object the slot holding 999, a handle no object was registered under, is
  // released too.
  automobile_touch_end({car, nullptr, 1});
  EXPECT_EQ(car->state.contact_slots[2], OBJECT_HANDLE_NONE);
  delete car;
  delete crate;
}

TEST_F(collision_damage_test, the_install_chains_the_table_fill_onto_the_world_init) {
  // Full copies of the five callback tables. The fill below writes to the process-wide ones and
  // the fixture's TearDown does not cover them, so the test puts them back itself.
  struct saved_tables {
    std::vector<touch_callbacks> touch{contact_touch_table(), contact_touch_table() + CONTACT_PAIR_COUNT};
    std::vector<contact_mass_entry> mass{contact_mass_table(), contact_mass_table() + CONTACT_PAIR_COUNT};
    std::vector<contact_added_callback> added{contact_added_table(), contact_added_table() + CONTACT_TYPE_COUNT};
    std::vector<contact_after_step_callback> after{contact_after_step_table(),
                                                   contact_after_step_table() + CONTACT_TYPE_COUNT};
    std::vector<contact_pair_handler> pair{contact_pair_table(), contact_pair_table() + CONTACT_PAIR_COUNT};
  } saved;
  // A copy taken before the install, used both to see that the hook changed and to restore it at
  // the end.
  const physics_world_hooks hooks = physics_world_hooks_get();
  physics_collision_damage_install();
  physics_collision_damage_install();  // once chained, stays chained once
  EXPECT_NE(physics_world_hooks_get().listeners_register, hooks.listeners_register);
  // Called directly, so the table contents can be checked without starting a world.
  collision_damage_tables_fill();
  // The after-step and added tables are indexed by one object type; the mass, pair and touch
  // tables need collision_pair_index of two. These are EXPECTs, so a wrong entry does not skip the
  // restoring code that follows.
  EXPECT_EQ(contact_after_step_table()[CONTACT_OBJECT_MOVER], mover_impact);
  EXPECT_EQ(contact_after_step_table()[CONTACT_OBJECT_DEBRIS], debris_impact);
  EXPECT_EQ(contact_added_table()[CONTACT_OBJECT_ITEM], item_contact_added);
  EXPECT_EQ(contact_mass_table()[collision_pair_index(1, 6)].callback, attaching_projectile_mass_scaling);
  EXPECT_EQ(contact_pair_table()[collision_pair_index(19, 6)], collision_damage_pair);
  EXPECT_EQ(contact_pair_table()[collision_pair_index(3, 2)], mover_vehicle_damage);
  EXPECT_EQ(contact_touch_table()[collision_pair_index(2, 0)].end, human_touch_end);
  physics_world_hooks_install(&hooks);
  std::copy(saved.touch.begin(), saved.touch.end(), contact_touch_table());
  std::copy(saved.mass.begin(), saved.mass.end(), contact_mass_table());
  std::copy(saved.added.begin(), saved.added.end(), contact_added_table());
  std::copy(saved.after.begin(), saved.after.end(), contact_after_step_table());
  std::copy(saved.pair.begin(), saved.pair.end(), contact_pair_table());
}

TEST_F(collision_damage_test, a_mover_against_a_vehicle_damages_only_the_vehicle_at_the_strongest_point) {
  test_thing* crate = keep(new test_thing(CONTACT_OBJECT_MOVER, 0), 141);
  test_vehicle* car = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 142);
  crate->body = kit_body(0.0f);  // fixed: its mass comes from the object
  crate->mass = 1.5f;
  contact_record r;
  r.first = crate;
  r.second = car;
  r.point_count = 2;
  for (int i = 0; i < 2; ++i) {
    r.points[i].first_body = crate->body;
    r.points[i].second_body = kit_body(2.0f);
    r.points[i].normal = {0, 1, 0};
    // Approach speeds of 1 and 3. The slower point is worth 2 x 1.5 x 0.5 x 0.5 = 0.75, so a
    // result of 6 can only come from the second one.
    r.points[i].second_velocity = {0, i == 0 ? 1.0f : 3.0f, 0};
    r.points[i].first_key = 7;
  }
  // mA = 1.5 and the car's 2 is lowered to it: E = 2 x 1.5 x (v/2)^2, 6.75 at the faster point.
  mover_vehicle_damage(r);
  ASSERT_EQ(g.vehicle_hits.size(), 1u);
  EXPECT_EQ(g.vehicle_hits[0].vehicle, car);
  // 6.75 loses its fraction on becoming an integer.
  EXPECT_EQ(g.vehicle_hits[0].damage, 6);
  EXPECT_EQ(g.vehicle_hits[0].kind, COLLISION_HIT_OBJECT);
  EXPECT_TRUE(crate->hits.empty());
  crate->body = BODY_NONE;
  delete crate;
  delete car;
}

TEST_F(collision_damage_test, debris_plays_its_impact_at_the_fastest_point) {
  test_thing* debris = keep(new test_thing(CONTACT_OBJECT_DEBRIS, 0), 151);
  contact_record r;
  r.first = debris;
  r.point_count = 3;
  const float speeds[3] = {1.0f, 4.0f, 4.0f};
  for (int i = 0; i < 3; ++i) {
    r.points[i].separating_speed = speeds[i];
    // The x position carries the point's index, which tells the two points of speed 4 apart.
    r.points[i].position = {float(i), 0, 0};
  }
  debris_impact(r);
  ASSERT_EQ(g.debris_effects.size(), 1u);
  EXPECT_FLOAT_EQ(g.debris_effects[0].first.x, 1.0f) << "the first of equal speeds";
  EXPECT_FLOAT_EQ(g.debris_effects[0].second, 4.0f);
  delete debris;
}

TEST_F(collision_damage_test, an_automobile_responds_at_every_point_with_its_approach_and_sliding_speeds) {
  test_vehicle* car = keep(new test_vehicle(VEHICLE_SUBTYPE_AUTOMOBILE), 161);
  test_thing* ground = keep(new test_thing(CONTACT_OBJECT_ZONE, 0xff), 162);
  contact_record r;
  r.first = car;
  r.second = ground;
  r.point_count = 2;
  r.points[0].normal = {0, -1, 0};  // its y doubles
  r.points[0].separating_speed = 2.0f;
  // Along the normal the velocity is 2, and taking that part away leaves (3, 0, 0), so the sliding
  // speed is 3. The approach is the separating speed of 2 doubled to 4 for this vertical normal,
  // while the sideways normal of the second point leaves its 1 unchanged.
  r.points[0].relative_velocity = {3, -2, 0};
  r.points[1].normal = {1, 0, 0};
  r.points[1].separating_speed = 1.0f;
  vehicle_impact(r);
  ASSERT_EQ(g.responses.size(), 2u);
  EXPECT_FLOAT_EQ(g.responses[0].approach, 4.0f);
  EXPECT_FLOAT_EQ(g.responses[0].tangent, 3.0f);
  EXPECT_EQ(g.responses[0].part, -1);
  EXPECT_FLOAT_EQ(g.responses[1].approach, 1.0f);
  // A turret is not a partner for a vehicle's own impact.
  test_thing* turret = keep(new test_thing(CONTACT_OBJECT_TURRET, 0), 163);
  r.second = turret;
  // Only the partner differs from the call before, so a count still at 2 means the whole record
  // was passed over.
  vehicle_impact(r);
  EXPECT_EQ(g.responses.size(), 2u);
  delete car;
  delete ground;
  delete turret;
}

}  // namespace
