// The gameplay frame of the running demo game, recorded pass by pass: it runs every pass of the
// game's list (game/frame_passes.cpp) once, in the list's order and at the list's places, and
// nothing else; and that order is the one the world update calls the subsystems in. The human
// passes of the list run their entries of the characters' pass table.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/gameplay_tables.h"
#include "base/message.h"
#include "characters/human_passes.h"
#include "game/frame_passes.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 12, WATCHED_FRAME = 6;

// Every pass of one frame, in the order the world update calls the subsystems. The subsystems
// not built yet (navigation, ladders, multiplayer destruction, human poses, air strikes, scripts
// and radio, zones, activities) have no pass.
const char* const EXPECTED[] = {
    // Before the physics step. The frame's start: the control context, the console lines kept for
    // play.
    "control context", "console on play",
    // Weapons.
    "weapon refire timers", "weapon class steps",
    // The explosion queue.
    "explosion requests",
    // Among the others: the camera while a cinematic plays.
    "cinematic camera", "ai frame update", "navigation frame update", "navigation repair", "ai sight pairs",
    // Convoys and the spawn nodes (the squads are cared for in the hub's world-state step).
    "convoys", "spawn nodes",
    // Destruction, with the movers' fades and events.
    "general mover states", "destruction manager", "mover fades and events",
    // The camera.
    "camera look input",
    // The gameplay-table hub's hook.
    "gameplay hub",
    // The animation library.
    "animation library",
    // Turrets.
    "turrets before physics",
    // The vehicles' doors and door uses.
    "vehicle interaction",
    // Players.
    "players' update", "player aim", "player hold",
    // The non-player characters' thinking.
    "npcs' think",
    // Hazards to humans.
    "humans burning",
    // Items.
    "salvage pieces", "items before physics",
    // Debris (the voice lines run with the audio, after the physics step).
    "destruction debris", "debris objects",
    // Character rigs.
    "players' rigs", "npcs' rigs",
    // Vehicles before physics: the AI's vehicle pass, then every living vehicle.
    "vehicles before physics",
    // Human locomotion and the animation of every human rig.
    "humans' locomotion", "humans' root motion", "animation jobs",
    // The physics step.
    "physics step",
    // After it: ragdolls and character controllers.
    "character controllers",
    // Vehicles after physics.
    "vehicles after physics", "automobile drive report", "flyer flight report",
    // Destruction's work after the step.
    "general mover anchors", "rubble and links", "destruction effects",
    // Safehouses.
    "safehouses",
    // Humans after physics.
    "humans after physics", "cloth jobs", "player distance",
    // Projectiles.
    "projectiles",
    // Turrets.
    "turrets after physics",
    // The camera.
    "gameplay camera",
    // The players' weapon use.
    "held weapon triggers", "weapon upkeep",
    // Attachments.
    "human bone attachments", "cloth poses", "object attachments",
    // Items.
    "carried object contacts", "items after physics",
    // Trigger regions.
    "trigger regions",
    // Destruction and explosions again.
    "shape cutters",
    // Highlights.
    "humans' render updates",
    // Effects.
    "wind", "ambient weather", "backpacks", "effect objects", "tracers", "sight blockers", "glass",
    // Audio.
    "voice lines",
    // Restricted areas and ambush regions.
    "restricted areas", "ambush regions",
    // The render glue.
    "camera publish", "moved objects", "radial blur",
    // Then the gameplay state's own calls: the world update and the checkpoint.
    "spatial index flush", "world update", "time of day", "checkpoint"};
constexpr int EXPECTED_COUNT = sizeof EXPECTED / sizeof EXPECTED[0];

// The vehicles' and level objects' passes at the places of the world update they belong to:
// the doors and door uses after the turrets and before the players, the vehicles around the
// physics step, the convoys and spawn nodes with the AI's early work, the debris objects beside
// destruction's debris, the restricted areas and ambushes late in the frame.
const struct {
  const char* name;
  world_pass_slot slot;
} PLACES[] = {
    {"convoys", WORLD_PASS_CONVOYS},
    {"spawn nodes", WORLD_PASS_CONVOYS},
    {"gameplay hub", WORLD_PASS_HUB},
    {"vehicle interaction", WORLD_PASS_VEHICLE_INTERACTION},
    {"destruction debris", WORLD_PASS_DEBRIS},
    {"debris objects", WORLD_PASS_DEBRIS},
    {"vehicles before physics", WORLD_PASS_VEHICLES_BEFORE},
    {"vehicles after physics", WORLD_PASS_VEHICLES_AFTER},
    {"automobile drive report", WORLD_PASS_VEHICLES_AFTER},
    {"flyer flight report", WORLD_PASS_VEHICLES_AFTER},
    {"restricted areas", WORLD_PASS_RESTRICTED_AREAS},
    {"ambush regions", WORLD_PASS_RESTRICTED_AREAS},
    {"safehouses", WORLD_PASS_HUMANS_AFTER},
    {"trigger regions", WORLD_PASS_MOVERS_TRIGGERS},
};

