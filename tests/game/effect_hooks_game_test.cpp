// The effects the game wires into the folders below it, asked in the running demo game: an action
// node's hotspot runs looping until the node takes it away, a turret's alternate-fire effect rides
// the vehicle's tag, a machine's intensity reaches its running effects' first parameter, a blast's
// disturbance lands in the undergrowth's removal queue (the render hand-off empties it), and a
// car's impacts and scrapes raise the material events of its metal against what it touched.
#include "destruction/machine_movers.h"
#include "destruction/material_effect_requests.h"
#include "destruction/object_mover.h"
#include "effects/effect_tables.h"
#include "effects/explosions.h"
#include "effects/object_effect.h"
#include "tests/game/demo_game.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "weapons/turret.h"
#include "world/level/foliage.h"
#include "world/level_object_state.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/materials.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 40;
constexpr uint32_t ASK_FRAME = 30;

constexpr int NOTE_FRAME = 0, NOTE_HOTSPOT_RUNS = 1, NOTE_HOTSPOT_STOPPED = 2, NOTE_CAR_FOUND = 3, NOTE_ON_TAG = 4,
              NOTE_MACHINE_FOUND = 5, NOTE_INTENSITY = 6, NOTE_QUEUE_FULL = 7, NOTE_QUEUE_EMPTIED = 8,
              NOTE_CAR_BODY = 9, NOTE_IMPACT = 10, NOTE_SCRAPE = 11, NOTE_ON_GROUND = 12;

constexpr float INTENSITY = 0.625f;

// The node hotspot is the demo's looping fire at a point above the player start.
void ask_hotspot() {
  const int row = effect_find_index("fire_loop");
  const object* p = object_from_handle(local_player_handle());
  if (row < 0 || !p) return;
  level_node_hooks& hooks = level_node_hooks_get();
  const object_handle h = hooks.hotspot_effect_start(row, p->position + vector3{0.0f, 3.0f, 0.0f}, matrix33{});
  const object_effect* e = object_effect_from_handle(h);
  g_demo.notes[NOTE_HOTSPOT_RUNS] = e && e->looping && e->stop_level < 1;
  hooks.hotspot_effect_stop(h);
  g_demo.notes[NOTE_HOTSPOT_STOPPED] = e && object_effect_from_handle(h) == e && e->stop_level == 1;
}

// Effects attached to the object at the tag.
int effects_on(const object* host, int tag) {
  int n = 0;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_EFFECT_TYPE];
  for (int i = 0; i < list.count; ++i) {
    const object_effect* e = object_effect_from_object(w.objects[list.items[i]]);
    n += e && e->parent_handle == host->handle && e->host_tag == tag;
  }
  return n;
}

void ask_tag_effect() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  object* car = list.count > 0 ? w.objects[list.items[0]] : nullptr;
  const int tag = car ? car->find_tag("exhaust") : -1;
  const int row = effect_find_index("muzzle_smoke");
  g_demo.notes[NOTE_CAR_FOUND] = tag >= 0 && row >= 0;
  if (tag < 0 || row < 0) return;
  const int before = effects_on(car, tag);
  turret_services_get().effect_on_tag(row, car, tag);
  g_demo.notes[NOTE_ON_TAG] = effects_on(car, tag) - before;
}

// A mover of the demo with a level-object state (a crate) given a running effect in its first
// effect slot, as its default effects would fill it, takes the intensity in that effect.
void ask_intensity() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  object_mover* mover = nullptr;
  for (int i = 0; i < list.count && !mover; ++i) {
    auto* m = dynamic_cast<object_mover*>(w.objects[list.items[i]]);
    if (m && m->level_state) mover = m;
  }
  const int row = effect_find_index("fire_loop");
  g_demo.notes[NOTE_MACHINE_FOUND] = mover && row >= 0;
  if (!mover || row < 0) return;
  const object_handle h = effect_create_by_index(row, mover->position, matrix33{}, true, OBJECT_HANDLE_NONE, -1,
                                                 OBJECT_HANDLE_NONE, 1.0f, false, 0);
  const object_handle kept = mover->level_state->effects[0];
  mover->level_state->effects[0] = h;
  machine_mover_hooks_get().effect_intensity(mover, INTENSITY);
  mover->level_state->effects[0] = kept;
  float value = 0.0f;
  g_demo.notes[NOTE_INTENSITY] = object_effect_param(object_effect_from_handle(h), 0, &value) && value == INTENSITY;
  object_effect_stop(object_effect_from_handle(h), 1);
}

object* first_of(uint8_t type, uint8_t subtype) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (o && o->subtype == subtype) return o;
  }
  return nullptr;
}

