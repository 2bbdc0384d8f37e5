#pragma once
// Console lines kept for play: "on_play LINE" in a console script (which runs while the level
// loads) keeps LINE and runs it at the start of the next gameplay frame, for commands that only
// act while the game is played (a camera view, a script action). Lines run in the order given and
// once; a level's end drops the ones still waiting.

constexpr int CONSOLE_ON_PLAY_LINES = 8;

// The "on_play" command (added once).
bool console_on_play_register();
// Keeps a line; false, with a message, when it is empty, too long or all places are taken.
bool console_on_play_keep(const char* line);
// Runs and forgets the kept lines (a pass of the gameplay frame), printing each with its command's
// answer.
void console_on_play_run(float frame_time);
// Forgets the kept lines.
void console_on_play_clear();
int console_on_play_waiting();
