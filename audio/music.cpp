/*
 * Turns what the world reports about the player into a smoothed intensity and a level, and steps
 * the music between ambience, combat and lull states. music_update drives it all once music_init
 * has run: it gathers the intensity, applies the limits and holds, lets day and night or the
 * raiders' land change the progression, and then chooses and plays the next state. Themes and
 * match music take over that update while their theme state is set. Everything shares g_music,
 * except the progression index, which lives in the saved world. Stopping clears the playing state,
 * so the next state update looks the progression's record up again.
 */
#include "audio/music.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/audiolib_state.h"
#include "audio/multi_services.h"
#include "audio/music_hooks.h"
#include "base/console.h"
#include "base/message.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "world/level/saved_world.h"

namespace {

// Day and night tracks alternate, an even index for day and the odd one after it for night.
// music_day_night_update flips only the lowest bit, so the pairs must stay together.
constexpr const char* PROGRESSIONS[MUSIC_PROGRESSIONS] = {
    "MUS_PROGRESSION_01_DAY",   "MUS_PROGRESSION_01_NIGHT", "MUS_PROGRESSION_02_DAY",
    "MUS_PROGRESSION_02_NIGHT", "MUS_PROGRESSION_03_DAY",   "MUS_PROGRESSION_03_NIGHT",
};
// One entry for each day and night pair of PROGRESSIONS: index 3 gives 3 / 2 = 1, the second name.
constexpr const char* RAIDER_PROGRESSIONS[3] = {"MUS_PROGRESSION_01_VURUREDO", "MUS_PROGRESSION_02_VURUREDO",
                                                "MUS_PROGRESSION_03_VURUREDO"};
constexpr const char* RAIDER_ZONES[] = {"terr01_09_10", "terr01_10_10", "terr01_11_10", "terr01_12_10"};
constexpr int TEAM_RAIDERS = 3;
constexpr int TEAM_OCCUPYING_ARMY = 1;
constexpr int MODE_GAME = 3;
constexpr int MODE_MUSIC_ONLY = 1;
constexpr int AMBIENCE_OR_SILENCE_ID = 0x22;

music_control g_music;

music_library_hooks& lib() { return music_library_hooks_get(); }
music_world_hooks& hooks_world() { return music_world_hooks_get(); }

// The progression index is the saved world's: a save keeps it, and a load of another one resets
// the progression.
int index_get() { return static_cast<int>(saved_world().music_index); }
void index_set(int index) { saved_world().music_index = static_cast<uint32_t>(index); }

// Both ends count as day: hour 4 and hour 21 are day, 22 through 3 are night.
bool is_day(int hour) { return hour >= 4 && hour <= 21; }
int clamp_index(int index) { return index < 0 ? 0 : (index >= MUSIC_PROGRESSIONS ? MUSIC_PROGRESSIONS - 1 : index); }

// ---- the intensity ----

struct threat_counts {
  int aware = 0, searching = 0, army = 0, raiders = 0;
  int light = 0, heavy = 0, aax = 0, atacx = 0;
};

// Awareness and searching are counted for each visited npc, but only one that targets the player
// goes on to the team counts. Rides are counted for the army alone, since raiders return before
// the switch.
void count_threat(npc* n, void* user) {
  threat_counts& c = *static_cast<threat_counts*>(user);
  const music_world_hooks& w = hooks_world();
  c.aware += w.aware_of_player(n);
  c.searching += w.searching_for_player(n);
  if (!w.targets_player(n)) return;
  if (w.team(n) == TEAM_RAIDERS) {
    ++c.raiders;
    return;
  }
  // Whoever targets the player and is not a raider counts as army, whatever the team.
  ++c.army;
  switch (w.ride(n)) {
    case MUSIC_LIGHT_VEHICLE: ++c.light; break;
    case MUSIC_HEAVY_VEHICLE: ++c.heavy; break;
    case MUSIC_AAX_FLIER: ++c.aax; break;
    case MUSIC_ATACX_FLIER: ++c.atacx; break;
    default: break;
  }
}

// A family of three counters: the one of the tier the count reaches holds the count.
void tiers(int32_t* counters, int first, int count) {
  // A count of 7 is written to the middle counter only. The other two keep their value, so the
  // caller has to zero the counters first.
  if (count >= 10)
    counters[first + 2] = count;
  else if (count >= 5)
    counters[first + 1] = count;
  else if (count >= 1)
    counters[first] = count;
}

// One counter for a single vehicle, the next for two or more.
void vehicle_tiers(int32_t* counters, int first, int count) {
  if (count >= 2)
    counters[first + 1] = count;
  else if (count == 1)
    counters[first] = count;
}

// The health counters weigh their factor once; a targeting counter weighs it for each one it counts.
int32_t combat_sum(const int32_t* counters, const music_variables& v) {
  // The sum is 64 bits wide because a factor times a count may not fit 32 bits; it is cut to
  // max_combat before it is narrowed.
  int64_t sum = 0;
  for (int i = 0; i < MUSIC_COUNTERS; ++i) {
    if (counters[i] == 0) continue;
    sum += i < MUSIC_HEALTH_COUNTERS ? v.combat[i] : static_cast<int64_t>(v.combat[i]) * counters[i];
  }
  return static_cast<int32_t>(sum > v.max_combat ? v.max_combat : sum);
}

// Without a player, or with no maximum hit points, health counts as 100 and no counter is set. The
// percentage is truncated, so 29.9 falls in the band below 30; at 50 or more nothing is set.
void health_counters(int32_t* counters) {
  music_player_state p;
  int h = 100;
  if (hooks_world().player(&p) && p.max_hit_points > 0) h = static_cast<int>(p.hit_points * 100.0f / p.max_hit_points);
  // Never stores 0, because combat_sum takes a zero counter for one that is not set, and the
  // lowest health would then weigh nothing.
  if (h <= 14)
    counters[MUSIC_HEALTH_LT_15] = h > 1 ? h : 1;
  else if (h < 30)
    counters[MUSIC_HEALTH_LT_30] = h;
  else if (h < 50)
    counters[MUSIC_HEALTH_LT_50] = h;
}

// One step per call, never past the target. Falling takes off at most a tenth: from 50 towards 20
// gives 45. Rising adds a tenth or 1, whichever is more: 50 goes to 55, but 5 goes to 6, so a
// value near zero still climbs.
float smoothed_towards(float now, float target) {
  if (target < now) return target > now * 0.9f ? target : now * 0.9f;
  if (target > now) {
    const float step = now + 1.0f > now * 1.1f ? now + 1.0f : now * 1.1f;
    return target < step ? target : step;
  }
  return now;
}

// Searches from the heaviest level down, so the highest level whose threshold is reached wins. A
// positive percentage below the threshold of ambience is still level 0.
int level_of(int32_t percent, const music_variables& v) {
  if (percent <= 0) return 0;
  for (int n = MUSIC_HEAVY; n >= MUSIC_AMBIENCE; --n)
    if (percent >= v.thresholds[n]) return n;
  return 0;
}

// ---- the limits ----

void limited_flag_update() {
  // The library only learns whether there is a limit, not which. A limit of 1 also drops the
  // smoothed intensity, so that combat music has to build up again after the limit goes.
  lib().set_limited(g_music.limits.limit != 0);
  if (g_music.limits.limit == 1) g_music.intensity.smoothed = 1.0f;
}

// Clears the three flags together; a mode_one_phase left over would end the next hold as soon as
// the game mode is seen.
void hold_release() {
  music_limits& l = g_music.limits;
  l.hold = false;
  l.resume_wait = false;
  l.mode_one_phase = false;
}

// Sets resume_wait along with hold, because music_limits_update ends a hold only when both are
// set. A second call replaces the earlier resume time.
void hold_for(int64_t ms) {
  music_limits& l = g_music.limits;
  l.hold = true;
  l.resume_wait = true;
  l.resume_at = lib().now_ms() + ms;
}

// ---- playback ----

music_record* current_record() {
  // Null when no record is selected or the index is outside the loaded records, so callers test it
  // before use.
  return g_music.record >= 0 && g_music.record < g_music.record_count ? &g_music.records[g_music.record] : nullptr;
}

// Case does not matter, and the first of two records with the same name wins.
int record_find(const char* name) {
  for (int i = 0; i < g_music.record_count; ++i)
    if (strcasecmp(g_music.records[i].name, name) == 0) return i;
  return -1;
}

// The loaded table stays in its record for the next start. With the state back at none,
// choose_next takes its starting branch at the next update that gets that far.
void progression_stop(int fade_ms) {
  const music_record* r = current_record();
  if (g_music.playing && r && r->table >= 0) lib().stop(r->table, fade_ms);
  g_music.playing = false;
  g_music.state = MUSIC_NONE;
  g_music.next = MUSIC_NONE;
}

// Clearing the record makes the next state update look the new name up. Call progression_stop
// first: it needs the old record to know which table to stop.
void progression_select(const char* name, bool raider) {
  std::snprintf(g_music.progression, sizeof g_music.progression, "%s", name);
  g_music.raider = raider;
  g_music.record = -1;
}

// request(k): the lulls ask for their combat level; nothing above a set limit or for the state
// that plays.
void request(int k) {
  // With a limit of 3, a request for 5 leaves m.next as it was.
  if (k == MUSIC_LIGHT_LULL) k = MUSIC_AMBIENCE;
  if (k == MUSIC_HEAVY_LULL) k = MUSIC_LIGHT;
  const int limit = g_music.limits.limit;
  if ((limit != 0 && limit < k) || k == g_music.state) return;
  g_music.next = k;
}

int max3(int a, int b, int c) {
  const int ab = a > b ? a : b;
  return ab > c ? ab : c;
}

// Step 4 of the state selection: the next state from the one that plays.
void choose_next(bool minimum_passed, bool looked_up_now) {
  // m.next already equals the playing state on entry, so a branch that sets nothing means stay.
  // minimum_passed matters only when heavy combat plays: it may not calm down by itself before
  // that time, while a limit of 1 or 3 ends it at once.
  music_control& m = g_music;
  const int level = m.intensity.level;
  const int minimum = m.limits.minimum;
  const int limit = m.limits.limit;
  const bool may_leave_heavy = m.state != MUSIC_HEAVY || minimum_passed;
  switch (m.state) {
    case MUSIC_AMBIENCE:
      if (limit == 1) break;
      if (minimum >= 2)
        request(minimum);
      else if (level > 2)
        request(level);
      break;
    case MUSIC_LIGHT_LULL:
      // Level 2 neither climbs nor leaves, which keeps the music from flickering around one
      // threshold. Leaving for ambience needs a level below 2 and the library's consent.
      if (level > 2 || minimum > 2)
        request(max3(level, minimum, limit));
      else if (limit == 1)
        m.next = MUSIC_AMBIENCE;
      else if (level < 2 && may_leave_heavy && lib().can_leave())
        m.next = MUSIC_AMBIENCE;
      break;
    case MUSIC_LIGHT:
      if (limit == 1)
        m.next = MUSIC_AMBIENCE;
      else if ((level <= 4 && minimum < 5) || limit == 3) {
        if (level <= 2 && minimum <= 2 && may_leave_heavy) m.next = MUSIC_LIGHT_LULL;
      } else {
        m.next = MUSIC_HEAVY;
      }
      break;
    case MUSIC_HEAVY_LULL:
      // Calm enough for the lull, or limited below heavy; otherwise heavy combat resumes. A limit
      // is obeyed at once, while the fall to ambience by level also waits for the library's
      // consent.
      if ((level <= 4 && minimum < 5) || limit == 1 || limit == 3) {
        if (limit == 1)
          m.next = MUSIC_AMBIENCE;
        else if (limit == 3)
          m.next = MUSIC_LIGHT;
        else if (level <= 2 && minimum < 3 && may_leave_heavy && lib().can_leave())
          m.next = MUSIC_AMBIENCE;
      } else {
        m.next = MUSIC_HEAVY;
      }
      break;
    case MUSIC_HEAVY:
      // A minimum of 5 pins heavy combat and is tested before the limits.
      if (minimum == 5) break;
      if (limit == 1)
        m.next = MUSIC_AMBIENCE;
      else if (limit == 3)
        m.next = MUSIC_LIGHT;
      else if (level <= 4 && may_leave_heavy)
        m.next = MUSIC_HEAVY_LULL;
      break;
    default:  // nothing plays yet
      if (minimum != 0)
        request(minimum);
      else if (level > 2)
        request(level);
      // A request the limit refuses starts the table too: at ambience, or at the limit's state.
      if (m.next == MUSIC_NONE && (may_leave_heavy || (!looked_up_now && lib().mode() != MODE_GAME)))
        m.next = MUSIC_AMBIENCE;
      break;
  }
}

// Step 6: the music system moves the playing table to the next state, or starts the table.
int change_apply(music_record& r, int64_t now, bool forced) {
  music_control& m = g_music;
  // A transition is possible only inside the table that already plays. Any other table is stopped
  // without a fade and ours is started.
  const int playing_table = lib().current_table();
  int code;
  if (playing_table >= 0 && playing_table == r.table) {
    code = lib().transition(forced, r.table, music_state_id(m.next), r.volumes[m.next], 0);
  } else {
    if (playing_table >= 0) lib().stop(playing_table, 0);
    const int limit = m.limits.limit;
    code = lib().start(r.table, limit > 1 ? music_state_id(limit) : MUSIC_AMBIENCE_ID, r.volumes[MUSIC_AMBIENCE]);
    // A fresh start is recorded as ambience whatever was asked for, so a higher state comes by a
    // transition in a later update.
    m.next = MUSIC_AMBIENCE;
  }
  // On failure the state, the playing flag and the forced flag stay untouched, so a later update
  // can try again.
  if (code < 0) return code;
  m.state = m.next;
  m.playing = true;
  // Set at every change, though only heavy combat is held by it.
  m.minimum_until = now + MUSIC_HEAVY_MINIMUM_MS;
  if (forced) lib().clear_forced();
  ++m.state_changes;
  if (m.state > m.highest_state) m.highest_state = m.state;
  return 0;
}

// ---- themes and the match music ----

void match_music_start() {
  music_control& m = g_music;
  // The track is kept so that the next draw can avoid repeating it.
  m.last_track = music_match_track_next(m.last_track);
  // A missing local player answers -1 and so gets the second family of names. Track 1 for the army
  // gives MUS_MP_VIZ_COMBAT_MEDIUM_01.
  const bool army = audio_multi_services_get().local_player_team() == TEAM_OCCUPYING_ARMY;
  char name[MUSIC_NAME_SIZE];
  std::snprintf(name, sizeof name, "%s%d", army ? "MUS_MP_VIZ_COMBAT_MEDIUM_0" : "MUS_MP_KRD_COMBAT_MEDIUM_0",
                m.last_track);
  m.match_music = lib().play(name);
}

// Clears the caller's handle as well, so a second stop does nothing and an old handle is not used
// again.
void theme_sound_stop(int32_t* instance, int fade_ms) {
  if (*instance == -1) return;
  lib().stop_sound(*instance, fade_ms);
  *instance = -1;
}

// ---- the console ----

void music_state_command() {
  // The console may call a command for other purposes than running it; those print nothing.
  if (console_current_mode() != console_mode::run) return;
  char text[THREAD_MESSAGE_SIZE];
  music_state_text(text, sizeof text);
  msg_set("music_state: %s\n", text);
}

}  // namespace

