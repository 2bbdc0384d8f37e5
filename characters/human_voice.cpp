/*
 * Runs a human's voice line as a small state machine kept in the human's own fields.
 * human_play_voice_action filters a request, stops the old line and hands the new one to the audio
 * services. human_update_voice then waits out the start delay, asks the callback once, and watches
 * the sound or radio message until it ends. An unset idle_time marks a line as pending or playing,
 * a set one marks the human as silent, and both the priority test and the frame update depend on
 * it.
 */
#include "characters/human_voice.h"

#include <algorithm>

#include "base/random.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "services/audio_services.h"
#include "services/interface_services.h"

namespace {

// The position in the table is the id, so the order must match the VOICE_LINE constants: entry 64
// is com_ally_fire_take_hit and entry 116 is voc_blunt. Two names occur twice, at ids 37 and 52
// and at 38 and 53; dropping a repeat would shift the ids after it.
constexpr const char* LINE_NAMES[VOICE_LINE_ID_COUNT] = {
    "act_ha_00A_help_res",
    "act_ha_00A_spot_pc",
    "act_ha_00A_help",
    "act_ha_00A_help_to_pc",
    "act_ha_00A_safehouse",
    "act_ha_00A_follow_pc",
    "act_ha_00A_veh_chat",
    "act_ha_00A_veh_complain",
    "act_ha_00A_thanks",
    "act_ra_00A_fallback",
    "act_ra_00A_fallback_res_pos",
    "act_ra_00A_push",
    "act_ra_00A_push_res_pos",
    "act_ro_00A_pc_arrive",
    "act_rd_00A_pc_arrive",
    "act_rd_00A_min_def_start",
    "act_ra_00A_pc_desert",
    "act_ra_00A_reinforce_viz",
    "act_ra_00A_reinforce_krd",
    "act_ro_00A_win",
    "act_rd_00A_win",
    "act_ra_00A_win_cheer",
    "amb_veh_attacked",
    "amb_veh_imp_veh",
    "amb_ally_veh_dodge",
    "amb_enemy_veh_dodge",
    "amb_ally_veh_sacrifice",
    "amb_ally_veh_sacrifice_reluctant",
    "amb_veh_stuck",
    "amb_enemy_cower_viz",
    "amb_enemy_flee_viz",
    "amb_enemy_spot_and_turn_viz",
    "amb_pat_checkin",
    "amb_pat_civ_beat",
    "amb_pat_civ_beat_res_civ_sub",
    "amb_pat_civ_beat_res_viz_pos",
    "amb_pat_civ_req_move",
    "amb_pat_civ_req_move_res_civ_def",
    "amb_pat_civ_req_move_res_civ_sub",
    "amb_pat_civ_stomp",
    "amb_pat_civ_taunt",
    "amb_pat_civ_taunt_res_civ_def",
    "amb_pc_follow_warn",
    "amb_talkself_morale_low",
    "amb_talkself_morale_med",
    "amb_talkself_morale_high",
    "amb_pc_greet_morale_low",
    "amb_pc_greet_morale_med",
    "amb_pc_greet_morale_high",
    "amb_pc_greet_morale_low_famous",
    "amb_pc_greet_morale_med_famous",
    "amb_pc_greet_morale_high_famous",
    "amb_pat_civ_req_move_res_civ_def",
    "amb_pat_civ_req_move_res_civ_sub",
    "amb_krd_threaten",
    "amb_rep_ally_body",
    "amb_rep_charge",
    "amb_rep_disturbance",
    "com_ally_combat_flee",
    "com_ally_combat_join",
    "com_ally_congrat_kill",
    "com_ally_death_spot",
    "com_ally_fire_make_hit",
    "com_ally_fire_spot",
    "com_ally_fire_take_hit",
    "ext_ally_fire_take_hit",
    "com_ally_team_morale",
    "com_building_flee_to_ally",
    "com_veh_blow",
    "com_enemy_taunt",
    "com_enemy_veh_taunt",
    "com_enemy_walker_taunt",
    "com_enemy_tank_taunt",
    "com_enemy_viz_taunt",
    "com_enemy_krd_taunt",
    "com_enemy_mar_taunt",
    "com_enemy_veh_spot_to_ally",
    "com_enemy_mar_spot_to_ally",
    "com_enemy_viz_spot_to_ally",
    "com_enemy_tank_flee",
    "com_enemy_walker_flee",
    "com_req_cover_fire",
    "com_req_cover_fire_res_neg",
    "com_req_cover_fire_res_pos",
    "com_wep_grenade_throw_to_ally",
    "com_wep_grenade_react_to_ally",
    "com_wep_projectile_spot",
    "com_src_ord_search",
    "com_src_ord_search_res_pos",
    "com_src_threaten_area",
    "com_src_disgruntled",
    "com_src_spot_enemy",
    "ext_check_wave",
    "ext_res_spot_intruder1",
    "ext_res_warn1",
    "ext_res_warn2",
    "ext_res_bash",
    "ext_res_intruder_hostile",
    "ext_res_intruder_retreat",
    "ext_check_id",
    "ext_scan_clean",
    "ext_scan_unclean",
    "ext_execute_setup",
    "ext_execute",
    "ext_ply_wep_use",
    "ext_ply_jetpack_use",
    "saf_pur_upgrade_gen",
    "saf_pur_detector",
    "saf_pur_grinder",
    "saf_pur_jetpack",
    "saf_pur_proximity",
    "saf_pur_rpg",
    "saf_pur_shielding",
    "saf_pur_thermobaric",
    "saf_pur_welder",
    "voc_battle_cry",
    "voc_blunt",
    "voc_bomb",
    "voc_cheer",
    "voc_cough",
    "voc_death",
    "voc_death_scream",
    "voc_electric",
    "voc_flinch",
    "voc_pain",
    "voc_panic",
    "voc_thrown",
    "veh_spk_viz_chase",
    "voc_ambush",
};

bool is_local_player(const human* h) { return h->is_local_player; }

// A line is being said: its idle time unset and a radio message or a sound exists.
bool speaking(const human* h) {
  // The second test is needed because a human that has not spoken yet also has an unset idle time.
  return !timestamp_valid(h->voice.idle_time) && (h->voice.radio_message != 0 || h->voice_sound != -1);
}

bool sound_finished(int sound) {
  const int state = audio_services_get().foley_get_state(sound);
  // A paused sound does not count as finished, since human_update_voice resumes it when the start
  // delay has run.
  return state == AUDIO_STATE_IDLE || state == AUDIO_STATE_INVALID || state == AUDIO_STATE_NOT_STARTED;
}

// Marks the human silent but leaves the sound handle, line id and priority to the caller. The old
// priority cannot block a later request, because speaking() is false once idle_time is set.
void end_line(human* h) {
  h->voice.progress = -1;
  timestamp_set(h->voice.idle_time, 0);
  h->voice.speaking = false;
}

void follow(human* h) {
  if (h->voice_sound == -1 || (h->human_flags[3] & HUMAN_F3_VOICE_NON_POSITIONAL)) return;
  audio_services_get().sound_set_position(h->voice_sound, is_local_player(h) ? vector3{} : human_eye(h));
}

}  // namespace

