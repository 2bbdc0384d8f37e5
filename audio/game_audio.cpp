/*
 * Runs the game's side of the audio library: starting and stopping it, the per-frame environment,
 * wind and low-health effects, and the choice between flat and positioned sounds at objects.
 * Everything it remembers sits in g_layer, while questions about the world go through the
 * replaceable functions in g_hooks. Each update hands the listener to the library first; the
 * probes then cast rays from it to estimate how enclosed it is, and the wind sound takes that
 * estimate as a parameter. Initialisation must start the library before the game audio table is
 * loaded, because the table's names are resolved to library ids.
 */
#include "audio/game_audio.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "app/tweak.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/game_audio_stream.h"
#include "audio/music.h"
#include "base/frame_timer.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/player.h"
#include "effects/weather.h"
#include "physics/casts.h"
#include "physics/physics_world_state.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

// The row's place in the table is only the visiting order; `probe` is the index into
// g_layer.probes and the number given to the library.
struct probe_row {
  int probe;
  vector3 direction;
  float weight;
};

// The probes in the order they are visited, each with its direction and its weight in the
// environment factor.
constexpr probe_row PROBE_ROWS[GAME_AUDIO_PROBES] = {
    {0, {0.0f, 1.0f, 0.0f}, 2.0f},          {1, {0.0f, -1.0f, 0.0f}, 0.1f},
    {16, {-1.0f, 0.707f, 0.0f}, 1.0f},      {20, {1.0f, -0.353f, 0.0f}, 0.1f},
    {2, {0.0f, 0.0f, 1.0f}, 0.5f},          {6, {0.0f, 0.0f, -1.0f}, 0.5f},
    {12, {1.0f, 0.707f, 0.0f}, 1.0f},       {24, {-1.0f, -0.353f, 0.0f}, 0.1f},
    {14, {0.0f, 0.707f, -1.0f}, 1.0f},      {18, {0.0f, -0.353f, 1.0f}, 0.1f},
    {8, {-1.0f, 0.0f, 0.0f}, 0.5f},         {4, {1.0f, 0.0f, 0.0f}, 0.5f},
    {22, {0.0f, -0.353f, -1.0f}, 0.1f},     {10, {0.0f, 0.707f, 1.0f}, 1.0f},
    {17, {-0.707f, 0.707f, 0.707f}, 1.0f},  {21, {0.707f, -0.353f, -0.707f}, 0.1f},
    {11, {0.707f, 0.707f, 0.707f}, 1.0f},   {23, {-0.707f, -0.353f, -0.707f}, 0.1f},
    {9, {-0.707f, 0.0f, 0.707f}, 0.5f},     {5, {0.707f, 0.0f, -0.707f}, 0.5f},
    {15, {-0.707f, 0.707f, -0.707f}, 1.0f}, {19, {0.707f, -0.353f, 0.707f}, 0.1f},
    {13, {0.707f, 0.707f, -0.707f}, 1.0f},  {25, {-0.707f, -0.353f, 0.707f}, 0.1f},
    {3, {0.707f, 0.0f, 0.707f}, 0.5f},      {7, {-0.707f, 0.0f, -0.707f}, 0.5f},
};

constexpr float HIT_MERGE_DISTANCE = 0.4f;
// A rise in health of more than this in one step is eased in by the low-health filter; smaller
// rises and all falls are taken at once.
constexpr float HEALTH_RISE_SMOOTHED = 0.05f;
constexpr int32_t NO_TIMER = -1;

float g_falling_wind_mult = 1.0f;
float g_falling_wind_max = GAME_AUDIO_WIND_MAX;

// The entries point at the variables that wind_intensity_now reads on each call, so a changed
// value takes effect at the next wind step.
const tweak_variable TWEAKS[] = {
    tweak_of("Falling_wind_speed_increase_mult", &g_falling_wind_mult),
    tweak_of("Falling_wind_speed_max_increase", &g_falling_wind_max),
};

struct layer_state {
  bool sound_on = false;
  bool initialised = false;
  game_audio_table table;
  game_audio_probe probes[GAME_AUDIO_PROBES];
  int next_row = 0;
  float environment_factor = 0.0f;
  int32_t wind_reference = -1;
  int32_t wind = -1;
  // The last values sent to the wind sound; -1 means none sent, which differs from the positive
  // intensity of a running wind and so forces a send.
  float wind_intensity = -1.0f;
  float wind_environment = -1.0f;
  float last_health = 1.0f;
  // The time at which the filter may set in, or NO_TIMER while health is not low.
  int64_t filter_engage_ms = NO_TIMER;
  float filter_amount = 0.0f;
  float filter_volume = 1.0f;
};