music_control& music_control_get() { return g_music; }

const char* music_progression_name(int index) { return PROGRESSIONS[clamp_index(index)]; }
int music_progression_index() { return index_get(); }
// An index outside the table is moved to the nearest end, so a negative one becomes 0.
void music_progression_index_set(int index) { index_set(clamp_index(index)); }

// Starts from no records and default variables, which is what remains if a table cannot be opened.
// An open that succeeds without a table counts as success with nothing read. If the first open
// fails, the variables are not read either.
bool music_tables_load() {
  music_control& m = g_music;
  m.records = nullptr;
  m.record_count = 0;
  m.variables = music_variables();
  char path[AUDIOLIB_PATH_SIZE];
  xml_node* table = nullptr;
  if (!audiolib_tables_path(path, sizeof path, "zvk_music.xtbl") || !xtbl_open_optional(path, &table)) return false;
  int records = 0;
  if (table) {
    m.records = music_records_load(table, audiolib_memory_pool(), &m.record_count, &records);
    xtbl_close(table);
  }
  // A bad record keeps the records before it; the variables are read all the same.
  table = nullptr;
  if (!audiolib_tables_path(path, sizeof path, "zvk_music_variables.xtbl") || !xtbl_open_optional(path, &table))
    return false;
  int variables = 0;
  if (table) {
    variables = music_variables_read(table, &m.variables);
    xtbl_close(table);
  }
  return records == 0 && variables == 0;
}

