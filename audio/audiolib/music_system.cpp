#include "audio/audiolib/music_system.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/table_check.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/music_tables.h"
#include "audio/audiolib/sound_categories.h"
#include "audio/audiolib/voice_layer.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/say_once.h"
#include "base/sync.h"
#include "base/xtbl.h"

namespace {

constexpr const char* JOB_NAME = "audiolib_music_process";
constexpr const char* LIST_FILE = "zvk_music.xtbl";
// The music volume's fade after a change of level, and the faster one from light to heavy combat.
constexpr int64_t VOLUME_FADE_MS = 2000;
constexpr int64_t VOLUME_FADE_UP_MS = 500;
constexpr int64_t VOLUME_STEP_MS = 100;

// The lists an instance is in.
enum music_list : uint8_t {
  LIST_FREE,
  LIST_LOADING,
  LIST_LOADED,  // idle, or asked to start
  LIST_PLAYING,
  LIST_PAUSED,
};

constexpr uint32_t FLAG_START = 0x02;
constexpr uint32_t FLAG_STOP = 0x10;

struct music_instance {
  char name[MUSIC_SCORE_NAME_SIZE] = {};
  uint32_t name_crc = 0;
  int32_t handle = -1;
  uint32_t flags = 0;
  music_score* score = nullptr;
  uint8_t list = LIST_FREE;
  uint16_t generation = 0;
};

struct music_globals {
  bool initialised = false;
  bool paused = false;
  int32_t current = -1;
  // The music volume now, the level it fades to and when the fade ends (0: none).
  float volume = 1.0f;
  float level_volume = 1.0f;
  int64_t deadline_ms = 0;
  bool forced = false;
  bool limited = false;
  int32_t stop_fade_ms = 0;  // the next stop's fade (0: the default)
  int64_t crossfade_until_ms = 0;
  music_instance instances[MUSIC_INSTANCES];
};

music_globals g_music;

// Guards the instances, their scores and the globals; the voice layer's lock is taken inside it.
critical_section* music_lock() { return critical_section_of<struct audiolib_music_lock>(); }

music_instance* instance_of(int32_t handle) {
  if (handle < 0) return nullptr;
  const int slot = handle & 0xffff;
  if (slot >= MUSIC_INSTANCES) return nullptr;
  music_instance& m = g_music.instances[slot];
  return m.list != LIST_FREE && m.handle == handle ? &m : nullptr;
}

music_instance* instance_named(const char* name) {
  for (music_instance& m : g_music.instances)
    if (m.list != LIST_FREE && strcasecmp(m.name, name) == 0) return &m;
  return nullptr;
}

// A free slot taken for loading, with a new generation; null when all are used.
music_instance* instance_take(const char* name) {
  for (int i = 0; i < MUSIC_INSTANCES; ++i) {
    music_instance& m = g_music.instances[i];
    if (m.list != LIST_FREE) continue;
    const uint16_t generation = static_cast<uint16_t>(m.generation >= MUSIC_GENERATION_MAX ? 1 : m.generation + 1);
    m = music_instance();
    m.generation = generation;
    m.handle = static_cast<int32_t>(static_cast<uint32_t>(i) | static_cast<uint32_t>(generation) << 16);
    snprintf(m.name, sizeof m.name, "%s", name);
    m.name_crc = crc_string(m.name, 0);
    m.list = LIST_LOADING;
    return &m;
  }
  return nullptr;
}

void instance_free(music_instance* m) {
  const uint16_t generation = m->generation;
  *m = music_instance();
  m->generation = generation;
}

// The instance exists and has not stopped.
bool voice_alive(foley_instance_handle handle) {
  int state = 0;
  return handle != -1 && audiolib_foley_get_state(handle, &state) == 0 && state != 0 && state != 6;
}

bool voice_started(foley_instance_handle handle) {
  int state = 0;
  return audiolib_foley_get_state(handle, &state) == 0 && state >= 4;
}

float foley_volume(foley_id id) {
  foley_info info;
  return audiolib_foley_get_info(id, &info) == 0 ? info.volume : 1.0f;
}

float clip_gain(const music_clip& clip) { return g_music.volume * foley_volume(clip.foley); }

// The clip's foley played, held paused until resumed or fading in over the cross-fade; -1 with the
// code when it cannot play (AUDIOLIB_CATEGORY_SILENT while the player has the music turned down).
foley_instance_handle clip_play(const music_clip& clip, bool paused, bool fade_in, int* code) {
  if (!audiolib_foley_bank_is_loaded(clip.foley)) {
    *code = AUDIOLIB_BAD_FOLEY;
    return -1;
  }
  sound_play_params p;
  sound_play_params_init(&p);
  if (paused) p.flags |= SOUND_PLAY_START_PAUSED;
  if (fade_in) {
    p.flags |= SOUND_PLAY_FADE_IN;
    p.fade_in_ms = MUSIC_CROSSFADE_MS;
  }
  const float gain = clip_gain(clip);
  p.volume = gain > VOICE_FADE_IN_START ? gain : VOICE_FADE_IN_START;  // 0 would be the foley's own
  int refused = 0;
  const foley_instance_handle handle = audiolib_foley_play(clip.foley, &p, &refused);
  if (handle == -1) *code = refused != 0 ? refused : AUDIOLIB_BAD_HANDLE;
  return handle;
}

// A clip refused only because its category is silent is still the state's clip: the score plays on
// unheard and the clip starts once the music is turned up again.
bool clip_held_silent(foley_instance_handle handle, int code) {
  return handle == -1 && code == AUDIOLIB_CATEGORY_SILENT;
}

// The clip's category can be heard, so a held clip may start (asked before playing, so that the
// wait counts no refusals).
bool clip_audible(const music_clip& clip) {
  foley_info info;
  return audiolib_foley_get_info(clip.foley, &info) == 0 && !audiolib_category_silent(info.category);
}

// MINIMAL: the audio subsystem: the music's scores: a state plays the first of its first clips that
// names a clip; the no-repeat pick among them, the lull clips and the transitions are not played.
music_clip* first_clip(const music_state& state) {
  for (int i = 0; i < state.first_count; ++i)
    if (state.first_clips[i]) return state.first_clips[i];
  return nullptr;
}

// A fading instance kept in the first free slot (or one whose instance is gone); with all four
// fading, the oldest goes at once.
void fading_add(music_score& score, foley_instance_handle handle) {
  if (handle == -1) return;
  for (foley_instance_handle& slot : score.fading) {
    if (slot != 0 && voice_alive(slot)) continue;
    slot = handle;
    return;
  }
  audiolib_foley_stop(score.fading[0]);
  for (int i = 1; i < MUSIC_FADING_SLOTS; ++i) score.fading[i - 1] = score.fading[i];
  score.fading[MUSIC_FADING_SLOTS - 1] = handle;
}

// Every clip of the instance stopped with the fade; it is idle again.
void instance_stop(music_instance* m, int32_t fade_ms) {
  if (music_score* score = m->score) {
    for (foley_instance_handle handle : {score->current_handle, score->next_handle})
      if (handle != -1) audiolib_foley_stop_fade(handle, fade_ms);
    for (foley_instance_handle& slot : score->fading) {
      if (slot != 0) audiolib_foley_stop_fade(slot, fade_ms);
      slot = 0;
    }
    score->current = score->next = nullptr;
    score->current_handle = score->next_handle = -1;
    score->state = 0;
  }
  m->flags = 0;
  m->list = LIST_LOADED;
  if (g_music.current == m->handle) {
    g_music.current = -1;
    g_music.crossfade_until_ms = 0;
  }
}

// The job's stop: the fade the stop asked for, once.
void instance_stop_requested(music_instance* m) {
  const int32_t fade = g_music.stop_fade_ms > 0 ? g_music.stop_fade_ms : MUSIC_STOP_FADE_MS;
  g_music.stop_fade_ms = 0;
  instance_stop(m, fade);
}

// The music volume moves toward its level by the remaining share of the fade each pass.
void volume_step(int64_t now_ms) {
  const float target = g_music.level_volume;
  const float difference = target - g_music.volume;
  if (difference == 0.0f) return;
  const int64_t ahead = g_music.deadline_ms - now_ms;
  if (g_music.deadline_ms != 0 && ahead >= VOLUME_STEP_MS && (difference >= 0.001f || difference <= -0.001f)) {
    g_music.volume += difference / (static_cast<float>(ahead) / VOLUME_STEP_MS);
    return;
  }
  g_music.volume = target;
  g_music.deadline_ms = 0;
}

// A start request: the clip held paused plays (or stays paused while the music is), the table plays.
void instance_begin(music_instance* m) {
  m->flags &= ~FLAG_START;
  m->list = g_music.paused ? LIST_PAUSED : LIST_PLAYING;
  if (!g_music.paused && m->score->current_handle != -1) audiolib_foley_pause(m->score->current_handle, false);
  g_music.current = m->handle;
}

// A playing table's pass: its clip kept at the music volume; a clip that stopped on its own asks the
// game to start the music again; the cross-fade ends once its time is up and the new clip plays.
// MINIMAL: the audio subsystem: the music's scores: the pass looks at its clips' instances; the
// stream thread's events of the clips (started, marker reached, stopped, dropped) and the clip that
// follows one that ends are not played.
void instance_keep(music_instance* m, int64_t now_ms) {
  music_score& score = *m->score;
  if (score.current && score.current_handle == -1) {
    if (!clip_audible(*score.current)) return;
    int failed = 0;
    score.current_handle = clip_play(*score.current, false, true, &failed);
    if (score.current_handle == -1 && !clip_held_silent(-1, failed)) {
      score.current = nullptr;
      g_music.forced = true;
    }
  } else if (score.current_handle != -1 && !voice_alive(score.current_handle)) {
    score.current = nullptr;
    score.current_handle = -1;
    if (score.state > MUSIC_CODE_SILENCE) g_music.forced = true;
  }
  if (score.current && score.current_handle != -1)
    audiolib_foley_set_volume(score.current_handle, clip_gain(*score.current), 0);
  if (g_music.crossfade_until_ms != 0 && now_ms >= g_music.crossfade_until_ms &&
      (score.current_handle == -1 || voice_started(score.current_handle)))
    g_music.crossfade_until_ms = 0;
}

// Reads a ".mtbl" file of the tables folder into the library pool; *missing when there is no file.
int score_load(const char* file, music_score** out, bool* missing) {
  char path[AUDIOLIB_PATH_SIZE];
  if (!audiolib_tables_path(path, sizeof path, file)) {
    msg_set("The music table \"%s\": the path does not fit", file);
    return MUSIC_TABLE_REFUSED;
  }
  xml_node* table = nullptr;
  if (!xtbl_open_optional(path, &table)) return MUSIC_TABLE_REFUSED;
  if (!table) {
    *missing = true;
    msg_set("The music table \"%s\" is missing", path);
    return MUSIC_TABLE_REFUSED;
  }
  table_problems problems{"music table", file};
  const int code = music_score_read(
      table, file, audiolib_memory_pool(),
      [](const char* name) {
        foley_id id = -1;
        return audiolib_foley_get_id(name, &id) == 0 ? id : -1;
      },
      &problems, out);
  xtbl_close(table);
  return code;
}

int table_open(const char* file, int* out_table, bool* missing) {
  music_instance* m = nullptr;
  {
    critical_section_guard guard(music_lock());
    if (!g_music.initialised) return AUDIOLIB_NOT_STARTED;
    if (!file || !*file) return AUDIOLIB_BAD_ARGUMENT;
    if (strlen(file) >= MUSIC_SCORE_NAME_SIZE) {
      msg_set("The music table \"%s\": the name is longer than %d characters", file, MUSIC_SCORE_NAME_SIZE - 1);
      return AUDIOLIB_BAD_ARGUMENT;
    }
    if (music_instance* known = instance_named(file)) {
      if (out_table) *out_table = known->handle;
      return 0;
    }
    m = instance_take(file);
    if (!m) {
      msg_set("The music table \"%s\": the %d music tables are all open", file, MUSIC_INSTANCES);
      return MUSIC_ALL_USED;
    }
  }
  music_score* score = nullptr;
  const int code = score_load(file, &score, missing);
  critical_section_guard guard(music_lock());
  if (code != 0) {
    instance_free(m);
    return code;
  }
  m->score = score;
  m->list = LIST_LOADED;
  if (out_table) *out_table = m->handle;
  return 0;
}

// The scores "zvk_music.xtbl" names, opened at the start; a name without its file is passed over
// (the game's music records may share a score under other names).
void listed_tables_open() {
  char path[AUDIOLIB_PATH_SIZE];
  xml_node* table = nullptr;
  if (!audiolib_tables_path(path, sizeof path, LIST_FILE) || !xtbl_open_optional(path, &table)) {
    say_once_like("audiolib", "%s\n", thread_scratch_text());
    return;
  }
  if (!table) return;
  char names[MUSIC_TABLES_MAX][MUSIC_SCORE_NAME_SIZE];
  const int count = music_table_names_read(table, LIST_FILE, names, MUSIC_TABLES_MAX);
  xtbl_close(table);
  for (int i = 0; i < count; ++i) {
    bool missing = false;
    if (table_open(names[i], nullptr, &missing) != 0 && !missing)
      say_once_like("audiolib", "%s\n", thread_scratch_text());
  }
}

}  // namespace

