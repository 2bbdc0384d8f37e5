// Animation triggers in the running demo: a walking non-player character's base clip is given a
// foley sound at frame 10 and three prop triggers in the test's tables (at frame 4 the test prop it
// carries creates the prop its row lists on the main hand; the test prop moved to the main hand at
// frame 8, deleted at frame 12). The firing pass plays the sound in exactly the frames whose update
// passed frame 10, the made prop hangs on the hand from frame 4, and the test prop hangs on the hand
// tag, then is gone, at the marked frames.
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_tables.h"
#include "characters/anim/anim_trigger_tables.h"
#include "characters/anim_player.h"
#include "characters/human_anim.h"
#include "characters/human_instance.h"
#include "characters/npc.h"
#include "services/audio_services.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 200;
constexpr uint32_t PLACE_FRAME = 5;
constexpr uint32_t PATCH_FRAME = 40;
constexpr int SOUND_FRAME = 10;
constexpr int CREATE_FRAME = 4;
constexpr int MOVE_FRAME = 8;
constexpr int DELETE_FRAME = 12;
constexpr int TEST_PROP_TYPE = 2;  // "accessory1"
constexpr int MADE_PROP_TYPE = 3;  // the prop the test prop's row lists
constexpr int TEST_FOLEY = 4242;
constexpr int NOTE_PLACED = 0, NOTE_PATCHED = 1, NOTE_HEARD = 2, NOTE_PASSED = 3, NOTE_MISMATCH = 4, NOTE_ON_HAND = 5,
              NOTE_MOVED_AT = 6, NOTE_DELETED_AT = 7, NOTE_LAST_OWNER_OK = 8, NOTE_CREATED_AT = 9,
              NOTE_MADE_ON_HAND = 10, NOTE_MADE_BEFORE = 11;

object_handle g_walker = OBJECT_HANDLE_NONE;
object_handle g_prop = OBJECT_HANDLE_NONE;
anim_player g_player;
uint32_t g_frame = 0;
int g_sounds_before = 0;
anim_foley_sound g_sound[1];
prop_trigger g_props[3];

int player_of(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  return c ? c->player : -1;
}