layer_state g_layer;

// ---- the default questions to the world ----

int physics_ray_hits(const vector3& from, const vector3& to, game_audio_hit* out, int capacity) {
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.hit_mode = PHYSICS_HIT_ALL;
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits)) return 0;
  int count = 0;
  // With no materials loaded the lookup is skipped and each hit gets the class of a null material,
  // which is 1.
  const bool materials = materials_main().material_count > 0;
  for (int i = 0; i < hits.count() && count < capacity; ++i) {
    game_audio_hit& h = out[count++];
    h.fraction = hits[i].fraction;
    h.position = hits[i].position;
    h.object = hits[i].object;
    h.material_class = game_audio_material_class(materials ? material_from_id(hits[i].material_id_a) : nullptr);
  }
  return count;
}

bool local_player_state(game_audio_player* out) {
  player* p = local_player_get();
  if (!p) return false;
  *out = game_audio_player();
  out->handle = p->handle;
  out->vehicle = p->vehicle_handle;
  // A player without a maximum counts as fully healthy, which avoids a division by zero and keeps
  // the filter off.
  out->health = p->max_hit_points > 0 ? p->hit_points / static_cast<float>(p->max_hit_points) : 1.0f;
  if (automobile* car = automobile_from_handle(p->vehicle_handle)) {
    // Falling is only worked out for an automobile, when none of its wheels touches the ground;
    // otherwise the field keeps its default.
    out->falling = !automobile_any_wheel_on_ground(car);
    vector3 velocity;
    vehicle_get_chassis_velocity(car, &velocity);
    out->vertical_speed = velocity.y;
  }
  return true;
}

bool world_object_place(object_handle handle, vector3* position, object_handle* parent) {
  object* obj = object_from_handle(handle);
  if (!obj) return false;
  *position = obj->position;
  *parent = obj->parent_handle;
  return true;
}

// Answers the camera_detached hook: false means the camera is not detached, so sounds of the local
// player can be played flat.
bool camera_attached() { return false; }
int hud_normal() { return 0; }
float frame_time() { return frame_time_step(); }

game_audio_hooks default_hooks() {
  game_audio_hooks h;
  h.ray_hits = physics_ray_hits;
  h.player = local_player_state;
  h.object_place = world_object_place;
  h.camera_detached = camera_attached;
  h.hud_state = hud_normal;
  h.frame_seconds = frame_time;
  h.wind_speed = weather_wind_speed;
  return h;
}

game_audio_hooks g_hooks = default_hooks();

// ---- start-up ----

// The game's job on the audio thread: it holds the game's place among the jobs and never finishes.
bool game_audio_process(void*, int64_t, int64_t) { return false; }

// Name lookup for the table reader; a name the library does not know becomes -1.
int game_foley_of(const char* name) {
  foley_id id = -1;
  return audiolib_foley_get_id(name, &id) == 0 ? id : -1;
}

int game_category_of(const char* name) {
  int index = -1;
  return audiolib_category_get_index(name, &index) == 0 ? index : -1;
}

// Only clears the flag and reports the reason; a caller that has already started the library must
// shut it down itself.
void sound_off(const char* why) {
  g_layer.sound_on = false;
  fprintf(stderr, "zvk: audio: the game runs without sound: %s\n", why);
}

// ---- the probes ----

void probe_store(game_audio_probe& p, int slot, float distance, const game_audio_hit& hit) {
  p.distances[slot] = distance;
  p.positions[slot] = hit.position;
  p.materials[slot] = hit.material_class;
}

