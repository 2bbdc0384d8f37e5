#include "activities/activity_base.h"

#include <cstdio>

#include "activities/activity_manager.h"
#include "activities/audio_services.h"
#include "activities/ui_services.h"
#include "ai/campaign/alert_level.h"
#include "app/match_state.h"
#include "app/mission_flow.h"
#include "app/telemetry.h"
#include "base/cfile.h"
#include "characters/player.h"
#include "script/script_events.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/object.h"
#include "world/script_event_ids.h"

namespace {

// Types that may not load in a liberated district until every district is liberated.
bool held_in_liberated_districts(int32_t type) {
  return type == ACTIVITY_VEHICLE_RAIL || type == ACTIVITY_COURIER || type == ACTIVITY_RAID_DEFEND ||
         type == ACTIVITY_RAID_ATTACK || type == ACTIVITY_HOUSE_ARREST;
}

// Handbook entries unlocked when a type becomes Ready (null: none).
const char* handbook_entry(int32_t type) {
  switch (type) {
    case ACTIVITY_VEHICLE_RAIL: return "Riding Shotgun";
    case ACTIVITY_COURIER: return "Catch the Courier";
    case ACTIVITY_RAID_DEFEND: return "Defensive Raid";
    case ACTIVITY_RAID_ATTACK: return "Offensive Raid";
    case ACTIVITY_HOUSE_ARREST: return "House Arrest";
    case ACTIVITY_CONVOY: return "Convoy_handbook";
    case ACTIVITY_AREA_DEFENSE: return "Area Defense";
    default: return nullptr;
  }
}

// Another activity is in Load.
bool other_loading(const activity_base* self) {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    const activity_base* a = activity_get(type);
    if (a && a != self && a->s.state == ACTIVITY_STATE_LOAD) return true;
  }
  return false;
}

}  // namespace

// ---- activity_base ----

activity_base::activity_base(int32_t type, bool ambient) {
  s.type = type;
  s.config = ambient ? ACTIVITY_CONFIG_AMBIENT : 0;
}

activity_base::~activity_base() = default;

void activity_base::set_state(int32_t state) {
  if (s.state == state) return;
  s.state = state;
  timestamp_set(s.state_time, 0);
  if (s.node != OBJECT_HANDLE_NONE)
    script_raise_event(script_event_of(SCRIPT_EVENT_ACTIVITY_STATUS_CHANGE, static_cast<uint32_t>(s.type), s.node,
                                       static_cast<uint32_t>(state)));
}

void activity_base::set_phase(int32_t phase) {
  if (s.phase == phase) return;
  s.phase = phase;
  timestamp_set(s.phase_time, 0);
}

// The masks outlive a reset and a release: they are the block requests of missions, scripts and
// other activities, which only their own unblock calls and a world load clear (a reset at every
// load would let an activity slip past the block that cancelled it).
void activity_base::reset() {
  s.node = OBJECT_HANDLE_NONE;
  s.state = ACTIVITY_STATE_WAIT;
  s.phase = ACTIVITY_PHASE_NONE;
  timestamp_set(s.state_time, 0);
  timestamp_set(s.phase_time, 0);
  s.record = nullptr;
  s.flags = 0;
}

void activity_base::undo_load() {
  if (s.flags & ACTIVITY_FLAG_PERSONA_BOUND) activities_audio_services_get().persona_unbind(s.node);
  s.flags &= ~ACTIVITY_FLAG_PERSONA_BOUND;
  s.relevant_count = 0;
  s.node = OBJECT_HANDLE_NONE;
  s.district = ACTIVITY_DISTRICT_NONE;
  s.record = nullptr;
}

bool activity_base::load(object* node, uint32_t district) {
  if (!node || s.node != OBJECT_HANDLE_NONE) return false;
  reset();
  if (district != ACTIVITY_DISTRICT_NONE && district_is_liberated(district) && !activity_all_districts_liberated() &&
      held_in_liberated_districts(s.type))
    return false;
  if (other_loading(this)) return false;
  s.node = node->handle;
  s.record = activity_record_of_node(node);
  // MINIMAL: the activities subsystem: the activity records' persona, managed layer and
  // restoration at load; the node records carry none of them yet, so nothing is bound, requested
  // or restored.
  set_state(ACTIVITY_STATE_LOAD);
  s.district = district;
  return true;
}

void activity_base::clear_block_bit(int bit) {
  if (bit >= 0 && bit < ACTIVITY_BLOCK_ALL) s.block_mask &= ~(1u << bit);
  if (bit == ACTIVITY_BLOCK_ALL) s.block_mask = 0;
}

bool activity_base::can_start() {
  if (!unblocked()) return false;
  if (s.state != ACTIVITY_STATE_WAIT && s.state != ACTIVITY_STATE_LOAD) return false;
  return activity_exclusive_group_clear(s.type);
}

