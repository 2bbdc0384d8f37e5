#pragma once
// The counted pauses of the game flow. The first raise of a counter stops the play time, the
// game clock and the game sounds through hooks; the last lowering starts them again.
// No counter goes below 0.

struct pause_hooks {
  void (*play_time_suspend)();
  void (*play_time_resume)();
  void (*game_clock_pause)();
  void (*game_clock_resume)();
};

// The hooks the pauses call (every field non-null; defaults do nothing).
pause_hooks& pause_hooks_get();
void pause_hooks_reset();

// The game pause (popups, menus): >0 means paused.
void game_pause(bool pause_music);
bool game_resume();
int game_pause_count();

// The counted pause of the render side (message boxes). The last resume also resumes music.
void render_pause(bool flag);
bool render_resume();
int render_pause_count();

// While >0 the gameplay state's per-frame world update is skipped.
void gameplay_pause_raise();
bool gameplay_pause_lower();
int gameplay_pause_count();

void pause_counters_reset();