// Walks the hits nearest first: hits without an object or on the previous hit's object are passed;
// a hit more than 0.4 m beyond the last stored one is stored; one within it replaces the stored one
// when it has class 0 on probe 1 or probes 18 and above.
void probe_walk(const probe_row& row, const game_audio_hit* hits, int count, game_audio_probe& p) {
  object_handle previous = OBJECT_HANDLE_NONE;
  for (int i = 0; i < count && p.hits < GAME_AUDIO_PROBE_HITS; ++i) {
    const game_audio_hit& hit = hits[i];
    if (hit.object == OBJECT_HANDLE_NONE || hit.object == previous) continue;
    // Remembered even when the hit is merged away, so several hits in a row on one object count as
    // one.
    previous = hit.object;
    const float distance = hit.fraction * GAME_AUDIO_PROBE_LENGTH;
    // The distance is measured from the last stored hit, not the last one seen. With different
    // objects at 2.0, 2.3 and 2.5 m, the second merges into the first and the third is stored,
    // being 0.5 m from 2.0. Had the second replaced the first, the third would lie 0.2 m from it
    // and be merged as well.
    const bool apart = p.hits == 0 || std::fabs(distance - p.distances[p.hits - 1]) > HIT_MERGE_DISTANCE;
    if (apart) {
      probe_store(p, p.hits++, distance, hit);
      // The row's weight is granted once per probe, by the first stored hit that is near enough;
      // replacing a hit below does not change it.
      if (distance < GAME_AUDIO_ENCLOSED_DISTANCE && !p.enclosed) {
        p.enclosed = true;
        p.weight = row.weight;
      }
    } else if (hit.material_class == 0 && (row.probe == 1 || row.probe >= 18)) {
      probe_store(p, p.hits - 1, distance, hit);
    }
  }
}

// The sum is 14.9: 2.0 straight up, 0.1 straight down, and eight rows each of 1.0, 0.5 and 0.1.
float total_weight() {
  float total = 0.0f;
  for (const probe_row& row : PROBE_ROWS) total += row.weight;
  return total;
}

// ---- the wind ----

float wind_intensity_now() {
  float intensity = g_hooks.wind_speed();
  game_audio_player player;
  if (g_hooks.player(&player) && player.falling) {
    // Downward speed is negative, so falling at 20 with a multiplier of 1 adds 20 before the
    // limits, while rising gives a negative bonus that is cut to 0.
    float bonus = -g_falling_wind_mult * player.vertical_speed;
    if (bonus < 0.0f) bonus = 0.0f;
    if (bonus > g_falling_wind_max) bonus = g_falling_wind_max;
    intensity += bonus;
    // The overall limit applies only while falling; otherwise the weather's wind speed is passed
    // on as it is.
    if (intensity > GAME_AUDIO_WIND_MAX) intensity = GAME_AUDIO_WIND_MAX;
  }
  return intensity;
}

// Forgets the sent values together with the instance. Calling it with no wind running does nothing
// more than reset them.
void wind_stop() {
  if (g_layer.wind != -1) engine_sound_stop(g_layer.wind);
  g_layer.wind = -1;
  g_layer.wind_intensity = -1.0f;
  g_layer.wind_environment = -1.0f;
}

// ---- the low-health filter ----

float filter_clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// Keeps a copy of what the library was given, for the two getters.
void filter_set(float amount, float volume) {
  g_layer.filter_amount = amount;
  g_layer.filter_volume = volume;
  audiolib_set_filter_amount(amount);
  audiolib_set_filter_volume(volume);
}

// ---- objects ----

bool is_local(object_handle object, const game_audio_player& player) {
  if (player.handle == OBJECT_HANDLE_NONE) return false;
  if (object == player.handle || object == player.vehicle) return true;
  object_handle at = object;
  vector3 position;
  // The depth limit ends the walk if parent links ever form a loop.
  for (int depth = 0; depth < 64 && at != OBJECT_HANDLE_NONE; ++depth) {
    object_handle parent = OBJECT_HANDLE_NONE;
    // A link that no longer exists breaks the chain, and the object counts as not local.
    if (!g_hooks.object_place(at, &position, &parent)) return false;
    if (parent == player.handle) return true;
    at = parent;
  }
  return false;
}

}  // namespace

game_audio_hooks& game_audio_hooks_get() { return g_hooks; }
void game_audio_hooks_reset() { g_hooks = default_hooks(); }

const foley_id* game_audio_sounds() { return g_layer.table.sounds; }
const game_audio_table& game_audio_table_get() { return g_layer.table; }
float game_audio_radio_distance() { return g_layer.table.radio_distance; }
bool game_audio_sound_on() { return g_layer.sound_on; }
bool game_audio_initialised() { return g_layer.initialised; }

void game_audio_tweaks_register() { tweaks_register(TWEAKS); }