const char* voice_line_name(int id) { return id >= 0 && id < VOICE_LINE_ID_COUNT ? LINE_NAMES[id] : nullptr; }

// Nothing on the human changes before step 7, so a request turned down earlier leaves the current
// line playing. Force skips the chance and priority tests and resets the line's repeat record, but
// the persona, the enabled flag and the verdict of line_can_play still apply. With a chance of 30,
// a draw below 30 passes and a higher one skips the line.
int human_play_voice_action(human* h, int line, voice_line_callback callback, void* callback_data, int kind, bool force,
                            bool no_delay, bool flag_a, bool flag_b) {
  // 1.
  if (!h || !h->voice.persona || line < 0) return VOICE_REFUSED;
  voice_persona* persona = h->voice.persona;
  voice_line_entry entry;
  if (!audio_services_get().line_entry(line, persona, &entry) || !entry.enabled) return VOICE_REFUSED;
  // 2.
  if (!force && entry.chance < 100 && random_int_range(0, 99) >= entry.chance) return VOICE_SKIPPED_BY_CHANCE;
  // 3.
  if (!audio_services_get().persona_has_line(persona, line)) return VOICE_NO_SUCH_LINE;
  // 4.
  if (force) {
    audio_services_get().line_reset_repeat(line);
  } else if (speaking(h)) {
    const int current = h->voice_priority;
    // Against a current priority of 5, a new 5 is refused and a 6 interrupts. Against a current 9,
    // a new 9 interrupts as well, because equality blocks only below
    // VOICE_PRIORITY_INTERRUPTS_EQUAL.
    if (entry.priority < current || (entry.priority == current && entry.priority < VOICE_PRIORITY_INTERRUPTS_EQUAL))
      return VOICE_HIGHER_PRIORITY_SPEAKING;
  }
  // 5.
  int32_t delay = 0;
  // delay_range_ms is an upper bound, not a width: 200 and 500 draw from 200 to 500. With a
  // minimum of 600 and a bound of 500, the max keeps the limits in order and the delay is 600.
  if (!no_delay && entry.delay_range_ms > 0)
    delay = random_int_range(entry.min_delay_ms, std::max<int32_t>(entry.min_delay_ms, entry.delay_range_ms));
  // 6.
  if (!audio_services_get().line_entry(line, persona, &entry)) return audio_services_get().persona_status(persona);
  const int verdict = audio_services_get().line_can_play(line, persona, delay);
  if (verdict != 0) return verdict;
  // 7.
  const int old_priority = h->voice_priority;
  // The stop sets idle_time and wipes the line id, priority and non-positional flag, so it has to
  // come before the new line's values are written.
  human_stop_voice_line(VOICE_PRIORITY_FORCE, h);
  h->voice_line_id = line;
  h->voice.progress = -1;
  h->voice_priority = entry.priority;
  h->voice.kind = kind;
  h->voice.idle_time = timestamp{};
  // The delay is set even when it is 0, because a valid start_delay is what sends the next update
  // through the start step with its callback.
  timestamp_set(h->voice.start_delay, delay);
  h->voice.callback = callback;
  h->voice.callback_data = callback_data;
  if (audio_services_get().line_is_radio(line) || is_local_player(h))
    h->human_flags[3] |= HUMAN_F3_VOICE_NON_POSITIONAL;
  const vector3 eye = human_eye(h);
  const vector3* position = is_local_player(h) ? nullptr : &eye;
  // 8.
  int sound = -1;
  uint16_t radio = 0;
  int mouth = -1;
  if (!audio_services_get().line_play(line, persona, position, kind, &sound, delay > 0, flag_a, flag_b,
                                      is_local_player(h) ? nullptr : h, &radio, &mouth)) {
    // The old line was stopped before this attempt, so a failed start leaves the human silent.
    // With idle_time set, human_update_voice returns at once and the start delay written above has
    // no effect.
    h->voice_priority = old_priority;
    timestamp_set(h->voice.idle_time, 0);
    return VOICE_REFUSED;
  }
  h->voice_sound = sound;
  h->voice.radio_message = radio;
  h->voice.mouth = mouth;
  return VOICE_STARTED;
}