// The hub's per-frame hooks, in the order the game added them: the civilians' assist right after
// the alert, the action nodes and the mission start nodes just before the roadblocks, the ambient
// army events last of all.
const char* const HUB_HOOKS[] = {"script points",
                                 "alert",
                                 "civilians joining",
                                 "action nodes",
                                 "mission start nodes",
                                 "roadblocks",
                                 "placed lights",
                                 "held item textures",
                                 "ambient props and population",
                                 "spawn type policies",
                                 "machine movers",
                                 "ambient vehicle director",
                                 "ambient army events"};
constexpr int HUB_HOOK_COUNT = sizeof HUB_HOOKS / sizeof HUB_HOOKS[0];

// Notes: the passes of the recorded frame, those of them that are not in the game's list at its
// place, the hub's frame hooks, then each hook's place in HUB_HOOKS plus one (0 for one not in
// it), then each pass's place in the game's list plus one, a byte each.
constexpr int NOTE_PASSES = 0, NOTE_STRANGERS = 1, NOTE_HUB_COUNT = 2, NOTE_HUB = 3, HUB_NOTES = 4;
constexpr int HUB_MAX = HUB_NOTES * 4;
constexpr int NOTE_ORDER = NOTE_HUB + HUB_NOTES;
constexpr int ORDER_MAX = (DEMO_NOTES - NOTE_ORDER) * 4;
constexpr char OBSERVER[] = "test observer";

int g_last_slot = WORLD_PASS_DESTRUCTION_AFTER_STEP;  // the observer's place, where the watch begins
int g_frames_begun = 0;
uint8_t g_order[ORDER_MAX];

int list_index(world_pass_slot slot, const char* name) {
  int count = 0;
  const world_pass* list = frame_passes(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(list[i].name, name) == 0) return list[i].slot == slot ? i : -1;
  return -1;
}

// A slot lower than the last begins a frame: the first such frame is recorded, the next ends it.
void watch(world_pass_slot slot, const char* name) {
  if (slot < g_last_slot && ++g_frames_begun == 2) {
    world_pass_watch_set(nullptr);
    std::memcpy(&g_demo.notes[NOTE_ORDER], g_order, sizeof g_order);
    return;
  }
  g_last_slot = slot;
  if (g_frames_begun != 1 || std::strcmp(name, OBSERVER) == 0) return;
  const int index = list_index(slot, name);
  if (index < 0) ++g_demo.notes[NOTE_STRANGERS];
  const int at = g_demo.notes[NOTE_PASSES]++;
  if (at < ORDER_MAX) g_order[at] = static_cast<uint8_t>(index + 1);
}

void record_hub_hooks() {
  const gameplay_hook_list& hooks = gameplay_hooks(GAMEPLAY_HOOK_FRAME);
  g_demo.notes[NOTE_HUB_COUNT] = hooks.count;
  uint8_t places[HUB_MAX] = {};
  for (int i = 0; i < hooks.count && i < HUB_MAX; ++i)
    for (int k = 0; k < HUB_HOOK_COUNT; ++k)
      if (std::strcmp(hooks.hooks[i].name, HUB_HOOKS[k]) == 0) places[i] = static_cast<uint8_t>(k + 1);
  std::memcpy(&g_demo.notes[NOTE_HUB], places, sizeof places);
}

void observe(float) {
  static uint32_t frame = 0;
  if (++frame != WATCHED_FRAME) return;
  world_pass_watch_set(watch);
  record_hub_hooks();
}

class frame_order : public demo_game {};

