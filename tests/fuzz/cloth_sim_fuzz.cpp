// Cloth simulation files: parsed and checked, and a parsed file simulated for a few frames (an
// accepted file must never send the step outside its arrays).
#include <string>

#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "game/render_wiring.h"
#include "render/assets/cloth.h"
#include "render/assets/cloth_library.h"
#include "tests/characters/anim_test_pose.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/cloth_sim_writer.h"

namespace {

// Loads one file into an emptied library, then drives a cloth made from it through the frame
// calls. A refused file returns early without clearing, which the clear at the start of the next
// run makes up for.
void run(const uint8_t* data, size_t size) {
  render_wiring_install();
  cloth_sims_clear();
  // The loader gets a writable copy of exactly the input's size, so the input itself stays
  // unchanged.
  std::vector<uint8_t> bytes(data, data + size);
  if (!cloth_sim_load("fuzz.sim_pc", nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0)) return;
  // A rig with every bone a file may name.
  static anim_player player;
  static anim_rig rig;
  static std::vector<uint8_t> clip;
  // The player and rig are built once, for the first accepted file, and reused after that; a
  // negative handle marks a player not yet posed. The arrays are static as well, so they last as
  // long as the rig and player set up from them.
  if (player.handle < 0) {
    static vector3 positions[ANIM_PLAYER_MAX_BONES];
    static matrix43 pose[ANIM_PLAYER_MAX_BONES];
    anim_lib_init();
    anim_test_pose::chain_rig(&rig, positions, ANIM_PLAYER_MAX_BONES);
    anim_test_pose::pose_player(&player, &rig, pose, &clip);
  }
  vector3 root;
  matrix33 orientation;
  // Index 0 is this input's file, since the library was emptied before the load. The addresses of
  // root and orientation stay good because the instance is released before run returns.
  cloth_instance* c = cloth_instance_create(cloth_sim_get(0)->name, &root, &orientation, &player);
  if (c) {
    for (int frame = 0; frame < 3; ++frame) {
      // The pose comes first so that the cloth begins its frame from the player's current bones;
      // the jobs are then submitted and finished before the next pose.
      anim_player_pose(&player);
      cloth_begin_frame(c, nullptr, anim_player_get_rig(&player), anim_player_bone_count(&player), nullptr, nullptr);
      cloth_submit_jobs();
      cloth_finish_frame();
    }
    // The instance goes before the library that holds the simulation it was created from.
    cloth_instance_release(c);
  }
  cloth_sims_clear();
}

void seeds(fuzz_seed_list& out) {
  const char* descriptions[] = {
      "<cloth><grid><rows>3</rows><columns>2</columns><pin><row>0</row></pin><shear>yes</shear>"
      "<collide>0 1</collide></grid><capsule><radius>0.2</radius></capsule>"
      "<capsule><unbounded>yes</unbounded><axis>1 0 0</axis></capsule></cloth>",
      "<cloth><substeps>3</substeps><bone><name>b</name><position>0 1 0</position></bone>"
      "<grid><rows>4</rows><pin><row>0</row><bone>b</bone></pin><rest_scale>2</rest_scale></grid></cloth>",
  };
  for (const char* d : descriptions) {
    cloth_sim_file sim;
    std::string error;
    if (cloth_desc_build_text(d, "seed", &sim, &error)) out.push_back(cloth_sim_write(sim));
  }
  fuzz_input flag = fuzz_source_file("content/cloth/flag.xml");
  // The builder takes a C string, so the file's bytes need a closing zero. A file that came back
  // empty then reads as an empty text.
  flag.push_back(0);
  cloth_sim_file sim;
  std::string error;
  if (cloth_desc_build_text(reinterpret_cast<const char*>(flag.data()), "flag", &sim, &error))
    out.push_back(cloth_sim_write(sim));
}

}  // namespace

ZVK_FUZZ_TARGET(cloth_sim, seeds, run, nullptr);