bool game_audio_table_load() {
  // Starts from an empty table so that nothing of an earlier load survives a failure or a missing
  // file.
  g_layer.table = game_audio_table();
  char path[AUDIOLIB_PATH_SIZE];
  if (!audiolib_tables_path(path, sizeof path, "game_audio.xtbl")) {
    msg_set("The game audio table: the path does not fit");
    return false;
  }
  xml_node* table = nullptr;
  if (!xtbl_open_optional(path, &table)) return false;
  // The file is optional: when it is absent the table stays at its defaults and the load counts as
  // a success.
  if (!table) return true;
  game_audio_names names;
  names.foley = game_foley_of;
  names.category = game_category_of;
  const bool read = game_audio_table_read(table, "game_audio.xtbl", names, audiolib_memory_pool(), &g_layer.table);
  xtbl_close(table);
  // Runs whatever the reader returned, so categories read before a failure still get the filter.
  for (int i = 0; i < g_layer.table.low_health.category_count; ++i)
    audiolib_filter_category_add(g_layer.table.low_health.categories[i]);
  return read;
}

// Returns true at once when already initialised. Each failure returns false with the sound flag
// off, and the game goes on without sound.
bool game_audio_init() {
  if (g_layer.initialised) return true;
  audiolib_set_enabled(true);
  // The pool must exist before this call, since the library is given it for its memory.
  mempool_base* pool = mempool_find(AUDIO_POOL_NAME);
  if (!pool) {
    sound_off("the \"audio\" memory pool does not exist");
    return false;
  }
  // The game's data folder is flat: empty folders, and bank directories are not recorded.
  audiolib_settings settings;
  settings.root_folder = "";
  settings.tables_folder = "";
  settings.audio_folder = "";
  settings.flat_names = true;
  settings.global_settings_name = "zvk_global";
  settings.max_audible_distance = 510.0f;
  settings.memory_pool = pool;
  settings.stream_request = game_audio_stream_request;
  settings.stream_state = game_audio_stream_state;
  const int started = audiolib_init(&settings);
  if (started < 0) {
    char why[THREAD_MESSAGE_SIZE];
    snprintf(why, sizeof why, "the audio library did not start (%d): %s", started, thread_scratch_text());
    sound_off(why);
    return false;
  }
  g_layer.sound_on = true;
  audiolib_set_enabled(g_layer.sound_on);
  // The library has the last word: the flag is read back after the request rather than assumed.
  g_layer.sound_on = audiolib_is_enabled() == 1;
  if (!g_layer.sound_on) return false;
  // The library is already running at this point, so a refused job has to shut it down again.
  if (audiolib_job_register(game_audio_process, "zvk_gameaudio_process", nullptr) != 0) {
    sound_off("the job \"zvk_gameaudio_process\" was refused");
    audiolib_shutdown();
    return false;
  }
  game_audio_probes_reset();
  music_init();
  // A table that cannot be read is only logged; initialisation still succeeds with whatever was
  // loaded.
  if (!game_audio_table_load()) debug_printf("%s\n", thread_scratch_text());
  g_layer.initialised = true;
  return true;
}

void game_audio_shutdown() {
  // Without a completed initialisation there is no music, wind or job to undo, so only the
  // platform part is released.
  if (!g_layer.initialised) {
    audiolib_platform_release();
    return;
  }
  g_layer.sound_on = false;
  music_shutdown();
  g_layer.initialised = false;
  // Music and wind are stopped, and the job is removed, while the library still runs; its shutdown
  // comes after them.
  wind_stop();
  // Forces a new lookup of the wind sound after a restart, as the old reference belongs to the
  // library being closed.
  g_layer.wind_reference = -1;
  audiolib_job_unregister(game_audio_process);
  audiolib_shutdown();
  g_layer.table = game_audio_table();
  // A later start then begins at full health with no engage time pending.
  g_layer.last_health = 1.0f;
  g_layer.filter_engage_ms = NO_TIMER;
}

// ---- the frame ----

void game_audio_probes_reset() {
  for (game_audio_probe& p : g_layer.probes) p = game_audio_probe();
  g_layer.next_row = 0;
  g_layer.environment_factor = 0.0f;
}