// The tables come before the first intensity update, which reads their variables. A load failure
// is only printed. False means the frontend music was not ready yet; a later music_update can
// still make it so.
bool music_init() {
  g_music = music_control();
  index_set(0);
  if (!music_tables_load()) debug_printf("zvk: music: %s\n", thread_scratch_text());
  music_intensity_update();
  g_music.limits.resume_at = lib().now_ms();
  // Starts as if the player were absent: the pushed limit and absent_pushed belong together, and
  // music_limits_update takes both back when a living player appears.
  music_limited_level_set(1);
  g_music.limits.absent_pushed = true;
  music_update(0);
  return g_music.ready;
}

// Drops the pointer to the records without freeing them, as their memory belongs to the library's
// pool. Updates do nothing from here until music_init builds the control anew.
void music_shutdown() {
  g_music.shut_down = true;
  g_music.ready = false;
  g_music.playing = false;
  g_music.records = nullptr;
  g_music.record_count = 0;
  g_music.record = -1;
}

// A theme that is off waits for the game mode, fades what is left of the themes and picks match or
// progression; the music itself starts from the next update. A frame_flag other than 0 skips the
// intensity, and so does a match.
void music_update(int frame_flag) {
  music_control& m = g_music;
  if (m.shut_down) return;
  if (!m.ready) {
    if (lib().frontend_music_ready() != 1) return;
    m.ready = true;
  }
  switch (m.theme_state) {
    case MUSIC_THEME_OFF:
      if (lib().mode() != MODE_GAME) break;
      music_theme_fade_out(MUSIC_THEME_FADE_MS);
      m.theme_state = hooks_world().multiplayer_match() ? MUSIC_THEME_MATCH : MUSIC_THEME_PROGRESSION;
      break;
    case MUSIC_THEME_TITLE:
    case MUSIC_THEME_MULTIPLAYER: music_theme_update(); break;
    case MUSIC_THEME_MATCH:
      if (!lib().playing(m.match_music)) match_music_start();
      break;
    default: {
      const int64_t now = lib().now_ms();
      if (frame_flag == 0 && !hooks_world().multiplayer_match()) music_intensity_update();
      music_limits_update(now);
      // A progression that changes in this update has just been stopped, so the state update waits
      // for the next one.
      if (!music_day_night_update() && !music_raider_update()) music_state_update(now, frame_flag);
      break;
    }
  }
}