void place() {
  // The test's tables patch a row every demo character shares: the zone's own characters leave, so
  // that the walker's sounds are the only ones.
  npcs_for_each([](npc* n, void*) { object_destroy(n, &world_main(), false); }, nullptr);
  const vector3 centre = world_main().stream_position;
  prop_block block;
  float xyz[3] = {centre.x, centre.y + 0.5f, centre.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  npc* n = static_cast<npc*>(object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
  if (!n || !human_create_character_instance(n) || !human_stream_in_out(n, true)) return;
  g_player.handle = player_of(n);
  n->anim = &g_player;
  n->human_flags[0] |= HUMAN_F0_FULL_ANIM_LOD;
  g_walker = n->handle;
  // The test prop: an item of the demo's table hanging from the walker.
  prop_block item_block;
  const item_info* row = item_info_find("prop_lamp");
  if (!row || !item_create_props_init(&item_block, n->position, n->orientation, row, 0, 0, -1.0f)) return;
  item* it =
      item_from_object(object_create(&world_main(), object_type_id("item"), &item_block, nullptr, OBJECT_HANDLE_NONE));
  if (!it || !object_attach_child(it, n)) return;
  it->prop_type = TEST_PROP_TYPE;
  g_prop = it->handle;
  // The lamp's row lists a lamp of the made type as its prop (the forked run's own table).
  item_info* listing = const_cast<item_info*>(row);
  if (listing->prop_count >= ITEM_PROPS_MAX) return;
  item_prop& made = listing->props[listing->prop_count++];
  made.file = "prop_lamp";
  made.type = MADE_PROP_TYPE;

  g_demo.notes[NOTE_PLACED] = 1;
}

// The walker's base clip (the heaviest state of a blend tree) gets the test's triggers.
void patch(npc* n) {
  anim_controller* c = human_anim_controller(n);
  if (!c || !c->base_slot) return;
  int row_index = c->base_slot->anim;
  if ((c->base_slot->flags & ANIM_SLOT_BLEND_TREE) && c->base_slot->tree) {
    int best = 0;
    for (int i = 1; i < c->base_slot->tree->state_count && i < ANIM_TREE_STATES; ++i)
      if (c->base_slot->state_weights[i] > c->base_slot->state_weights[best]) best = i;
    row_index = c->base_slot->tree->states[best].row;
  }
  anim_action_info* row = anim_action_row(row_index);
  if (!row) return;
  g_sound[0].frame = SOUND_FRAME;
  g_sound[0].foley_id = TEST_FOLEY;
  row->foley_sounds = g_sound;
  row->foley_count = 1;
  g_props[0] = prop_trigger{};
  g_props[0].owner = PROP_OWNER_SELF;
  g_props[0].type = TEST_PROP_TYPE;
  g_props[0].action = PROP_ACTION_MOVE;
  g_props[0].frame = MOVE_FRAME;
  g_props[0].dest_owner = PROP_OWNER_SELF;
  g_props[0].dest_tag = PROP_TAG_MAINHAND;
  g_props[1] = g_props[0];
  g_props[1].action = PROP_ACTION_DELETE;
  g_props[1].frame = DELETE_FRAME;
  g_props[1].dest_owner = -1;
  g_props[1].dest_tag = -1;
  g_props[2] = g_props[0];
  g_props[2].owner_child = TEST_PROP_TYPE;  // the lamp carried is the source
  g_props[2].type = MADE_PROP_TYPE;
  g_props[2].action = PROP_ACTION_CREATE;
  g_props[2].frame = CREATE_FRAME;
  row->prop_triggers = g_props;
  row->prop_trigger_count = 3;
  c->base_slot->fired_prop_triggers = 0;
  g_demo.notes[NOTE_PATCHED] = 1;
}

// The test's own ear on the characters' foley at objects: the count, the last sound and its owner.
struct object_sounds {
  int count = 0;
  int last_sound = -1;
  object_handle last_owner = OBJECT_HANDLE_NONE;
};
object_sounds g_heard_sounds;
void hear_object_sound(int foley_id, object_handle owner) {
  ++g_heard_sounds.count;
  g_heard_sounds.last_sound = foley_id;
  g_heard_sounds.last_owner = owner;
}

void before_think(float) {
  ++g_frame;
  if (g_frame == 1) demo_guards_at_peace();  // the walker is a VIZ soldier beside the Korid player
  if (g_frame == PLACE_FRAME) place();
  npc* n = npc_from_handle(g_walker);
  if (!n) return;
  n->move_direction = {0.0f, 0.0f, 1.0f};
  n->desired_speed = 3.0f;
  if (g_frame == PATCH_FRAME) {
    audio_services_get().foley_play_at_object = hear_object_sound;
    patch(n);
  }
  g_sounds_before = g_heard_sounds.count;
}

bool passed(int play, int frame) {
  const int32_t at = frame * ANIM_TICKS_PER_FRAME;
  return anim_player_get_previous_time(g_player.handle, play) < at &&
         at <= anim_player_get_current_time(g_player.handle, play);
}

// After the physics step: the frame's sounds against the frame the base play passed.
void observe(float) {
  npc* n = npc_from_handle(g_walker);
  if (!n || g_frame <= PATCH_FRAME || !g_demo.notes[NOTE_PATCHED]) return;
  const anim_controller* c = human_anim_controller(n);
  if (!c || !c->base_slot) return;
  const int play = c->base_slot->play;
  const bool heard = g_heard_sounds.count > g_sounds_before && g_heard_sounds.last_sound == TEST_FOLEY;
  if (heard) {
    g_demo.notes[NOTE_HEARD]++;
    if (g_heard_sounds.last_owner == n->handle) g_demo.notes[NOTE_LAST_OWNER_OK]++;
  }
  const bool due = passed(play, SOUND_FRAME);
  if (due) g_demo.notes[NOTE_PASSED]++;
  if (due != heard) g_demo.notes[NOTE_MISMATCH]++;
  // The made prop: a child of the walker of the made type, on the main hand tag.
  object* made = nullptr;
  object* child = n->first_child;
  for (int left = child ? object_child_count(n) : 0; left > 0 && child; --left, child = child->next_sibling) {
    const item* it = item_from_object(child);
    if (it && it->prop_type == MADE_PROP_TYPE && !child->is_being_destroyed()) made = child;
  }
  if (made && !g_demo.notes[NOTE_CREATED_AT]) {
    g_demo.notes[NOTE_CREATED_AT] = static_cast<int32_t>(g_frame);
    g_demo.notes[NOTE_MADE_BEFORE] = !passed(play, CREATE_FRAME);
    g_demo.notes[NOTE_MADE_ON_HAND] = made->attach && made->attach->parent_tag == n->main_hand_tag;
  }
  object* prop = object_from_handle(g_prop);
  if (passed(play, MOVE_FRAME) && prop && !g_demo.notes[NOTE_MOVED_AT]) {
    g_demo.notes[NOTE_MOVED_AT] = static_cast<int32_t>(g_frame);
    if (prop->parent_handle == n->handle && prop->attach && prop->attach->parent_tag == n->main_hand_tag)
      g_demo.notes[NOTE_ON_HAND] = 1;
  }
  if (passed(play, DELETE_FRAME) && !g_demo.notes[NOTE_DELETED_AT] && (!prop || prop->is_being_destroyed()))
    g_demo.notes[NOTE_DELETED_AT] = static_cast<int32_t>(g_frame);
}

void observer_passes(float t) {
  static bool added = false;
  if (!added) added = world_pass_add(WORLD_PASS_PLAYERS, "test walker", before_think);
  observe(t);
}

TEST_F(demo_game, a_walkers_clip_plays_its_foley_at_its_frame_and_creates_moves_then_deletes_its_props) {
  const demo_result r = run(nullptr, FRAMES, observer_passes);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 1);
  ASSERT_EQ(r.notes[NOTE_PATCHED], 1);
  // The walker's clip is 2 s long and plays slowly while it gathers speed: frame 10 passes once.
  EXPECT_GE(r.notes[NOTE_PASSED], 1) << "passings of frame 10 after the patch";
  EXPECT_EQ(r.notes[NOTE_HEARD], r.notes[NOTE_PASSED]);
  EXPECT_EQ(r.notes[NOTE_LAST_OWNER_OK], r.notes[NOTE_HEARD]) << "the sound played at the walker";
  EXPECT_EQ(r.notes[NOTE_MISMATCH], 0) << "a sound played in a frame that did not pass its frame, or the other way";
  EXPECT_GT(r.notes[NOTE_CREATED_AT], 0) << "the lamp's listed prop was made once frame 4 passed";
  EXPECT_EQ(r.notes[NOTE_MADE_BEFORE], 0) << "the prop was made before frame 4 passed";
  EXPECT_EQ(r.notes[NOTE_MADE_ON_HAND], 1) << "the made prop hangs on the main hand tag";
  EXPECT_GT(r.notes[NOTE_MOVED_AT], 0);
  EXPECT_EQ(r.notes[NOTE_ON_HAND], 1) << "the prop hangs on the main hand tag once frame 8 passed";
  EXPECT_GT(r.notes[NOTE_DELETED_AT], r.notes[NOTE_MOVED_AT]) << "the prop is gone once frame 12 passed";
}

}  // namespace