int human_play_voice_line(int id, human* h, voice_line_callback callback, void* callback_data, int kind, bool force,
                          bool no_delay) {
  // The id is this module's own number; the audio system's line index is looked up by name and may
  // differ from it.
  const char* name = voice_line_name(id);
  if (!name || !h) return VOICE_REFUSED;
  const int line = audio_services_get().voice_line_find(name);
  if (line < 0) return VOICE_REFUSED;
  return human_play_voice_action(h, line, callback, callback_data, kind, force, no_delay, true, true);
}

bool human_stop_voice_line(int priority, human* h) {
  if (!h) return false;
  // An equal priority is enough to stop a line, and VOICE_PRIORITY_FORCE skips the comparison.
  if (priority != VOICE_PRIORITY_FORCE && priority < h->voice_priority) return false;
  // This rule holds for forced stops too: such a character keeps its line while it lives.
  if (h->info && (h->info->flags3 & CHARACTER3_TALKS_UNTIL_DEATH) && !h->is_dead()) return false;
  if (h->voice.radio_message != 0) interface_services_get().radio_message_end(h->voice.radio_message);
  if (h->voice_sound != -1) audio_services_get().foley_stop(h->voice_sound);
  h->voice_sound = -1;
  h->voice.radio_message = 0;
  h->human_flags[3] &= ~HUMAN_F3_VOICE_NON_POSITIONAL;
  h->voice_line_id = -1;
  h->voice.progress = -1;
  h->voice.mouth = -1;
  h->voice_priority = 0;
  h->voice.kind = -1;
  h->voice.speaking = false;
  timestamp_set(h->voice.idle_time, 0);
  h->voice.start_delay = timestamp{};
  return true;
}