// The pending fade is used once and then cleared, so it does not leak into a later stop. Before
// the music is ready nothing is stopped and the fade is kept.
bool music_stop() {
  if (!g_music.ready) return false;
  progression_stop(g_music.limits.pending_fade);
  g_music.limits.pending_fade = 0;
  return true;
}

void music_intensity_update() {
  music_control& m = g_music;
  const music_variables& v = m.variables;
  music_intensity& in = m.intensity;
  // Each family writes only the counter its count reaches, so counters of the last update must be
  // cleared first.
  for (int32_t& c : in.counters) c = 0;
  health_counters(in.counters);
  threat_counts c;
  hooks_world().npcs_visit(count_threat, &c);
  tiers(in.counters, MUSIC_VIZ_GTE_1, c.army);
  tiers(in.counters, MUSIC_RAIDER_GTE_1, c.raiders);
  vehicle_tiers(in.counters, MUSIC_LIGHT_VEHICLE_GTE_1, c.light);
  if (c.heavy > 0) in.counters[MUSIC_HEAVY_VEHICLE_GTE_1] = c.heavy;
  if (c.aax > 0) in.counters[MUSIC_AAX_FLIER_GTE_1] = c.aax;
  if (c.atacx > 0) in.counters[MUSIC_ATACX_FLIER_GTE_1] = c.atacx;
  in.combat = 0;
  in.awareness = 0;
  // Low health adds to combat only while somebody targets the player. Awareness counts only when
  // nobody does, and the alert is added in either case.
  if (c.army + c.raiders > 0) {
    in.combat = combat_sum(in.counters, v);
  } else if (c.aware > 0) {
    const int32_t cap = v.awareness_cap();
    in.awareness = v.alerted < cap ? v.alerted : cap;
  }
  const int alert_level = hooks_world().alert_level();
  const int32_t alert_cap = v.alert_cap();
  in.alert = v.alert[alert_level] < alert_cap ? v.alert[alert_level] : alert_cap;
  float target = static_cast<float>(in.awareness + in.alert + in.combat);
  // While the alert is up the music does not fall out of light combat once it is in it.
  const float light = 10.0f * v.thresholds[MUSIC_LIGHT];
  // With a light threshold of 30, light is 300: a target of 120 is raised to 305 while the alert
  // lasts, provided the smoothed value had already reached 300.
  if (alert_level > 0 && in.smoothed >= light && target < light) target = light + 5.0f;
  in.smoothed = lib().mode() == MODE_MUSIC_ONLY ? 1.0f : smoothed_towards(in.smoothed, target);
  in.percent = 0;
  // A zero total leaves percent and level at 0 and avoids the division. The cap keeps percent at
  // 100 or less: 250 of a total of 1000 gives 25.
  if (v.factor_total != 0) {
    if (in.smoothed > v.factor_total) in.smoothed = static_cast<float>(v.factor_total);
    in.percent = in.smoothed == 0.0f ? 0 : static_cast<int32_t>(in.smoothed * 100.0f / v.factor_total);
  }
  in.level = level_of(in.percent, v);
}

