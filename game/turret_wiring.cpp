#include "game/turret_wiring.h"

#include "app/gameplay.h"
#include "audio/foley_loops.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_fire.h"

namespace {

int loop_play(int sound, const vector3& position) { return audio_alr_play(sound, position, 1.0f); }
// MINIMAL: the audio library plays a cue at once: the door cues' start delays are not kept.
int sound_play(int sound, const vector3& position, int32_t) { return audio_sound_play(sound, position, 1.0f); }
void loop_release(int instance) { audio_sound_stop(instance, 100); }
int32_t sound_length(int sound) {
  int32_t length = 0;
  return audiolib_sound_length(sound, &length) == 0 ? length : 0;
}

}  // namespace

bool turret_wiring_install() {
  turret_services_table& s = turret_services_get();
  s.weapons_streamed_in = turret_install_weapon_hooks;
  s.turning_sound_release = turret_release_turning_sound;
  s.loop_play = loop_play;
  s.sound_move = audio_sound_set_position;
  s.loop_release = loop_release;
  s.sound_play = sound_play;
  s.sound_length_ms = sound_length;
  s.foley_play = foley_play;
  static const bool commands = turret_console_register();
  return commands && world_pass_add(WORLD_PASS_TURRETS_BEFORE, "turrets before", turrets_pre_update_pass) &&
         world_pass_add(WORLD_PASS_TURRETS_AFTER, "turrets after", turrets_post_update_pass);
}