int human_update_voice(human* h) {
  if (!h || timestamp_valid(h->voice.idle_time)) return 0;
  // 1. A pending line starts once its delay has run.
  if (timestamp_valid(h->voice.start_delay)) {
    // The sound can exist before it is heard, so it follows the speaker during the wait.
    if (!timestamp_elapsed(h->voice.start_delay)) {
      follow(h);
      return 0;
    }
    // Clearing the delay moves the line to the playing stage, so the callback is not asked again
    // on later updates.
    h->voice.start_delay = timestamp{};
    if (h->voice.callback && !h->voice.callback(h, h->voice.callback_data)) {
      human_stop_voice_sound(h);
      end_line(h);
      return 0;
    }
    // A radio message is watched on its own below. For a plain sound, one that already finished is
    // dropped here, and the line then ends a few lines further down.
    if (h->voice_sound != -1 && h->voice.radio_message == 0) {
      const int state = audio_services_get().foley_get_state(h->voice_sound);
      if (state == AUDIO_STATE_PAUSED)
        audio_services_get().foley_resume(h->voice_sound);
      else if (sound_finished(h->voice_sound))
        h->voice_sound = -1;
      else
        follow(h);
    }
    h->voice.speaking = true;
    if (h->voice_sound == -1 && h->voice.radio_message == 0) end_line(h);
    return 0;
  }
  // 2. The line plays.
  if (h->voice.radio_message != 0) {
    if (!interface_services_get().radio_message_playing(h->voice.radio_message)) {
      timestamp_set(h->voice.idle_time, 0);
      h->voice.radio_message = 0;
      h->voice.speaking = false;
    }
    return 0;
  }
  // Neither a message nor a sound is left, as after human_stop_voice_sound took the handle of a
  // sound not yet reported finished. idle_time stays unset here, but speaking() is false, so the
  // priority test does not hold up new requests.
  if (h->voice_sound == -1) {
    h->voice.start_delay = timestamp{};
    return 2;
  }
  if (sound_finished(h->voice_sound)) {
    end_line(h);
    h->voice_sound = -1;
    return 0;
  }
  // A pause set from outside lasts only until the next update of a playing line.
  if (audio_services_get().foley_get_state(h->voice_sound) == AUDIO_STATE_PAUSED)
    audio_services_get().foley_resume(h->voice_sound);
  follow(h);
  return 0;
}

int human_get_voice_line_progress(const human* h) {
  if (!h || timestamp_valid(h->voice.idle_time)) return -1;
  return h->voice.progress;
}

int human_get_voice_sound(const human* h) {
  if (!h) return -1;
  // The human's own sound is preferred; the radio message's sound is looked up only without one.
  if (h->voice_sound != -1) return h->voice_sound;
  return h->voice.radio_message != 0 ? interface_services_get().radio_message_sound(h->voice.radio_message) : -1;
}

void human_stop_voice_sound(human* h) {
  if (!h) return;
  const int sound = h->voice_sound;
  h->voice_sound = -1;
  if (sound != -1) audio_services_get().foley_stop(sound);
  // The human turns silent here only if there was no sound or the stopped one already reports an
  // end.
  if (sound == -1 || sound_finished(sound)) timestamp_set(h->voice.idle_time, 0);
}

void human_play_vehicle_hit_sound(const vector3& position, human* h, float intensity, bool run_over) {
  if (!h || (h->human_flags[3] & HUMAN_F3_NO_VEHICLE_HIT_SOUNDS)) return;
  int id;
  if (run_over) {
    id = audio_services_get().sound_id_find("MOV_BODY_CAR_CRUNCH");
    // The timer is set 200 ms into the past, so a plain hit can sound 200 ms after a crunch
    // instead of 400. The crunch itself does not wait for the gap.
    timestamp_set(h->voice.collision_timer, -VEHICLE_CRUNCH_TIMER_BACK_MS);
  } else {
    const timestamp& t = h->voice.collision_timer;
    // An unset timer lets the first hit through. The timer restarts before the sound id is
    // checked, so a hit whose sound is not found still uses up the gap.
    if (timestamp_valid(t) && timestamp_time_since(t) < VEHICLE_HIT_SOUND_GAP_MS) return;
    id = audio_services_get().sound_id_find("MOV_BODY_CAR_HIT");
    timestamp_set(h->voice.collision_timer, 0);
  }
  if (id < 0) return;
  const int sound = audio_services_get().foley_play_3d(id, position);
  if (sound >= 0)
    audio_services_get().foley_set_volume(sound, std::clamp(intensity, 0.0f, 1.0f), VEHICLE_HIT_VOLUME_RAMP_MS);
}

void humans_update_voice() {
  for (int i = 0; i < human_count(); ++i) {
    human* h = human_of(human_at(i));
    // The last two tests skip humans that never spoke, whose idle time is unset too. A line heard
    // only over the radio has no sound handle and is kept by its line id.
    if (h && !timestamp_valid(h->voice.idle_time) && (h->voice_line_id != -1 || h->voice_sound != -1))
      human_update_voice(h);
  }
}
