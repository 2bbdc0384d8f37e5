#pragma once
// Why the audio engine refused the last call on this thread: every refusal (a bank that does not
// read, a cue that cannot play, a device that does not open) leaves one line here.

// The calling thread's last refusal ("" when none yet).
const char* audio_last_error();

// Sets the calling thread's refusal text; always returns false so refusals read
// `return audio_fail(...)`.
bool audio_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
