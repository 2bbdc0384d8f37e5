#include "game/behaviour_hooks_wiring.h"

#include "ai/behaviour_hooks.h"
#include "audio/pa_draw.h"
#include "audio/voice_lines.h"
#include "multi/multi_modes.h"
#include "ui/hud_messages.h"

bool behaviour_hooks_wiring_install() {
  behaviour_hooks& hooks = behaviour_hooks_get();
  hooks.multi_mode_is_team_mode = multi_mode_is_team_mode;
  hooks.voice_line_group_choose = voice_line_group_choose;
  hooks.public_address_speaking = pa_speaker_active;
  hooks.hud_message_end = hud_message_end;
  return true;
}