bool activity_base::is_ready() { return s.state == ACTIVITY_STATE_READY; }

bool activity_base::is_active() {
  return s.state == ACTIVITY_STATE_READY || s.state == ACTIVITY_STATE_STARTING || s.state == ACTIVITY_STATE_RUNNING;
}

void activity_base::load_tables() {}
void activity_base::spare_8() {}

void activity_base::on_world_unload() {
  s.hold_mask = 0;
  s.block_mask = 0;
  reset();
}

void activity_base::on_level_end() {}

bool activity_base::make_ready(object* node, uint32_t district) {
  if (!can_start()) return false;
  s.flags &= ~ACTIVITY_FLAG_END_REQUESTED;
  s.district = district;
  s.record = node ? activity_record_of_node(node) : nullptr;
  // MINIMAL: the activities subsystem: the records' managed layer and script groups; without
  // them no relevant object is collected and no group is activated.
  set_phase(ACTIVITY_PHASE_READY);
  set_state(ACTIVITY_STATE_READY);
  if (const char* entry = handbook_entry(s.type)) activities_ui_services_get().handbook_unlock(entry);
  return true;
}

bool activity_base::raid_query(object*) { return false; }

bool activity_base::start() {
  if (!unblocked() || multi_match_active() || s.state != ACTIVITY_STATE_READY) return false;
  // MINIMAL: the activities subsystem: the records' persona, reservations and restoration at
  // start; none is held.
  set_state(ACTIVITY_STATE_STARTING);
  telemetry_activity_event(TELEMETRY_ACTIVITY_START, static_cast<uint8_t>(s.type), modal());
  ++activity_totals_get().started[s.type];
  return true;
}

bool activity_base::run() {
  if (!unblocked() || multi_match_active()) return false;
  // MINIMAL: the activities subsystem: the records' layer, reservations, ratchet flag, music and
  // alert caps at run; without them only the state changes.
  telemetry_activity_event(TELEMETRY_ACTIVITY_RUN, static_cast<uint8_t>(s.type), modal());
  activities_ui_services& ui = activities_ui_services_get();
  set_state(ACTIVITY_STATE_RUNNING);
  set_phase(ACTIVITY_PHASE_RUNNING);
  activity_manager_state& m = activity_manager();
  if (m.hint_message >= 0) ui.message_remove(m.hint_message);
  m.hint_message = -1;
  return true;
}

void activity_base::end_activity() {
  if (s.state == ACTIVITY_STATE_WAIT) return;
  // MINIMAL: the activities subsystem: the records' alert caps; a record of the node tables
  // carries none.
  const bool was_running = s.state == ACTIVITY_STATE_RUNNING;
  const int32_t running_ms = was_running ? timestamp_time_since(s.state_time) : 0;
  if (modal()) activity_manager().ratchet_alert = false;
  if (s.flags & ACTIVITY_FLAG_MUSIC) activities_audio_services_get().music_stop(false);
  s.flags &= ~(ACTIVITY_FLAG_MUSIC | ACTIVITY_FLAG_VEHICLES_RESERVED | ACTIVITY_FLAG_OPTIONAL_VEHICLES_RESERVED |
               ACTIVITY_FLAG_HUMANS_RESERVED);
  if (mission_flow.running_mission < 0 && s.type != ACTIVITY_KILLING_SPREE && s.type != ACTIVITY_MAYHEM)
    activities_ui_services_get().gps_clear();
  s.relevant_count = 0;
  if (s.phase != ACTIVITY_PHASE_SUCCEEDED && s.phase != ACTIVITY_PHASE_FAILED && s.phase != ACTIVITY_PHASE_ABANDONED)
    set_phase(ACTIVITY_PHASE_ABANDONED);
  set_state(ACTIVITY_STATE_SHUTDOWN);
  if (was_running) end_metrics(running_ms);
  activity_totals& totals = activity_totals_get();
  if (s.phase == ACTIVITY_PHASE_SUCCEEDED)
    ++totals.succeeded[s.type];
  else if (s.phase == ACTIVITY_PHASE_FAILED)
    ++totals.failed[s.type];
  else
    ++totals.cancelled[s.type];
}

void activity_base::end_metrics(int32_t running_ms) {
  telemetry_activity_ending e;
  e.type = static_cast<uint8_t>(s.type);
  e.modal = modal();
  e.phase = static_cast<uint8_t>(s.phase);
  e.running_ms = running_ms > 0 ? static_cast<uint32_t>(running_ms) : 0;
  e.district = s.district;
  player* p = local_player_get();
  if (p) {
    e.position[0] = p->position.x;
    e.position[1] = p->position.y;
    e.position[2] = p->position.z;
  }
  // missing: the player's last death reason (the characters keep none); a dead player's outcome
  // is 3.
  if (s.flags & ACTIVITY_FLAG_SUCCESS)
    e.outcome = 1;
  else if (modal())
    e.outcome = p && !p->is_dead() ? 2 : 3;
  telemetry_activity_end(e);
}

