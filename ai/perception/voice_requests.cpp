/*
 * Records a character's request for a voice line by name in one shared log, then plays the first
 * matching id.
 */
#include "ai/perception/voice_requests.h"

#include <cstring>

#include "ai/records/awareness_state.h"
#include "characters/human_voice.h"
#include "characters/npc.h"

ai_voice_log& ai_voice_requests() {
  static ai_voice_log log;
  return log;
}

void ai_say(ai_awareness* a, const char* line) {
  npc* n = a ? a->npc : nullptr;
  if (!n || !line) return;
  ai_voice_log& log = ai_voice_requests();
  // Counted before the lookup, so a name that matches no line still shows.
  ++log.count;
  log.last = line;
  log.last_speaker = n->handle;
  for (int id = 0; id < VOICE_LINE_ID_COUNT; ++id)
    if (const char* name = voice_line_name(id); name && std::strcmp(name, line) == 0) {
      human_play_voice_line(id, n, nullptr, nullptr, AI_VOICE_PRIORITY, false, false);
      return;
    }
}
