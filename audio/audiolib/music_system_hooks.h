#pragma once
// The music system's part in the library's start and stop and in the voice layer's groups (defined
// in music_system.cpp). The library's core calls these through this header alone, so that it never
// includes the music system, whose own calls run into the core.

// Registers the job "audiolib_music_process", reads "zvk_music.xtbl" (tables folder) and opens each
// score it names ("NAME" + ".mtbl"; a name without a file is passed over, a score that does not load
// is said) and starts the system; false when the job cannot be registered. The library's start
// calls it last.
bool audiolib_music_process();
// Stops the playing table at once, removes the job and forgets every table (their memory is the
// library pool's).
void music_system_shutdown();
// The groups' music flag: the playing table's clips paused or resumed, and the playing table stopped
// at once with the default fade.
void music_system_pause(bool pause);
void music_system_stop_playing();