void activity_base::finish() { end_activity(); }
void activity_base::cancel() { end_activity(); }

bool activity_base::is_end_requested() { return (s.flags & ACTIVITY_FLAG_END_REQUESTED) != 0; }

bool activity_base::can_run() { return true; }

void activity_base::release() {
  if (!is_end_requested()) return;
  if (s.flags & ACTIVITY_FLAG_PERSONA_BOUND) activities_audio_services_get().persona_unbind(s.node);
  set_state(ACTIVITY_STATE_WAIT);
  s.record = nullptr;
  s.node = OBJECT_HANDLE_NONE;
  s.flags = 0;
  reset();
}

void activity_base::update_wait() {}

int activity_base::evaluate_load() {
  if (timestamp_time_since(s.state_time) > ACTIVITY_LOAD_LIMIT_MS || other_loading(this) || !can_start()) return 2;
  // MINIMAL: the activities subsystem: the records' persona, restoration, layer and reservations
  // at load; none is waited for.
  return 0;
}

void activity_base::update_ready() {
  activity_manager_state& m = activity_manager();
  if (!timestamp_elapsed(m.hint)) return;
  activities_ui_services& ui = activities_ui_services_get();
  if (!ui.tool_tip_shown("New_Activity")) {
    ui.tool_tip_show("New_Activity");
  } else if (!ui.tool_tip_shown("Korrid_Action_GPS")) {
    ui.tool_tip_show("Korrid_Action_GPS");
  } else {
    const char* icon = get_hud_icon();
    const char* format = icon ? ui.loc_text("HUD_GPS_HINT") : nullptr;
    if (icon && format) {
      char name[129];
      char text[257];
      std::snprintf(name, sizeof name, "%s", icon);
      // The localised text carries one string argument, the icon's name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      std::snprintf(text, sizeof text, format, name);
#pragma GCC diagnostic pop
      m.hint_message = ui.secondary_message(text, 4.0f);
    }
    if (activity_all_districts_liberated() && !ui.tool_tip_shown("Korrid_Action_Final"))
      ui.tool_tip_show("Korrid_Action_Final");
  }
  m.hint.value = -1;
}

void activity_base::update_starting() {}
void activity_base::update_running() {}

// The request itself, not its delay: a modal activity's end waits for the delay the first request
// started.
void activity_base::update_shutdown() {
  if (!(s.flags & ACTIVITY_FLAG_END_REQUESTED)) request_end();
}

void activity_base::update_paused() {}

void activity_base::request_end() { s.flags |= ACTIVITY_FLAG_END_REQUESTED; }

bool activity_base::draw_text(float, float) { return false; }
void activity_base::update_active() {}
void activity_base::draw_area() {}
uint32_t activity_base::get_name_id() { return 0; }
uint32_t activity_base::get_objective_id() { return 0; }
const char* activity_base::get_hud_icon() { return nullptr; }
void activity_base::on_human_event(object*) {}
void activity_base::spare_36() {}
void activity_base::on_action_node_started(object_handle) {}
void activity_base::on_action_node_used(object_handle) {}
bool activity_base::vetoes_player_check() { return false; }
bool activity_base::freezes_alert() { return false; }
bool activity_base::claims_object(const object*) { return false; }
bool activity_base::claims_target(const npc*, const vector3&, bool*, float) { return false; }

void activity_base::collect_nodes(activity_node_list* list, const vector3&, uint32_t) {
  if (list) list->count = 0;
}

void activity_base::on_success() {
  s.flags |= ACTIVITY_FLAG_SUCCESS;
  if (s.type != ACTIVITY_DEMOLITIONS_MASTER) activities_audio_services_get().sound_play("Activity_complete");
  set_phase(ACTIVITY_PHASE_SUCCEEDED);
  activities_audio_services_get().kiosk_lines_unlock(s.record);
}

void activity_base::on_failure() {
  if (s.type != ACTIVITY_DEMOLITIONS_MASTER) activities_audio_services_get().sound_play("Activity_failed");
  set_phase(ACTIVITY_PHASE_FAILED);
}

void activity_base::on_damage(object*, object*, float, int) {}
void activity_base::on_kill(object*, object*) {}
void activity_base::on_structure_damage(object*, float) {}
void activity_base::on_structure_destroyed(object*) {}
void activity_base::on_explosion(const explosion_info*, object*) {}
bool activity_base::get_score_text(char*, int32_t*, int) { return false; }

bool activity_base::save_state(cfile* file) {
  return cf_write_int(static_cast<int32_t>(s.hold_mask), file) &&
         cf_write_int(static_cast<int32_t>(s.block_mask), file);
}