// Each condition pushes a limit once when it begins and pops once when it ends; the flags remember
// that, as this runs in many updates. A minimum lifts the safehouse limit even while the player is
// still inside.
void music_limits_update(int64_t now_ms) {
  music_limits& l = g_music.limits;
  const bool inside = hooks_world().in_safehouse();
  if (inside && l.minimum == 0 && !l.safehouse_pushed) {
    music_limited_level_set(1);
    l.safehouse_pushed = true;
  } else if ((!inside || l.minimum != 0) && l.safehouse_pushed) {
    music_limited_level_set(0);
    l.safehouse_pushed = false;
  }
  music_player_state p;
  const bool alive = hooks_world().player(&p) && !p.dead;
  if (!alive && !l.absent_pushed) {
    music_limited_level_set(1);
    l.absent_pushed = true;
  } else if (alive && l.absent_pushed) {
    music_limited_level_set(0);
    l.absent_pushed = false;
    // The music after a death or absence builds up from the bottom, not from the old fight.
    g_music.intensity.smoothed = 1.0f;
  }
  if (!l.hold || !l.resume_wait) return;
  const int mode = lib().mode();
  // In this mode the resume time moves ahead at each update, so the hold outlasts the mode.
  // Entering the game afterwards ends it at once, without waiting for the clock.
  if (mode == MODE_MUSIC_ONLY) {
    l.resume_at = now_ms + MUSIC_RESUME_MODE_ONE_MS;
    l.mode_one_phase = true;
  } else if ((mode == MODE_GAME && l.mode_one_phase) || now_ms >= l.resume_at) {
    hold_release();
  }
}