bool audiolib_music_job(void* user, int64_t now_ms, int64_t elapsed_ms) {
  (void)user;
  (void)elapsed_ms;
  critical_section_guard guard(music_lock());
  if (!g_music.initialised) return false;
  volume_step(now_ms);
  for (music_instance& m : g_music.instances) {
    if (m.list != LIST_LOADED && m.list != LIST_PLAYING && m.list != LIST_PAUSED) continue;
    if (m.flags & FLAG_STOP) {
      instance_stop_requested(&m);
    } else if (m.list == LIST_LOADED && (m.flags & FLAG_START)) {
      instance_begin(&m);
    } else if (m.list == LIST_PLAYING) {
      instance_keep(&m, now_ms);
    }
  }
  return false;
}

bool audiolib_music_process() {
  {
    critical_section_guard guard(music_lock());
    if (g_music.initialised) return false;
    music_instance kept[MUSIC_INSTANCES];
    for (int i = 0; i < MUSIC_INSTANCES; ++i) kept[i].generation = g_music.instances[i].generation;
    g_music = music_globals();
    for (int i = 0; i < MUSIC_INSTANCES; ++i) g_music.instances[i].generation = kept[i].generation;
  }
  if (audiolib_job_register(audiolib_music_job, JOB_NAME, nullptr) != 0) return false;
  {
    critical_section_guard guard(music_lock());
    g_music.initialised = true;
  }
  listed_tables_open();
  return true;
}

