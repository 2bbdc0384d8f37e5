// The zones' floors in the running demo: each loaded zone object is named after its terrain file and
// holds a fall-through volume of its own in the physics world, under its terrain; an item dropped
// below the ground leaves the world within a few frames, while one set on the ground and every
// demo object with a body stay.
#include <cstring>

#include "characters/human.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_system.h"
#include "tests/game/demo_game.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/level_objects/zone_object.h"
#include "world/object_names.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

// Drives one demo run through a per-frame observer that leaves its findings as integers in
// g_demo.notes, which the test compares once the run has returned. At PLACE_AT the observer
// measures the zones, records the handles of the objects with bodies and drops two lamps. On the
// frames after that it waits for the low lamp to go, and at CHECK_AT it looks up the other handles
// again.
constexpr uint32_t FRAMES = 120;
constexpr uint32_t PLACE_AT = 10;
constexpr uint32_t CHECK_AT = 90;  // frames of the observer, which starts once the level runs
constexpr int BODIED_MAX = 256;

enum note : int {
  NOTE_ZONES,
  NOTE_NAMED,
  NOTE_PHANTOMS_IN_WORLD,
  NOTE_PHANTOMS_BELOW_GROUND,
  NOTE_DISTINCT_SLOTS,
  NOTE_PLACED,
  NOTE_SUNK_GONE_AT,
  NOTE_GROUNDED_ALIVE,
  NOTE_BODIED,
  NOTE_BODIED_GONE,
  NOTE_CHECKED,
};

object_handle g_sunk = OBJECT_HANDLE_NONE, g_grounded = OBJECT_HANDLE_NONE;
object_handle g_bodied[BODIED_MAX];
int g_bodied_count = 0;

// Takes a handle and not a pointer, so it can be asked about an object that has been freed since;
// one already marked for destruction counts as gone too.
bool gone(object_handle handle) {
  const object* o = object_from_handle(handle);
  return !o || o->is_being_destroyed();
}

object_handle drop_lamp(const vector3& at) {
  prop_block block;
  if (!item_create_props_init(&block, at, matrix33(), item_info_find("prop_lamp"), 0, 0, -1.0f))
    return OBJECT_HANDLE_NONE;
  world& wm = world_main();
  object* o = object_create(&wm, object_type_id("item"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

// Every loaded zone's object: its name and its volume, which spans the zone under its ground.
void check_zones() {
  world& wm = world_main();
  uint32_t slots = 0;
  for (int i = 0; i < wm.loaded_zone_count; ++i) {
    obj_zone* z = zone_object_cast(wm.loaded_zones[i]->zone_object);
    if (!z || !z->terrain_attached) continue;
    ++g_demo.notes[NOTE_ZONES];
    g_demo.notes[NOTE_NAMED] += std::strcmp(object_get_name(z), z->terrain_file_name) == 0;
    // The zone is already counted in NOTE_ZONES, so leaving here makes the phantom counts fall
    // short and the test's equalities fail.
    if (z->floor_phantom_slot < 0) continue;
    // One bit per slot: slots 0, 1 and 1 give the mask 3, hence two distinct slots against three
    // zones.
    slots |= 1u << z->floor_phantom_slot;
    const uint64_t token = zone_floor_phantom(z->floor_phantom_slot);
    if (!token) continue;
    // The token is the object id plus one, which leaves 0 free to mean no phantom: token 5 is id
    // 4.
    const kit_object_id phantom = static_cast<kit_object_id>(token - 1);
    g_demo.notes[NOTE_PHANTOMS_IN_WORLD] +=
        kit_object_world(phantom) != nullptr && kit_object_filter_info(phantom) == COLLISION_INFO_FALL_THROUGH;
    // With the ground at 20 under the zone's position, the box's top may be at 10 at the highest.
    kit_vec3 min, max;
    float ground = 0.0f;
    if (kit_phantom_get_aabb(phantom, &min, &max) &&
        terrain_height_at(z->position.x, z->position.z, false, &ground, nullptr))
      g_demo.notes[NOTE_PHANTOMS_BELOW_GROUND] +=
          max.y <= ground - 10.0f && min.x <= z->position.x - 255.0f && max.z >= z->position.z + 255.0f;
  }
  g_demo.notes[NOTE_DISTINCT_SLOTS] = __builtin_popcount(slots);
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == PLACE_AT) {
    const human* p = human_from_handle(local_player_handle());
    if (!p) return;
    check_zones();
    world& wm = world_main();
    // Listed before the lamps are made, so the one meant to vanish is not among the bodies that
    // must stay.
    for (int i = 0; i < wm.object_count && g_bodied_count < BODIED_MAX; ++i)
      if (wm.objects[i]->body != BODY_NONE) g_bodied[g_bodied_count++] = wm.objects[i]->handle;
    g_demo.notes[NOTE_BODIED] = g_bodied_count;
    g_sunk = drop_lamp({p->position.x + 2.0f, -300.0f, p->position.z});
    g_grounded = drop_lamp(p->position + vector3{0.0f, 0.5f, 2.0f});
    g_demo.notes[NOTE_PLACED] = g_sunk != OBJECT_HANDLE_NONE && g_grounded != OBJECT_HANDLE_NONE;
  }
  // Starting a frame after the drop keeps the smallest result at 1, since 0 stands for not gone
  // yet; a lamp first found gone at frame 12 notes 2.
  if (frame > PLACE_AT && g_demo.notes[NOTE_SUNK_GONE_AT] == 0 && gone(g_sunk))
    g_demo.notes[NOTE_SUNK_GONE_AT] = static_cast<int32_t>(frame - PLACE_AT);
  if (frame == CHECK_AT) {
    g_demo.notes[NOTE_CHECKED] = 1;
    g_demo.notes[NOTE_GROUNDED_ALIVE] = !gone(g_grounded);
    for (int i = 0; i < g_bodied_count; ++i) g_demo.notes[NOTE_BODIED_GONE] += gone(g_bodied[i]);
  }
}

class zone_floor_game : public demo_game {};

TEST_F(zone_floor_game, what_sinks_below_a_zone_leaves_the_world_and_what_stands_on_the_ground_stays) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 1);
  // Without a loaded zone the equalities below would hold as 0 against 0.
  EXPECT_GE(r.notes[NOTE_ZONES], 1);
  EXPECT_EQ(r.notes[NOTE_NAMED], r.notes[NOTE_ZONES]);
  EXPECT_EQ(r.notes[NOTE_DISTINCT_SLOTS], r.notes[NOTE_ZONES]) << "one table entry each";
  EXPECT_EQ(r.notes[NOTE_PHANTOMS_IN_WORLD], r.notes[NOTE_ZONES]);
  EXPECT_EQ(r.notes[NOTE_PHANTOMS_BELOW_GROUND], r.notes[NOTE_ZONES]);
  EXPECT_GE(r.notes[NOTE_SUNK_GONE_AT], 1);
  EXPECT_LE(r.notes[NOTE_SUNK_GONE_AT], 3) << "the volume takes it at the next steps";
  ASSERT_EQ(r.notes[NOTE_CHECKED], 1);
  EXPECT_EQ(r.notes[NOTE_GROUNDED_ALIVE], 1);
  EXPECT_GT(r.notes[NOTE_BODIED], 0);
  EXPECT_EQ(r.notes[NOTE_BODIED_GONE], 0) << "nothing of the demo that stands on the ground";
}

}  // namespace
