#pragma once
#include <cstdint>

// Console lines kept for play: "on_play LINE" in a console script (which runs while the level
// loads) keeps LINE and runs it at the start of the next gameplay frame, for commands that only
// act while the game is played (a camera view, a script action). Lines run in the order given and
// once; a level's end drops the ones still waiting. "on_frame FRAME LINE" keeps LINE for the play
// frame FRAME instead (frame 0 is the first frame of play, as an input script counts them), so that
// a scene's script can act at a set time (a teleport where walking would take too long).

constexpr int CONSOLE_ON_PLAY_LINES = 8;
constexpr int CONSOLE_ON_FRAME_LINES = 16;

// Prints a console line run from a script with its command's answer ("zvk: PROMPT> LINE", then the
// answer on lines of its own); and a failed line's report, "zvk: ORIGIN: the line failed: " with the
// answer's first line.
void console_print_answer(const char* prompt, const char* line, const char* answer);
void console_print_failed(const char* origin, const char* answer);

// The "on_play" and "on_frame" commands (added once).
bool console_on_play_register();
// Keeps a line; false, with a message, when it is empty, too long or all places are taken.
bool console_on_play_keep(const char* line);
// Runs and forgets the kept lines (a pass of the gameplay frame), printing each with its command's
// answer.
void console_on_play_run(float frame_time);
// Keeps a line for the play frame; false, with a message, as console_on_play_keep, or when the
// frame comes before one already kept (the lines run in the order of their frames).
bool console_on_frame_keep(uint32_t frame, const char* line);
// Forgets the kept lines and starts the play frames' count again.
void console_on_play_clear();
int console_on_play_waiting();