// Refreshes a single probe per call, so a full round takes 26 calls. The other probes keep the
// results of their last turn and still count in the factor.
void game_audio_probe_step() {
  const probe_row& row = PROBE_ROWS[g_layer.next_row];
  game_audio_probe& p = g_layer.probes[row.probe];
  // Cleared before the cast: if the listener cannot be read, the probe reports no hits and adds no
  // weight.
  p = game_audio_probe();
  vector3 listener, forward, velocity;
  if (audiolib_get_listener(&listener, &forward, &velocity) == 0) {
    game_audio_hit hits[32];
    const int count = g_hooks.ray_hits(listener, listener + row.direction * GAME_AUDIO_PROBE_LENGTH, hits, 32);
    probe_walk(row, hits, count, p);
  }
  float enclosed = 0.0f;
  for (const game_audio_probe& q : g_layer.probes) enclosed += q.weight;
  // The enclosed share of all weight, from 0 to 1. If only the upward probe finds something near,
  // it is 2.0 / 14.9, about 0.13; with the eight upward slanting probes as well it is 10.0 / 14.9,
  // about 0.67.
  g_layer.environment_factor = enclosed / total_weight();
  audiolib_set_environment_factor(g_layer.environment_factor);
  audiolib_set_reflection_probe(row.probe, p.hits, p.distances, p.positions, p.materials);
  g_layer.next_row = (g_layer.next_row + 1) % GAME_AUDIO_PROBES;
}

// The result points into the live state, so its contents change when that probe's turn comes round
// again.
const game_audio_probe* game_audio_probe_get(int probe) {
  return probe >= 0 && probe < GAME_AUDIO_PROBES ? &g_layer.probes[probe] : nullptr;
}
float game_audio_environment_factor() { return g_layer.environment_factor; }
int game_audio_next_probe_row() { return g_layer.next_row; }

void game_audio_wind_step() {
  // Retried at each step for as long as the reference is not valid.
  if (!engine_sound_ref_valid(g_layer.wind_reference)) g_layer.wind_reference = engine_sound_lookup("wind");
  const float intensity = wind_intensity_now();
  // Written as a negation so that a NaN intensity also stops the wind.
  if (!(intensity > 0.0f)) {
    wind_stop();
    return;
  }
  vector3 listener, forward, velocity;
  audiolib_get_listener(&listener, &forward, &velocity);
  // Covers both the first start and an instance that the library has ended by itself.
  if (!engine_sound_instance_valid(g_layer.wind)) {
    g_layer.wind = engine_sound_start(g_layer.wind_reference, listener, velocity);
    // A new instance has no parameters yet; resetting this makes the comparison below fail, so
    // they are sent in this same step.
    g_layer.wind_intensity = -1.0f;
    if (g_layer.wind == -1) return;
  } else {
    engine_sound_set_position(g_layer.wind, listener, velocity);
  }
  // The position is updated at each step, but the parameters are sent only when the intensity or
  // the environment factor has changed.
  if (intensity == g_layer.wind_intensity && g_layer.environment_factor == g_layer.wind_environment) return;
  engine_sound_set_params(g_layer.wind, intensity, g_layer.environment_factor, 0.0f, 0.0f);
  g_layer.wind_intensity = intensity;
  g_layer.wind_environment = g_layer.environment_factor;
}

int32_t game_audio_wind_instance() { return engine_sound_instance_valid(g_layer.wind) ? g_layer.wind : -1; }
float game_audio_wind_intensity() { return g_layer.wind_intensity; }