TEST_F(frame_order, a_gameplay_frame_runs_the_games_list_in_the_order_of_the_world_update) {
  int count = 0;
  const world_pass* list = frame_passes(&count);
  static_assert(EXPECTED_COUNT <= ORDER_MAX);
  ASSERT_LT(count, 255) << "a pass's place in the list fits a byte";
  std::vector<std::string> listed;
  for (int i = 0; i < count; ++i) listed.push_back(list[i].name);
  EXPECT_EQ(listed, std::vector<std::string>(EXPECTED, EXPECTED + EXPECTED_COUNT));
  for (const auto& place : PLACES) {
    const world_pass* pass = frame_pass_find(place.name);
    ASSERT_NE(pass, nullptr) << place.name;
    EXPECT_EQ(pass->slot, place.slot) << place.name << " runs at another place of the world update";
  }

  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_STRANGERS], 0) << "every pass that ran is the game's list's, at its place";
  ASSERT_LE(r.notes[NOTE_PASSES], ORDER_MAX);
  uint8_t order[ORDER_MAX];
  std::memcpy(order, &r.notes[NOTE_ORDER], sizeof order);
  std::vector<std::string> ran;
  for (int i = 0; i < r.notes[NOTE_PASSES]; ++i)
    ran.push_back(order[i] > 0 && order[i] <= count ? list[order[i] - 1].name : "?");
  EXPECT_EQ(ran, std::vector<std::string>(EXPECTED, EXPECTED + EXPECTED_COUNT));

  ASSERT_LE(r.notes[NOTE_HUB_COUNT], HUB_MAX);
  uint8_t hub[HUB_MAX];
  std::memcpy(hub, &r.notes[NOTE_HUB], sizeof hub);
  std::vector<std::string> hooks;
  for (int i = 0; i < r.notes[NOTE_HUB_COUNT]; ++i) hooks.push_back(hub[i] > 0 ? HUB_HOOKS[hub[i] - 1] : "?");
  EXPECT_EQ(hooks, std::vector<std::string>(HUB_HOOKS, HUB_HOOKS + HUB_HOOK_COUNT));
}

// The human passes of the game's list, each recording its entry of the characters' pass table,
// around a physics step that records itself.
std::vector<std::string> g_ran;

TEST(frame_order_humans, one_frame_runs_the_human_passes_in_their_order_once_each) {
  human_pass_table& t = human_pass_table_get();
  t.players_update = [](float) { g_ran.push_back("players think"); };
  t.npcs_think = [](float) { g_ran.push_back("npcs think"); };
  t.hazards = [](float) { g_ran.push_back("hazards"); };
  t.players_rig = [](float) { g_ran.push_back("players rig"); };
  t.npcs_rig = [](float) { g_ran.push_back("npcs rig"); };
  t.locomotion = [](float) { g_ran.push_back("locomotion"); };
  t.root_motion = [](float) { g_ran.push_back("root motion"); };
  t.controllers = [](float) { g_ran.push_back("controllers"); };
  t.post_physics = [](float) { g_ran.push_back("post physics"); };
  t.players_weapons = [](float) { g_ran.push_back("players weapons"); };
  t.attachments = [](float) { g_ran.push_back("attachments"); };
  const char* const human_passes[] = {
      "players' update",      "npcs' think",          "humans burning",        "players' rigs",
      "npcs' rigs",           "humans' locomotion",   "humans' root motion",   "character controllers",
      "humans after physics", "held weapon triggers", "human bone attachments"};
  std::vector<world_pass> humans;
  int count = 0;
  const world_pass* list = frame_passes(&count);
  for (int i = 0; i < count; ++i)
    for (const char* name : human_passes)
      if (std::strcmp(list[i].name, name) == 0) humans.push_back(list[i]);
  ASSERT_EQ(humans.size(), std::size(human_passes));
  ASSERT_TRUE(world_passes_install(humans.data(), static_cast<int>(humans.size()))) << thread_scratch_text();
  ASSERT_TRUE(world_pass_add(WORLD_PASS_PHYSICS_STEP, "physics step", [](float) { g_ran.push_back("physics"); }));
  g_ran.clear();
  gameplay_frame();
  const std::vector<std::string> expected = {"players think", "npcs think",   "hazards",         "players rig",
                                             "npcs rig",      "locomotion",   "root motion",     "physics",
                                             "controllers",   "post physics", "players weapons", "attachments"};
  EXPECT_EQ(g_ran, expected);
  world_passes_clear();
  human_pass_table_reset();
}

}  // namespace
