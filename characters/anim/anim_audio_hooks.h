#pragma once
// What the animation tables ask of the audio subsystem while they read the trigger tables: the
// foley id of a sound name and the voice line of a line name. The defaults answer as an audio
// library that is not running: no foley id, no voice line.

struct anim_audio_hooks {
  // 0 and the id; or an error code: -1 not running (id unwritten), -100 null name, -109 unknown.
  int (*foley_get_id)(const char* name, int* id);
  // The voice line id (bit 0x8000 for a package's line), or -1.
  int (*voice_line_find)(const char* name);
};

anim_audio_hooks& anim_audio_hooks_get();
void anim_audio_hooks_reset();