void music_system_shutdown() {
  music_system_stop_playing();
  audiolib_job_unregister(audiolib_music_job);
  critical_section_guard guard(music_lock());
  for (music_instance& m : g_music.instances) instance_free(&m);
  g_music.current = -1;
  g_music.initialised = false;
}

bool music_system_running() {
  critical_section_guard guard(music_lock());
  return g_music.initialised;
}

int music_system_load_table(const char* file, int* out_table) {
  bool missing = false;
  return table_open(file, out_table, &missing);
}

int music_system_start(int table, int state_id, float volume) {
  critical_section_guard guard(music_lock());
  if (!g_music.initialised) return AUDIOLIB_NOT_STARTED;
  music_instance* m = instance_of(table);
  if (!m || !m->score) return MUSIC_BAD_TABLE;
  if (g_music.current == table && !(m->flags & FLAG_STOP)) return 0;
  if (volume > 0.0f) {
    g_music.volume = g_music.level_volume = volume;
    g_music.deadline_ms = audiolib_now_ms() + VOLUME_FADE_MS;
  }
  if (music_instance* playing = instance_of(g_music.current)) instance_stop(playing, MUSIC_STOP_FADE_MS);
  g_music.current = -1;
  music_score& score = *m->score;
  const music_state* state = state_id != 0 ? music_score_state(score, state_id) : nullptr;
  int code = state_id;
  if (!state) {
    code = score.first_state;
    state = music_score_state(score, code);
  }
  if (!state) {
    code = MUSIC_CODE_SILENCE;
    state = &score.states[0];
  }
  score.state = static_cast<uint8_t>(code);
  // MINIMAL: the audio subsystem: the music's scores: the first clip waits for the job's next pass,
  // not for the start delay that lets the score's clips prepare.
  if (code > MUSIC_CODE_SILENCE) {
    music_clip* clip = first_clip(*state);
    if (!clip) return MUSIC_BAD_TABLE;
    int failed = 0;
    const foley_instance_handle handle = clip_play(*clip, true, false, &failed);
    if (handle == -1 && !clip_held_silent(handle, failed)) return failed;
    score.current = clip;
    score.current_handle = handle;
  }
  m->flags |= FLAG_START;
  g_music.current = table;
  return 0;
}