// Low health muffles and quietens the sound. The filter waits out a delay after health first drops
// below the threshold, then follows the health at each step.
void game_audio_filter_step() {
  const game_audio_low_health& settings = g_layer.table.low_health;
  game_audio_player player;
  // Without a player health counts as full, so the filter fades out by the same easing as after a
  // recovery.
  float h = g_hooks.player(&player) ? player.health : 1.0f;
  // With a fade rate of 0.1, a jump from 0.2 to 1.0 is taken as 0.28 in this step and 0.352 in the
  // next. The eased value is stored, so the approach continues from it.
  if (h > g_layer.last_health + HEALTH_RISE_SMOOTHED)
    h = g_layer.last_health + (h - g_layer.last_health) * settings.fade_rate;
  g_layer.last_health = h;
  if (!(h < settings.below)) {
    // Leaving the low range clears the timer, so the next drop has to wait the full delay again.
    g_layer.filter_engage_ms = NO_TIMER;
    filter_set(0.0f, 1.0f);
    return;
  }
  const int64_t now = audiolib_now_ms();
  // Set once per drop; setting it at each step would push the moment ahead for ever.
  if (g_layer.filter_engage_ms == NO_TIMER) g_layer.filter_engage_ms = now + GAME_AUDIO_FILTER_ENGAGE_MS;
  if (now < g_layer.filter_engage_ms) {
    filter_set(0.0f, 1.0f);
    return;
  }
  const float span = settings.below - settings.above;
  // Runs from 1 at `below` down to 0 at `above` and under it. With below 0.4, above 0.1 and health
  // 0.25 it is 0.5, so a maximum low pass of 0.8 gives 0.4 and a minimum volume of 0.6 gives 0.8.
  // An empty or reversed range gives 0, the full effect.
  const float o = span > 0.0f ? (h - settings.above > 0.0f ? h - settings.above : 0.0f) / span : 0.0f;
  filter_set(filter_clamp(settings.max_low_pass * (1.0f - o), 0.0f, 1.0f),
             filter_clamp(settings.min_volume + o * (1.0f - settings.min_volume), settings.min_volume, 1.0f));
}

float game_audio_filter_amount() { return g_layer.filter_amount; }
float game_audio_filter_volume() { return g_layer.filter_volume; }

// The listener goes first because the probe and wind steps read it back from the library. The
// probes come before the wind so that it gets this frame's environment factor.
void game_audio_update(const vector3& velocity, const vector3& position, const vector3 axes[3]) {
  audiolib_set_listener(position, axes, velocity);
  game_audio_probe_step();
  // Frames shorter than the physics threshold visit a second probe, which halves the frames needed
  // for a full round.
  if (g_hooks.frame_seconds() < physics_time_threshold) game_audio_probe_step();
  game_audio_wind_step();
  game_audio_filter_step();
}

// ---- sounds at objects and the mode ----

foley_id game_audio_two_d_of(foley_id id) {
  const game_audio_table& t = g_layer.table;
  for (int i = 0; i < t.crossover_count; ++i)
    if (t.crossovers[i].three_d == id) return t.crossovers[i].two_d;
  return id;
}

foley_id game_audio_three_d_of(foley_id id) {
  const game_audio_table& t = g_layer.table;
  for (int i = 0; i < t.crossover_count; ++i)
    if (t.crossovers[i].two_d == id) return t.crossovers[i].three_d;
  return id;
}

foley_instance_handle game_audio_play_at_object(object_handle object, foley_id id) {
  vector3 position;
  object_handle parent = OBJECT_HANDLE_NONE;
  // An object that no longer exists plays nothing and gives -1.
  if (!g_hooks.object_place(object, &position, &parent)) return -1;
  game_audio_player player;
  // The player's own sounds are played flat, unless the camera is detached and so hears the player
  // from outside like any other object.
  if (!g_hooks.camera_detached() && g_hooks.player(&player) && is_local(object, player))
    return audiolib_foley_play(game_audio_two_d_of(id));
  return audiolib_foley_play_3d(game_audio_three_d_of(id), &position);
}

int game_audio_mode_of_state(int state, int hud_state) {
  // This comes before the state tests, so state 2 gives mode 4 while the HUD state is 1. State 44
  // is exempt and falls through to 3.
  if (hud_state == 1 && state != 44) return 4;
  if (state == 2 || state == 3 || state == 55) return 1;
  if (state == 4 || state == 5) return 0;
  return 3;
}

void game_audio_set_state(int state) { audiolib_set_mode(game_audio_mode_of_state(state, g_hooks.hud_state())); }

// The class is stored with each probe hit, where class 0 lets a hit replace a close neighbour on
// some probes. A null material gives 1.
int game_audio_material_class(const destruction_material* material) {
  if (!material) return 1;
  // These names are matched without regard to case and decide before the impact type is looked at.
  static const char* const hard_surfaces[] = {"Terrain", "Gravel", "Ice", "Sand", "Stone"};
  for (const char* name : hard_surfaces)
    if (strcasecmp(material->name, name) == 0) return 5;
  const int type = material->effect ? material->effect->default_type : -1;
  if (type == IMPACT_SOLID) return 4;
  if (type == IMPACT_SHEET || type == IMPACT_CATWALK) return 1;
  return 0;
}