bool activity_base::load_state(cfile* file) {
  const uint32_t hold = static_cast<uint32_t>(cf_read_int(file));
  const uint32_t block = static_cast<uint32_t>(cf_read_int(file));
  if (cf_get_error(file) != 0) return false;
  s.hold_mask = hold;
  s.block_mask = block;
  return true;
}

// MINIMAL: the activities subsystem: the records' korrid-reinforcement flag; a record of the
// node tables carries none, so every activity allows them.
bool activity_base::allows_korrid_reinforcement() { return true; }

// ---- activity_base_modal ----

activity_base_modal::activity_base_modal(int32_t type, bool ambient) : activity_base(type, ambient) {
  s.config |= ACTIVITY_CONFIG_MODAL;
  timestamp_set(s.cooldown, 0);
}

// The cooldown outlives a reset as the masks do: the release after an end resets the activity,
// and the wait that the end started must still hold (a world load lets it elapse).
void activity_base_modal::reset() {
  activity_base::reset();
  s.end_delay.value = -1;
}

bool activity_base_modal::can_start() {
  if (!activity_base::can_start() || !timestamp_elapsed(s.cooldown)) return false;
  return alert_level_get() < 3 || s.type == ACTIVITY_DELIVERY;
}

void activity_base_modal::on_world_unload() {
  activity_base::on_world_unload();
  timestamp_set(s.cooldown, 0);
  activity_manager_state& m = activity_manager();
  if (m.current_modal == s.type) m.current_modal = ACTIVITY_NONE;
}

bool activity_base_modal::make_ready(object* node, uint32_t district) {
  if (!activity_exclusive_group_clear(s.type) || !activity_base::make_ready(node, district)) return false;
  s.end_delay.value = -1;
  activity_manager_state& m = activity_manager();
  m.last_modal_node = s.node;
  m.last_modal_type = s.type;
  return true;
}

namespace {

// Every other modal activity that is neither in Wait nor in Shutdown is cancelled.
void cancel_other_modals(const activity_base* self) {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_get(type);
    if (!a || a == self || !a->modal()) continue;
    if (a->s.state != ACTIVITY_STATE_WAIT && a->s.state != ACTIVITY_STATE_SHUTDOWN) a->cancel();
  }
}

}  // namespace

bool activity_base_modal::start() {
  cancel_other_modals(this);
  return activity_base::start();
}

bool activity_base_modal::run() {
  if (s.state != ACTIVITY_STATE_STARTING) return false;
  if (activity_manager().current_modal != ACTIVITY_NONE) return false;
  cancel_other_modals(this);
  if (!activity_base::run()) return false;
  activity_manager().current_modal = s.type;
  return true;
}

void activity_base_modal::start_cooldown() {
  activity_manager_state& m = activity_manager();
  if (m.current_modal == s.type) m.current_modal = ACTIVITY_NONE;
  activity_timestamp_set_random(m.hold_cooldown, ACTIVITY_HOLD_MIN_MS, ACTIVITY_HOLD_MAX_MS);
  timestamp_set(s.cooldown, activity_cooldown_period_ms());
  activities_ui_services_get().highlight_remove_all();
}

void activity_base_modal::finish() {
  activity_base::finish();
  start_cooldown();
}

void activity_base_modal::cancel() {
  activity_base::cancel();
  start_cooldown();
}

bool activity_base_modal::is_end_requested() {
  return activity_base::is_end_requested() && timestamp_elapsed(s.end_delay);
}

void activity_base_modal::release() {
  if (!is_end_requested()) return;
  activity_base::release();
  s.end_delay.value = -1;
}

void activity_base_modal::request_end() {
  activity_base::request_end();
  timestamp_set(s.end_delay, ACTIVITY_END_DELAY_MS);
}

bool activity_base_modal::is_current() { return activity_manager().current_modal == s.type; }

void activity_base_modal::on_success() {
  if (s.flags & ACTIVITY_FLAG_SUCCESS) return;
  activity_base::on_success();
  // MINIMAL: the activities subsystem: the statistics and the district's activity list; no
  // entry is ticked off.
  activity_manager().completed = true;
}

// ---- activity_base_free ----

activity_base_free::activity_base_free(int32_t type, bool ambient) : activity_base(type, ambient) {}

void activity_base_free::reset() {
  activity_base::reset();
  s.running = false;
}

bool activity_base_free::run() {
  if (!is_active()) {
    if (!can_start() || !make_ready(nullptr, player_district())) return false;
  }
  if (!activity_base::run()) return false;
  s.running = true;
  return true;
}

bool activity_base_free::is_current() { return s.running; }

void activity_base_free::on_success() {
  if (s.flags & ACTIVITY_FLAG_SUCCESS) return;
  activity_base::on_success();
}
