#include "game/anim_wiring.h"

#include "app/startup.h"
#include "audio/audiolib.h"
#include "characters/anim/anim_audio_hooks.h"
#include "characters/anim/anim_tables.h"

bool anim_wiring_install() {
  anim_audio_hooks& audio = anim_audio_hooks_get();
  audio.foley_get_id = audiolib_foley_get_id;
  audio.voice_line_find = voice_line_find;
  return startup_hook_replace(STARTUP_SECOND_INIT, "animation triggers", anim_tables_startup_step);
}