// The newest material effect request: 1 when it is of the kind, plays the named effect, follows the
// object and is forced as asked.
int newest_request_is(int count_before, int kind, const char* effect, const object* follows, bool forced) {
  if (material_effect_request_count() != count_before + 1) return 0;
  const material_effect_request* r = material_effect_request_at(count_before);
  return r && r->kind == kind && r->effect_id == effect_find_index(effect) && r->object == follows->handle &&
         (r->forced != 0) == forced;
}

// A concrete surface the car touches.
class concrete_wall : public object {
 public:
  const char* get_class_name() override { return "concrete_wall"; }
  void release() override {}
  uint8_t get_hit_material(uint32_t, int, body_handle) override { return material_id_from_name("concrete"); }
};

// Points on the demo car's body (metal) against concrete, near the camera: the impact of the local
// player's car plays concrete's chips against metal, forced; the scrape its sparks; against the
// ground (no object) the car's metal plays nothing.
void ask_vehicle_events() {
  object* car = first_of(OBJECT_TYPE_VEHICLE, 4);
  g_demo.notes[NOTE_CAR_BODY] = car != nullptr;
  if (!car) return;
  concrete_wall wall;
  const vector3 at = car->position + car->orientation.up * 0.6f;
  const vehicle_contact_hooks& hooks = vehicle_contact_hooks_get();
  int before = material_effect_request_count();
  hooks.material_impact(VEHICLE_MATERIAL_EVENT_IMPACT, car, &wall, 1, at + car->orientation.forward * 1.5f, true);
  g_demo.notes[NOTE_IMPACT] = newest_request_is(before, MATERIAL_EFFECT_IMPACT, "concrete_on_metal", car, true);
  before = material_effect_request_count();
  hooks.material_scrape(VEHICLE_MATERIAL_EVENT_SCRAPE, car, &wall, 2, at - car->orientation.forward * 1.5f);
  g_demo.notes[NOTE_SCRAPE] = newest_request_is(before, MATERIAL_EFFECT_SCRAPE, "sparks_trail", car, false);
  before = material_effect_request_count();
  hooks.material_impact(VEHICLE_MATERIAL_EVENT_IMPACT, car, nullptr, 2, at, false);
  g_demo.notes[NOTE_ON_GROUND] = material_effect_request_count() - before;
}

void ask(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == ASK_FRAME + 1) {
    g_demo.notes[NOTE_QUEUE_EMPTIED] = undergrowth_removal_request_add({1, 0, vector3{}, 1.0f});
    return;
  }
  if (frame != ASK_FRAME) return;
  ask_hotspot();
  ask_tag_effect();
  ask_intensity();
  ask_vehicle_events();
  for (int i = 0; i < FOLIAGE_REMOVAL_QUEUE; ++i) explosion_hooks_get().foliage_disturb(vector3{}, 2.0f, i % 2 == 0);
  g_demo.notes[NOTE_QUEUE_FULL] = !undergrowth_removal_request_add({1, 0, vector3{}, 1.0f});
}

class effect_hooks_game : public demo_game {};

TEST_F(effect_hooks_game, nodes_turrets_machines_and_blasts_reach_the_effects) {
  const demo_result r = run(nullptr, FRAMES, ask);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_HOTSPOT_RUNS], 1) << "a hotspot loops until it is taken away";
  EXPECT_EQ(r.notes[NOTE_HOTSPOT_STOPPED], 1) << "taking it away stops its emission";
  ASSERT_EQ(r.notes[NOTE_CAR_FOUND], 1) << "the demo car and its exhaust tag";
  EXPECT_EQ(r.notes[NOTE_ON_TAG], 1) << "one effect attached at the car's tag";
  ASSERT_EQ(r.notes[NOTE_MACHINE_FOUND], 1) << "a mover of the demo with a level-object state";
  EXPECT_EQ(r.notes[NOTE_INTENSITY], 1) << "its running effect took the intensity as its first parameter";
  EXPECT_EQ(r.notes[NOTE_QUEUE_FULL], 1) << "every disturbance was queued, nano-rifle ones too";
  EXPECT_EQ(r.notes[NOTE_QUEUE_EMPTIED], 1) << "the render hand-off took them";
  ASSERT_EQ(r.notes[NOTE_CAR_BODY], 1) << "a car of the demo";
  EXPECT_EQ(r.notes[NOTE_IMPACT], 1) << "a car's impact on concrete chips it";
  EXPECT_EQ(r.notes[NOTE_SCRAPE], 1) << "a car scraping concrete throws sparks that follow it";
  EXPECT_EQ(r.notes[NOTE_ON_GROUND], 0) << "metal on the ground lists no effect";
}

}  // namespace
