#pragma once
// The audio's streaming: the stream types of wave banks (11), audio containers (13) and persona
// voice data (14), and the two callbacks of the library's settings that ask for a bank's container
// and read its state.

#include <cstdint>

class stream2_allocator;
struct stream2_container;

constexpr int GAME_AUDIO_WAVEBANK_STREAM_TYPE = 11;
constexpr int GAME_AUDIO_CONTAINER_STREAM_TYPE = 13;
constexpr int GAME_AUDIO_VOICE_STREAM_TYPE = 14;
// The category of the containers the audio asks for.
constexpr int GAME_AUDIO_STREAM_CATEGORY = 30;

// Registers the three types; false with a reason.
bool game_audio_stream_types_register();

// A requested container's owner: told once the container is loaded, and when it unloads (0 when
// it has no answer).
using game_audio_stream_loaded_fn = void (*)(stream2_container* container);
using game_audio_stream_unloaded_fn = int (*)(stream2_container* container);

// Opens a set of the container's file as type 13 with `allocator` (null: the system allocator),
// remembers the two callbacks and takes a reference; the container, or null when none could be had.
stream2_container* game_audio_stream_request_container(const char* name, stream2_allocator* allocator,
                                                       game_audio_stream_loaded_fn loaded,
                                                       game_audio_stream_unloaded_fn unloaded);
// The settings' request: a set of the bank's wave bank file (type 11) with a reference taken; the
// container or null.
void* game_audio_stream_request(const char* bank_name);
// The library's state of a container: 102 not loaded, 100 loading, 101 loaded, -69 failed, else 0.
int game_audio_stream_state(void* container);

// The types' callbacks (the streaming system calls them).
bool game_audio_wavebank_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                              uint32_t gpu_size);
void game_audio_wavebank_unload(const char* name, stream2_container* container);
bool game_audio_container_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                               uint32_t gpu_size);
void game_audio_container_unload(const char* name, stream2_container* container);
bool game_audio_voice_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                           uint32_t gpu_size);
void game_audio_voice_unload(const char* name, stream2_container* container);