// Returns 0 when nothing changed or the change worked, and the library's negative code when a
// load, start or transition failed.
int music_state_update(int64_t now_ms, int frame_flag) {
  music_control& m = g_music;
  music_library_hooks& l = lib();
  // 1. A match holds the music; a forced update starts it afresh.
  if (hooks_world().multiplayer_match()) m.limits.hold = true;
  const bool forced = l.forced();
  if (forced) progression_stop(0);
  if (m.limits.hold) {
    if (m.playing) progression_stop(m.limits.pending_fade);
    return 0;
  }
  // 2. Nothing while the music system changes the playing table; its time does not count.
  const int mode = l.mode();
  music_record* r = current_record();
  if (!(frame_flag == 0 && mode == MODE_MUSIC_ONLY) && m.playing && r && l.busy(r->table)) {
    // Only the first frozen update notes the time. With minimum_until 5000, frozen at 3000 and
    // free at 3800, the minimum moves to 5800.
    if (m.frozen_since < 0) m.frozen_since = now_ms;
    return 0;
  }
  if (m.frozen_since >= 0) {
    m.minimum_until += now_ms - m.frozen_since;
    m.frozen_since = -1;
  }
  // 3. Another table plays: ours stops; nothing plays: the progression's record.
  if (m.playing && r && l.current_table() != r->table) progression_stop(MUSIC_OTHER_TABLE_FADE_MS);
  bool looked_up_now = false;
  if (!m.playing) {
    m.record = record_find(m.progression);
    looked_up_now = true;
  }
  // Read again because the lookup above may have selected another record.
  r = current_record();
  // 4. The next state.
  m.next = m.state;
  choose_next(now_ms >= m.minimum_until, looked_up_now);
  // 5. Only ambience in the music-only mode; the table loaded before it first plays.
  if (mode == MODE_MUSIC_ONLY && m.next > MUSIC_AMBIENCE) m.next = MUSIC_AMBIENCE;
  // No record has the progression's name: nothing plays, and the lookup is repeated at the next
  // update.
  if (!r) return 0;
  // The table is loaded once and kept in the record. After a failed load it stays negative, so the
  // next update tries again.
  if (!m.playing && r->table < 0) {
    int table = -1;
    const int code = l.load_table(r->table_file, &table);
    if (code < 0) return code;
    r->table = table;
  }
  const int minimum = m.limits.minimum;
  // Without a limit, a minimum above the playing state overrides what choose_next picked.
  if (minimum > 0 && m.state < minimum && m.limits.limit == 0) m.next = minimum;
  // 6. The change.
  if (m.next == MUSIC_NONE || (m.next == m.state && !forced)) return 0;
  return change_apply(*r, now_ms, forced);
}

bool music_day_night_update() {
  music_control& m = g_music;
  if (lib().mode() != MODE_GAME) return false;
  const bool day = is_day(hooks_world().clock_hour());
  const int index = index_get();
  const bool night_index = (index & 1) != 0;
  // Equal means index and clock disagree: index 2 at hour 23 is a day track at night, so it
  // becomes 3. The index moves at once, but the audible switch stays pending until the raiders'
  // music is off and both level and minimum are 1 or less.
  if (night_index == day) {
    index_set(day ? (index & ~1) : (index | 1));
    m.day_night_pending = true;
  }
  if (!m.day_night_pending || m.raider || m.intensity.level > 1 || m.limits.minimum > 1) return false;
  m.day_night_pending = false;
  music_progression_reset();
  return true;
}