int music_system_transition(bool forced, int table, int state_id, float volume, int unused) {
  // MINIMAL: the audio subsystem: the music's scores: every change cross-fades at once; the forced
  // flag of the hand-over at the clip's next marker or bar line is not used.
  (void)forced;
  (void)unused;
  critical_section_guard guard(music_lock());
  if (!g_music.initialised) return AUDIOLIB_NOT_STARTED;
  music_instance* m = instance_of(table);
  if (!m || !m->score || table != g_music.current) return MUSIC_BAD_TABLE;
  music_score& score = *m->score;
  if (state_id == score.state && state_id < MUSIC_COMBAT_HEAVY) return 0;
  const music_state* state = music_score_state(score, state_id);
  if (!state) return MUSIC_BAD_TABLE;
  music_clip* clip = state_id > MUSIC_CODE_SILENCE ? first_clip(*state) : nullptr;
  if (state_id > MUSIC_CODE_SILENCE && !clip) return MUSIC_BAD_TABLE;
  if (volume >= 0.0f) {
    const bool light_to_heavy = (music_state_record_code(score.state << 4) == MUSIC_COMBAT_LIGHT) &&
                                music_state_record_code(state_id) == MUSIC_COMBAT_HEAVY;
    g_music.level_volume = volume;
    g_music.deadline_ms = audiolib_now_ms() + (light_to_heavy ? VOLUME_FADE_UP_MS : VOLUME_FADE_MS);
  }
  if (clip && clip == score.current && (score.current_handle == -1 || voice_alive(score.current_handle))) {
    score.state = static_cast<uint8_t>(state_id);
    return 0;
  }
  foley_instance_handle incoming = -1;
  if (clip) {
    int failed = 0;
    incoming = clip_play(*clip, m->list != LIST_PLAYING, true, &failed);
    if (incoming == -1 && !clip_held_silent(incoming, failed)) return failed;
  }
  if (score.current_handle != -1) {
    audiolib_foley_stop_fade(score.current_handle, MUSIC_CROSSFADE_MS);
    fading_add(score, score.current_handle);
  }
  score.current = clip;
  score.current_handle = incoming;
  score.state = static_cast<uint8_t>(state_id);
  g_music.crossfade_until_ms = audiolib_now_ms() + MUSIC_CROSSFADE_MS;
  return 0;
}

