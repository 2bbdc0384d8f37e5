#pragma once
// The voice lines the AI asks a character to say by name: priority 3; every request is counted with
// the last name kept, so that a test sees what the character chose to say.

#include "world/object_handle.h"

struct ai_awareness;

constexpr int AI_VOICE_PRIORITY = 3;

struct ai_voice_log {
  int count = 0;
  const char* last = nullptr;
  object_handle last_speaker = OBJECT_HANDLE_NONE;
};
ai_voice_log& ai_voice_requests();
void ai_say(ai_awareness* a, const char* line);