// Changes the progression only when the player crosses the border of the raiders' land, found by
// zone name or by region. No player counts as outside. The switch waits while the playing table is
// in a state above the ambience ids, and is tried again at the next update.
bool music_raider_update() {
  music_control& m = g_music;
  if (lib().mode() != MODE_GAME) return false;
  music_player_state p;
  bool inside = false;
  if (hooks_world().player(&p)) {
    const char* zone = hooks_world().zone_name(p.position);
    for (const char* z : RAIDER_ZONES) inside = inside || (zone && strcasecmp(zone, z) == 0);
    inside = inside || hooks_world().in_raider_region(p.position);
  }
  if (inside == m.raider || lib().state_id(lib().current_table()) > AMBIENCE_OR_SILENCE_ID) return false;
  if (inside)
    music_progression_switch(RAIDER_PROGRESSIONS[index_get() >= 4 ? 2 : index_get() / 2]);
  else
    music_progression_reset();
  return true;
}

void music_progression_reset() {
  progression_stop(MUSIC_PROGRESSION_FADE_MS);
  progression_select(PROGRESSIONS[clamp_index(index_get())], false);
}

// A null name falls back to the first progression. Either way the raider flag is set, which keeps
// music_day_night_update from replacing it.
void music_progression_switch(const char* name) {
  progression_stop(MUSIC_PROGRESSION_FADE_MS);
  progression_select(name ? name : PROGRESSIONS[0], true);
}

// Goes back to the saved index's progression and keeps it silent until the hold ends, with
// intensity and minimum reset so that nothing of the old fight carries over.
void music_progression_restart() {
  music_control& m = g_music;
  m.limits.hold = true;
  progression_stop(MUSIC_PROGRESSION_FADE_MS);
  progression_select(PROGRESSIONS[clamp_index(index_get())], false);
  m.intensity.smoothed = 1.0f;
  hold_for(MUSIC_RESUME_MS);
  m.limits.minimum = 0;
}

void music_mission_complete(const char* mission) {
  music_control& m = g_music;
  int index = -1;
  // The index only moves forward: a mission finished late leaves a higher one alone. At index 1
  // the second name gives 2 by day and 3 by night. The intensity and minimum are reset for any
  // mission, even a null name.
  if (mission && strcasecmp(mission, "Zira zo Ridodar") == 0 && index_get() < 4) index = 4;
  if (mission && strcasecmp(mission, "Varad Idaz Idure") == 0 && index_get() < 2) index = 2;
  if (index >= 0) {
    index_set(index + (is_day(hooks_world().clock_hour()) ? 0 : 1));
    music_progression_reset();
  }
  m.intensity.smoothed = 1.0f;
  m.limits.minimum = 0;
  music_intensity_update();
}

void music_dlc_progression_load() {
  const int package = hooks_world().content_package();
  char name[MUSIC_NAME_SIZE], path[AUDIOLIB_PATH_SIZE];
  xml_node* table = nullptr;
  if (package < 0 || !xtbl_dlc_file_name(name, sizeof name, package, "music_progression.xtbl") ||
      !audiolib_tables_path(path, sizeof path, name) || !xtbl_open_optional(path, &table) || !table)
    return;
  int32_t index = -1;
  const xml_node* progression = xml_find_child(xml_find_child(table, "Name"), "Progression");
  // The value is read before the table is closed, because the node belongs to the table. An index
  // out of range counts as not read and leaves the progression alone.
  const bool read = progression && xml_read_int(progression, &index, 0, MUSIC_PROGRESSIONS - 1, false);
  xtbl_close(table);
  if (!read) return;
  index_set(index);
  music_progression_reset();
}

// Any kind other than 3 or 5 clears the minimum. There is one minimum and no stack, so the last
// call wins.
void music_minimum_level_set(int kind) { g_music.limits.minimum = kind == 3 || kind == 5 ? kind : 0; }

// Kinds 1, 3 and 5 push, any other kind pops. The newest limit holds, not the strictest: pushing 1
// and then 3 gives 3, a pop returns to 1 and another to 0. A full stack ignores the push, and a
// pop on an empty one leaves the limit at 0.
void music_limited_level_set(int kind) {
  music_limits& l = g_music.limits;
  if (kind == 1 || kind == 3 || kind == 5) {
    if (l.depth >= MUSIC_LIMIT_STACK) return;
    l.stack[l.depth++] = kind;
    l.limit = kind;
  } else {
    if (l.depth > 0) --l.depth;
    l.limit = l.depth > 0 ? l.stack[l.depth - 1] : 0;
  }
  limited_flag_update();
}

