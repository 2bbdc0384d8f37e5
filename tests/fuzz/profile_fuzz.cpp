// The player profile and the achievements: the service's files ("profile_settings.dat",
// "achievements.dat") read from the user's folder and the profile record joined and checked. An
// input is the two files joined.
#include <vector>

#include "app/profile.h"
#include "platform/online.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> files = fuzz_split(data, size, 2);
  fuzz_put_file("profile_settings.dat", files[0].data(), files[0].size());
  fuzz_put_file("achievements.dat", files[1].data(), files[1].size());
  online_set_folder(fuzz_scratch_folder().c_str());  // forgets the achievements read before
  online_achievement_earned(ONLINE_LOCAL_USER, 3);
  profile_load(0);
  profile_operation_step();
}

void seeds(fuzz_seed_list& out) {
  online_set_folder(fuzz_scratch_folder().c_str());
  profile_reset_defaults(0);
  profile_write(0);
  profile_operation_step();
  online_achievement_award(ONLINE_LOCAL_USER, 3);
  online_achievement_award(ONLINE_LOCAL_USER, 200);
  fuzz_input settings = fuzz_read_file(fuzz_scratch_folder() + "profile_settings.dat");
  fuzz_input achievements = fuzz_read_file(fuzz_scratch_folder() + "achievements.dat");
  if (!settings.empty() && !achievements.empty()) out.push_back(fuzz_join({settings, achievements}));
}

}  // namespace

ZVK_FUZZ_TARGET(profile, seeds, run, nullptr);
