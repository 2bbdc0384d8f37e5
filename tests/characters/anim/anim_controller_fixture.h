#pragma once
// Animation controller fixtures: a small set "human" in temporary tables over one-bone clips from
// the animation writer, a player for the controller, a fixed frame time of 1/30 s and a seeded
// generator.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/frame_timer.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_playback.h"
#include "tests/characters/anim/anim_table_fixture.h"
#include "tools/anim_writer.h"

// One clip of the fixture: its path, length in frames at 60 per second, default blends in frames
// at 30 per second, and what goes inside its "Anim_file" record (flags, variants).
struct controller_clip {
  controller_clip(std::string p, uint32_t f = 60, uint32_t in = 3, uint32_t out = 3, std::string x = "", float z = 0.0f)
      : path(std::move(p)), frames(f), blend_in(in), blend_out(out), extra(std::move(x)), root_z(z) {}
  std::string path;
  uint32_t frames;
  uint32_t blend_in;
  uint32_t blend_out;
  std::string extra;
  float root_z;  // the whole root translation forward, metres
};

// A "State" or "Action" entry of a set's group.
inline std::string set_id(const char* kind, const char* id, const std::string& path) {
  return std::string("<") + kind + "><ID>" + id + "</ID>" + anim_field(path) + "</" + kind + ">";
}

inline std::string default_group(const std::string& states, const std::string& actions = "") {
  return "<Group><Group>Default</Group><States>" + states + "</States><Actions>" + actions + "</Actions></Group>";
}

inline std::string variant_record(const char* tag, const std::string& path, const char* style, float cyclic_percent,
                                  float percent, float seconds) {
  std::string text = "<Variant>";
  if (tag) text += std::string("<Anim_Tag>") + tag + "</Anim_Tag>";
  text += "<File><Filename>" + path + "</Filename></File>";
  if (style) text += std::string("<Playstyle>") + style + "</Playstyle>";
  return text + "<Cyclic_Percentage>" + std::to_string(cyclic_percent) + "</Cyclic_Percentage><Percentage>" +
         std::to_string(percent) + "</Percentage><Time>" + std::to_string(seconds) + "</Time></Variant>";
}

class anim_controller_test : public anim_tables_test {
 protected:
  void SetUp() override {
    anim_tables_test::SetUp();
    anim_lib_init();
    frame_timer_reset();
    clock_set_stepped_source();
    frame_timer_set_fixed(FRAME_US);
    frame_timer_tick();
    random_seed(1234);
    anim_controllers_init();
  }
  void TearDown() override {
    anim_controllers_init();
    anim_lib_init();
    frame_timer_reset();
    anim_tables_test::TearDown();
  }

  // Writes the tables (group "Default", the set "human" with `groups`, the transitions and blend
  // trees), loads them, binds every clip and makes the controller `c_` with a player.
  void load(const std::vector<controller_clip>& clips, const std::string& groups, const std::string& transitions = "",
            const std::string& trees = "", const std::string& more_sets = "") {
    std::string rows;
    for (const controller_clip& clip : clips) rows += anim_file_record(clip.path, clip.extra);
    write_anim_table("anim_files.xtbl", anim_files_table(rows));
    write_anim_table("anim_groups.xtbl", "<Anim_Group><Name>Default</Name></Anim_Group>");
    write_anim_table("anim_transitions.xtbl", transitions);
    write_anim_table("anim_blend_trees.xtbl", trees);
    write_anim_table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>human.xtbl</Name></Anim_Set_Filename>");
    write_anim_table("human.xtbl",
                     "<Skeleton_Set><Name>human</Name><Groups>" + groups + "</Groups></Skeleton_Set>" + more_sets);
    ASSERT_TRUE(anim_set_tables_load(-1)) << thread_scratch_text();
    for (const controller_clip& clip : clips) bind(clip);
    c_ = anim_controller_alloc("human");
    ASSERT_NE(c_, nullptr);
    player_ = anim_player_alloc(nullptr, 0);
    ASSERT_GE(player_, 0);
    c_->player = player_;
    // A player that has played a while: its handles lie above the ids of states, actions and groups.
    anim_player_resolve(player_)->play_id_counter = PLAY_IDS_USED;
  }
  void bind(const controller_clip& clip) {
    const anim_action_info* row = anim_action_info_find(clip.path.c_str());
    if (!row || (row->flags & ANIM_ROW_BLEND_TREE)) return;
    anim_clip_desc d;
    d.frames = clip.frames;
    d.blend_in = clip.blend_in;
    d.blend_out = clip.blend_out;
    d.bone_count = 1;
    anim_track_desc t;
    t.rotations = {{0, quaternion{}}, {clip.frames, quaternion{0.0f, 0.7071068f, 0.0f, 0.7071068f}}};
    d.tracks = {t};
    if (clip.root_z != 0.0f) d.root.translations = {{0, vector3{}}, {clip.frames, vector3{0.0f, 0.0f, clip.root_z}}};
    images_.emplace_back();
    ASSERT_TRUE(anim_image_write(d, &images_.back())) << thread_scratch_text();
    ASSERT_EQ(anim_bind(row->anim_index, images_.back().data(), static_cast<uint32_t>(images_.back().size()), false),
              row->anim_index);
  }

  // One frame as the game runs it: the clock, the controller, the player, the removal pass.
  void frame() {
    frame_timer_tick();
    anim_controller_update(c_);
    anim_player_update(player_, frame_time_step());
    anim_controller_remove_finished(c_);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  static int id(const char* name) {
    int state = anim_state_from_name(name);
    return state >= 0 ? state : anim_action_from_name(name);
  }
  static int row(const char* path) { return anim_action_row_find(path); }
  static int lib(const char* path) { return anim_action_info_find(path)->anim_index; }
  // The player's entry of a library animation (the last one), or null.
  const anim_play_entry* entry(int lib_anim) const {
    const anim_player_record* r = anim_player_resolve(player_);
    const anim_play_entry* found = nullptr;
    for (int i = 0; r && i < r->play_count; ++i)
      if (r->plays[i].anim == lib_anim) found = &r->plays[i];
    return found;
  }
  float target_weight(const char* path) const {
    const anim_play_entry* e = entry(lib(path));
    return e ? e->target_weight : -1.0f;
  }
  anim_slot& slot(int id_or_handle) {
    anim_slot* s = anim_controller_get_slot(id_or_handle, c_);
    EXPECT_NE(s, nullptr) << id_or_handle;
    static anim_slot none;
    return s ? *s : none;
  }

  static constexpr int32_t PLAY_IDS_USED = 100;
  static constexpr int64_t FRAME_US = 33334;  // 15 frames pass 0.5 s
  anim_controller* c_ = nullptr;
  int player_ = -1;
  std::vector<std::vector<uint8_t>> images_;
};