int music_system_stop(int table, int fade_ms) {
  // MINIMAL: the audio subsystem: the music's scores: a stop fades the clips out; the exit track of
  // the state that may end the music is not played.
  critical_section_guard guard(music_lock());
  if (!g_music.initialised) return AUDIOLIB_NOT_STARTED;
  if (table != g_music.current) return AUDIOLIB_BAD_ARGUMENT;
  music_instance* m = instance_of(table);
  if (!m) return MUSIC_BAD_TABLE;
  if (!m->score) return MUSIC_NO_SCORE;
  g_music.stop_fade_ms = fade_ms;
  m->flags |= FLAG_STOP;
  return 0;
}

bool music_system_busy(int table) {
  critical_section_guard guard(music_lock());
  return g_music.initialised && table == g_music.current && g_music.crossfade_until_ms != 0;
}

bool music_system_can_leave() {
  // MINIMAL: the audio subsystem: the music's scores: no clip is an end section, so the music may
  // always leave its state.
  return true;
}

int music_system_current_table() {
  critical_section_guard guard(music_lock());
  return g_music.initialised ? g_music.current : -1;
}

int music_system_state_id(int table) {
  critical_section_guard guard(music_lock());
  const music_instance* m = g_music.initialised && table == g_music.current ? instance_of(table) : nullptr;
  return m && m->score ? m->score->state : 0;
}

void music_system_set_limited(bool limited) {
  critical_section_guard guard(music_lock());
  g_music.limited = limited;
}

bool music_system_limited() {
  critical_section_guard guard(music_lock());
  return g_music.limited;
}

bool music_system_forced() {
  critical_section_guard guard(music_lock());
  return g_music.initialised && g_music.forced;
}

void music_system_clear_forced() {
  critical_section_guard guard(music_lock());
  g_music.forced = false;
}

void music_system_pause(bool pause) {
  critical_section_guard guard(music_lock());
  if (!g_music.initialised) return;
  g_music.paused = pause;
  music_instance* m = instance_of(g_music.current);
  if (!m || !m->score) return;
  const uint8_t from = pause ? LIST_PLAYING : LIST_PAUSED;
  if (m->list != from) return;
  m->list = pause ? LIST_PAUSED : LIST_PLAYING;
  for (foley_instance_handle handle : {m->score->current_handle, m->score->next_handle})
    if (handle != -1) audiolib_foley_pause(handle, pause);
  if (!pause && !m->score->current && m->score->state > MUSIC_CODE_SILENCE) g_music.forced = true;
}

void music_system_stop_playing() {
  critical_section_guard guard(music_lock());
  if (music_instance* m = instance_of(g_music.current)) instance_stop(m, MUSIC_STOP_FADE_MS);
}