void music_stop_for_death(int fade_ms, int hold_off_ms) {
  // Has to be set before music_stop, which reads and clears it.
  g_music.limits.pending_fade = fade_ms;
  if (!music_stop()) return;
  hold_for(hold_off_ms);
}

void music_activity_start(int intensity) { music_minimum_level_set(intensity); }

void music_activity_stop(bool reset_progression) {
  music_minimum_level_set(0);
  if (reset_progression) music_progression_reset();
}

// The progression stops and is held before the theme begins, so it does not come straight back if
// the theme ends early.
void music_theme_start(bool multiplayer) {
  music_control& m = g_music;
  progression_stop(m.limits.pending_fade);
  hold_for(MUSIC_RESUME_MS);
  theme_sound_stop(&m.match_music, MUSIC_MATCH_FADE_MS);
  m.theme_state = multiplayer ? MUSIC_THEME_MULTIPLAYER : MUSIC_THEME_TITLE;
  music_theme_update();
}

// Runs at each update of a theme state: it stops the other theme and starts a new suite when the
// last one has ended. For the title a random 7 gives 7 % 3 + 1 = 2, so the second of three suites.
void music_theme_update() {
  music_control& m = g_music;
  if (m.theme_state == MUSIC_THEME_TITLE) {
    theme_sound_stop(&m.mp_theme, MUSIC_THEME_FADE_MS);
    if (lib().playing(m.title_theme)) return;
    char name[MUSIC_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s%d", "MUS_TITLE_THEME_SUITE_",
                  static_cast<int>(audiolib_random_uint() % 3) + 1);
    m.title_theme = lib().play(name);
  } else if (m.theme_state == MUSIC_THEME_MULTIPLAYER) {
    theme_sound_stop(&m.title_theme, MUSIC_THEME_FADE_MS);
    if (!lib().playing(m.mp_theme)) m.mp_theme = lib().play("MUS_MP_THEME_SUITE_1");
  }
}

// With the theme off, music_update chooses progression or match again once the game mode is on.
void music_theme_stop(int fade_ms) {
  music_theme_fade_out(fade_ms);
  g_music.theme_state = MUSIC_THEME_OFF;
}

void music_theme_fade_out(int fade_ms) {
  theme_sound_stop(&g_music.title_theme, fade_ms);
  theme_sound_stop(&g_music.mp_theme, fade_ms);
}

// May be called again during a match: music that still plays is left alone.
void music_mp_start() {
  music_control& m = g_music;
  m.theme_state = MUSIC_THEME_MATCH;
  music_theme_fade_out(MUSIC_THEME_FADE_MS);
  progression_stop(m.limits.pending_fade);
  if (!lib().playing(m.match_music)) match_music_start();
}

// Answers 1 to MUSIC_MATCH_TRACKS. A draw equal to the last track moves on by one, and the highest
// track wraps to 1.
int music_match_track_next(int last) {
  int track = static_cast<int>(audiolib_random_uint() % MUSIC_MATCH_TRACKS) + 1;
  if (track == last) track = track % MUSIC_MATCH_TRACKS + 1;
  return track;
}

void music_state_text(char* out, size_t size) {
  const music_control& m = g_music;
  const music_limits& l = m.limits;
  // Three characters for each entry are enough, since an entry is one digit with a space before
  // all but the first.
  char stack[MUSIC_LIMIT_STACK * 3 + 1] = {};
  int n = 0;
  for (int i = 0; i < l.depth; ++i) n += std::snprintf(stack + n, sizeof stack - n, "%s%d", i ? " " : "", l.stack[i]);
  std::snprintf(out, size, "intensity %d%% level %d, state %d, limit %d [%s], minimum %d, progression %s (index %d)%s",
                m.intensity.percent, m.intensity.level, m.state, l.limit, stack, l.minimum, m.progression, index_get(),
                l.hold ? ", held" : "");
}

void music_exit_text(char* out, size_t size) {
  const music_control& m = g_music;
  // The text begins with a comma so that it can be appended to a line already begun.
  std::snprintf(out, size, ", music state %d, progression %s, highest state %d, state changes %d", m.state,
                m.progression, m.highest_state, m.state_changes);
}

bool music_console_register() {
  // A command that already exists counts as registered, so a second call creates nothing.
  return console_find("music_state") ||
         console_command_create("music_state", "music_state: the music's intensity, state, limits and progression", 0,
                                music_state_command);
}
