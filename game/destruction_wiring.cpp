#include "game/destruction_wiring.h"

#include "ai/campaign/morale_control.h"
#include "app/game_state.h"
#include "app/level_flow.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "camera/camera_shake.h"
#include "characters/human_damage.h"
#include "characters/human_impacts.h"
#include "characters/human_ragdoll.h"
#include "characters/player.h"
#include "characters/player_finds.h"
#include "characters/stimuli.h"
#include "destruction/ai_services.h"
#include "destruction/building_attachments.h"
#include "destruction/building_damage.h"
#include "destruction/building_render_model.h"
#include "destruction/building_settle.h"
#include "destruction/building_stimuli.h"
#include "destruction/collision_requests.h"
#include "destruction/debris_budget.h"
#include "destruction/debris_render_model.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_census.h"
#include "destruction/destruction_manager.h"
#include "destruction/destruction_network.h"
#include "destruction/destruction_queue.h"
#include "destruction/dynamic_links.h"
#include "destruction/effect_record_hooks.h"
#include "destruction/fracture.h"
#include "destruction/general_mover.h"
#include "destruction/machine_movers.h"
#include "destruction/material_effect_requests.h"
#include "destruction/mover_fader.h"
#include "destruction/object_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/shape_cutter.h"
#include "destruction/stress.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_records.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "effects/explosions.h"
#include "effects/object_effect.h"
#include "multi/destruction_frames.h"
#include "multi/destruction_score.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/ragdoll_impulses.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "render/scene/render_world.h"
#include "services/script_services.h"
#include "ui/hud_messages.h"
#include "weapons/weapon_table.h"
#include "world/level/impact_effects.h"
#include "world/level/level_start.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/materials.h"
#include "world/object_hierarchy.h"
#include "world/script_event_ids.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

// The handlers' effects records go to the building's render model.
void blast_record(zvk_mover* building, const building_blast& blast) {
  const uint8_t explosion_id = blast.info >= 0 && blast.info < 255 ? static_cast<uint8_t>(blast.info) : 255;
  building_blast_add(building, blast.position, blast.radius, blast.inner_radius, false, explosion_id);
}
void shake_record(zvk_mover* building, const vector3& position, float radius) {
  building_shake_add(building, position, radius);
}
void crumble_seed(zvk_mover* building, uint32_t piece) {
  building_crumble_seed_add(building, static_cast<uint16_t>(piece));
}
bool effect_play(uint8_t material, int kind, int size_class, const vector3& position) {
  return material_effect_play(material, kind, size_class, position, false, 0, nullptr);
}
bool protected_from(zvk_mover* building, object_handle cause) { return building_is_protected_from(building, cause); }

// A destroyed mining building or supply crate is a find of the local player.
void salvage_report(zvk_mover* building, bool mining) {
  if (mining) {
    player_on_mining_find(player_get_salvage_record(), building->handle);
  } else {
    player_on_supply_crate_find(player_get_salvage_record(), building->handle);
  }
}

// The fracture pass's piece objects are general movers carrying the piece.
object* piece_object(zvk_mover* building, prop_block* props) { return general_mover_create_piece(building, props); }
void collect_anchors(zvk_mover* building) { building_collect_anchors(building); }

// The building mover's stress rings and links.
void stress_queue(zvk_mover* m) { stress_register(m, false, true); }
bool stress_taken_out(zvk_mover* m) {
  const bool queued = stress_is_registered(m);
  destruction_building_streamed(m, false);
  return queued;
}
bool stress_in_ring(zvk_mover* m) { return stress_is_registered(m); }
void dynamic_links_free(zvk_mover* m) { dynamic_links_remove_mover(m->handle); }

void general_mover_effect(general_mover*, const vector3& position, uint8_t material, int size_class) {
  material_effect_play(material, -1, size_class, position, false, 0, nullptr);
}

// ---- building damage and its stimuli ----

// A hit the building took raises the damage stimulus the nearby characters hear.
void damage_stimulus(zvk_mover* building, const vector3& position, object_handle attacker, float damage) {
  building_damage_stimulus(building, object_from_handle(attacker), position, damage);
}
// The damage state's events reach the mover's script event queues: a building destroyed raises
// the destruction event and is credited, any damage raises the damage event.
void damage_event(zvk_mover* building, int event) {
  if (event == 0) {
    object_mover_queue_destruction_event(building);
    object_mover_destroyed_bookkeeping(building);
  } else if (event == 2) {
    object_mover_queue_damage_event(building);
  }
}
// A vehicle that hit a building is heard through its driver.
object_handle vehicle_driver(object* vehicle) {
  const vehicle_contact_state* state = vehicle_contact_state_of(vehicle);
  return state ? state->driver : OBJECT_HANDLE_NONE;
}
// A collapse sounds by the concrete's collapse sizes for the footprint.
int collapse_size_class(float area) {
  return material_size_class(material_id_from_name("Concrete"), EFFECT_EVENT_COLLAPSE, area);
}

// ---- stress ----

void stress_stimulus(zvk_mover* building, float sum) { building_stress_stimulus(building->handle, sum); }
int stress_size_class(uint8_t material, float ratio) {
  return material_size_class(material, EFFECT_EVENT_STRESS, ratio);
}
// A stressed piece plays its material's stress effect at its place in the world.
void stress_effect(zvk_mover* building, uint32_t piece, int size_class, int delay_ms) {
  const zvk_destroyable_shape* shape = building->shape;
  if (!shape || piece >= shape->base->piece_count) return;
  const destroyable_piece& p = shape->base->pieces[piece];
  const vector3 at = vector3_to_world(p.position, building->position, building->orientation);
  material_effect_play(p.material_id, EFFECT_EVENT_STRESS, size_class, at, false, delay_ms, nullptr);
}

// ---- the destruction manager's heavy-impact slicing ----

// A very heavy falling part is cut across at the manager's point (in its frame) by a slice request.
void slice_building(zvk_mover* building, const vector3& local_point) {
  building_slice(building, vector3_to_world(local_point, building->position, building->orientation), false);
}

// ---- the queue and the shapes ----

// Repairs wait for the last physics substep of the frame.
bool last_substep() { return physics_substep_index == physics_substep_count - 1; }

// The shape a building mover holds; other movers hold none.
zvk_destroyable_shape* building_shape(object* mover) {
  auto* building =
      mover && mover->type == OBJECT_TYPE_MOVER && mover->subtype == 1 ? static_cast<zvk_mover*>(mover) : nullptr;
  return building ? building->shape : nullptr;
}
// A released shape leaves the building that held it.
void building_clear_shape(object* mover, zvk_destroyable_shape* shape) {
  auto* building =
      mover && mover->type == OBJECT_TYPE_MOVER && mover->subtype == 1 ? static_cast<zvk_mover*>(mover) : nullptr;
  if (building && building->shape == shape) building->shape = nullptr;
}

// Every active shape cutter works in one frame while game state 2 runs.
bool game_state_two() { return game_state_is_active(2); }

// ---- the movers' own services ----

zvk_mover* as_building(object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 1 ? static_cast<zvk_mover*>(o) : nullptr;
}
general_mover* as_general(object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 0 ? static_cast<general_mover*>(o) : nullptr;
}

// A loosened piece anchors its building to the world and drops its support level to 0.
void mover_loosened(object* mover) {
  if (mover && mover->type == OBJECT_TYPE_MOVER) static_cast<object_mover*>(mover)->mover_flags |= MOVER_WORLD_ANCHORS;
}
void piece_loosened(object* mover, uint32_t) {
  if (zvk_mover* building = as_building(mover)) building_lower_support_level(building, 0);
}

// The movers a repaired region overlaps (the handlers only act on movers).
int movers_in_box(const vector3& min, const vector3& max, object** out, int capacity) {
  constexpr int MAX = 128;
  object_handle handles[MAX];
  const int found = object_query_aabb(min, max, SPATIAL_DYNAMIC, OBJECT_TYPE_MOVER, -1, handles,
                                      capacity < MAX ? capacity : MAX, nullptr, nullptr);
  int count = 0;
  for (int i = 0; i < found; ++i)
    if (object* o = object_from_handle(handles[i])) out[count++] = o;
  return count;
}

// A building leaving the level for good is remembered among the level's removed objects.
void removed_level_object(zvk_mover* building) { removed_objects_add(building->handle); }

// A general mover let go by its dynamic link falls (its dislodge bit); one linked stops falling.
void general_free_fall(object* mover, bool fall) {
  general_mover* m = as_general(mover);
  if (!m) return;
  if (!fall) {
    m->gm_flags &= ~GM_DISLODGE;
  } else if (m->body != BODY_NONE) {
    m->gm_flags |= GM_DISLODGE;
  }
}

// A debris piece's body takes the quality of its motion type; a chunk object (whose ctype is a
// collision type) keeps the kit's defaults.
// A debris piece's quality comes from its motion type. A level prop (a chunk's general object)
// goes on the general movers' layer that meets the ground, buildings and characters: the creation
// record's default layer meets only the fall-through volumes, so a prop knocked loose would fall
// through the ground and through anyone below it.
void general_body_setup(general_mover* mover, physkit_body_create_info* info) {
  if (mover->is_debris())
    info->quality_type = mover_quality_for_motion_type(mover->ctype);
  else
    info->filter_info = COLLISION_INFO_GENERAL_MOVER_62;
}
// With level-object flag "allow dynamic link" a mover hanging from a building lets the building
// collect its anchors first, so that a link to it can be made.
int general_anchor_query(general_mover* mover) {
  if (mover->info && (mover->info->flags & LEVEL_OBJECT_ALLOW_DYNAMIC_LINK))
    if (zvk_mover* parent = as_building(object_from_handle(mover->parent_handle))) building_collect_anchors(parent);
  return mover_anchor_query(mover);
}
void general_links_release(general_mover* mover) { dynamic_links_remove_mover(mover->handle); }
// After a stream-in: the navigation obstacle and script event 30. (The destruction load counts a
// debris piece when the fracture pass makes it.)
void general_streamed_in(general_mover* mover) {
  if (mover->nav_obstacle == -1) mover->nav_obstacle = destruction_ai_services_get().nav_obstacle_add(mover);
  script_services_get().raise_event(SCRIPT_EVENT_MOVER_STREAMED_IN, mover->handle, OBJECT_HANDLE_NONE);
}

// The mover base's detonation fader and fast test are the general mover's.
void mover_fader_start(object_mover* mover) {
  if (general_mover* m = as_general(mover)) general_mover_fader_start(m);
}
// Fast: the impulse would move the mover faster than `factor` metres a second.
bool mover_is_fast(object_mover* mover, const vector3& impulse, float factor) {
  return general_mover_is_fast(mover, impulse, factor, mover->get_mass());
}

// The machines' level-object state is the mover's own.
level_object_state* machine_level_state(object_mover* mover) { return mover->level_state; }

// The intensity of a machine's running default effects is their first parameter.
void machine_effect_intensity(object_mover* mover, float intensity) {
  if (!mover->level_state) return;
  for (object_handle effect : mover->level_state->effects)
    if (effect != OBJECT_HANDLE_NONE) object_effect_set_param(object_effect_from_handle(effect), 0, intensity);
}

// ---- the machines' humans (the mining machine's blade grinds whoever touches it) ----

// The impact of the "grinder" weapon at the centre of the human the blade grinds (none without that
// weapon row).
void grinder_impact(const vector3& point) {
  const weapon_info* grinder = weapon_info_find("grinder");
  if (grinder)
    object_play_impact_effect(nullptr, point, {0.0f, 1.0f, 0.0f}, MATERIAL_NONE, -1, -1.0f, grinder->bullet_group);
}

// The blade's damage passes the human's collision-damage window, so a human held against it is
// not ground again every contact.
float machine_damage_window(human_actor* actor, float amount) {
  human* h = human_of(actor);
  return h ? human_collision_damage_window(h, amount) : amount;
}
void machine_human_damage(human_actor* actor, float amount, int kind) {
  human_apply_damage(actor, nullptr, amount, kind, nullptr, HUMAN_DAMAGE_REACT);
}
bool machine_ragdoll_enter(human_actor* actor) { return human_enter_ragdoll(human_of(actor), false, -1); }
void machine_ragdoll_impulse(human_actor* actor, const vector3& velocity_change) {
  const human* h = human_of(actor);
  if (h && h->ragdoll_slot >= 0) ragdoll_apply_impulse(h->ragdoll_slot, velocity_change);
}
void machine_ragdoll_point_impulse(human_actor* actor, const vector3& impulse, const vector3& point) {
  const human* h = human_of(actor);
  if (h && h->ragdoll_slot >= 0) ragdoll_apply_point_impulse(h->ragdoll_slot, impulse, point);
}

// A propaganda structure destroyed: the world state's morale change with its message.
void hud_propaganda(zvk_mover*) { morale_propaganda_destroyed(); }

void install_mover_services() {
  destroyable_shape_hooks& shapes = destroyable_shape_hooks_get();
  shapes.mover_flag_loosened = mover_loosened;
  shapes.piece_loosened = piece_loosened;
  destruction_handler_hooks& h = destruction_handler_hooks_get();
  h.handled_moving_total = destruction_history_total;
  h.objects_in_box = movers_in_box;
  destruction_manager_hooks_get().removed_level_object = removed_level_object;
  dynamic_links_hooks_get().general_free_fall = general_free_fall;
  general_mover_hooks& g = general_mover_hooks_get();
  g.body_setup = general_body_setup;
  g.fader_start = debris_model_fader_start;
  g.anchor_query = general_anchor_query;
  g.dynamic_links_release = general_links_release;
  g.streamed_in = general_streamed_in;
  object_mover_hooks& o = object_mover_hooks_get();
  o.fader_start = mover_fader_start;
  o.explosion_lost = general_mover_explosion_lost;
  o.is_fast = mover_is_fast;
  material_effect_hooks& effects = material_effect_hooks_get();
  effects.object_effect = object_mover_own_effect;
  effects.object_impact_threshold = object_mover_impact_threshold;
  machine_mover_hooks& machines = machine_mover_hooks_get();
  machines.level_state = machine_level_state;
  machines.group_lost_fraction = full_name_group_lost_fraction;
  machines.limit_repeated_damage = machine_damage_window;
  machines.human_damage = machine_human_damage;
  machines.ragdoll_enter = machine_ragdoll_enter;
  machines.ragdoll_impulse = machine_ragdoll_impulse;
  machines.ragdoll_point_impulse = machine_ragdoll_point_impulse;
  machines.effect_intensity = machine_effect_intensity;
  machines.grinder_impact = grinder_impact;
  // What counts as in view is the main camera's frustum.
  debris_budget_hooks_get().box_visible = camera_frustum_test_box;
  fracture_hooks_get().box_visible = camera_frustum_test_box;
}

// ---- render models ----

zvk_mover* building_of(object_handle handle) { return destruction_building(handle); }

// Level unload: every effects record and fader released, the explosions still waiting dropped.
void effects_clear() {
  explosion_reset();
  material_effect_clear();
  mover_fader_clear_all();
  building_render_model_clear();
  shape_cutter_reset();
}

// Level release: the census of what destruction did, then the explosions still waiting dropped.
void level_released(world* w) {
  destruction_census_keep(w);
  explosion_reset();
}

// The material effects on render instances (the effects destruction starts and follows by handle,
// and their rows' radius and budget category, come with the effects' wiring).
void install_effect_records() {
  effect_record_hooks e = effect_record_hooks_get();
  e.material_effect_add = material_effect_add;
  e.material_effect_remove = material_effect_remove;
  effect_record_hooks_install(e);
}

// The smoke plume of a destroyed building that asks for one: the effect "env_building_smoke_a" at
// its position, upright and looping until the building streams out; -1 without the effect row.
int32_t building_smoke(const vector3& position) {
  const int row = effect_find_index("env_building_smoke_a");
  return row < 0 ? -1 : effect_record_hooks_get().create(row, position, matrix33{}, OBJECT_HANDLE_NONE, 1.0f, true);
}

void install_hooks() {
  install_effect_records();
  destruction_handlers_install(&destruction_queue_hooks_get());
  building_render_model_install();
  destruction_queue_hooks& q = destruction_queue_hooks_get();
  q.stress_reset = stress_reset;
  q.rubble_release_all = rubble_areas_release;
  q.dynamic_link_live = dynamic_link_live;
  q.links_settled = building_links_settled;
  q.piece_impulses_reset = piece_impulse_reset;
  q.last_substep = last_substep;
  destroyable_shape_hooks& shapes = destroyable_shape_hooks_get();
  shapes.mover_shape = building_shape;
  shapes.mover_clear_shape = building_clear_shape;
  destruction_handler_hooks& h = destruction_handler_hooks_get();
  h.explosion = explosion_request_params;
  h.building_is_protected = protected_from;
  h.building_toggle_invulnerable = building_toggle_invulnerable;
  h.dynamic_link_damage = dynamic_link_damage;
  h.dynamic_link_break = dynamic_link_break;
  h.blast_record = blast_record;
  h.shake_record = shake_record;
  h.crumble_seed = crumble_seed;
  h.material_effect_play = effect_play;
  // The caller passes the squared distance to the camera; the rumble takes it as it comes.
  h.camera_rumble_from_damage = camera_rumble_from_damage;
  fracture_hooks& f = fracture_hooks_get();
  f.collect_anchors = collect_anchors;
  f.link_levels = dynamic_link_levels;
  f.link_set_level = dynamic_link_set_side_level;
  f.building_level = building_support_level;
  f.building_set_level = building_set_support_level;
  f.building_damage_update = building_damage_update;
  f.create_piece_object = piece_object;
  // A piece leaving an untouched fixed building seeds a crumble of the pieces it was joined to.
  f.crumble_piece = crumble_seed;
  zvk_mover_hooks& z = zvk_mover_hooks_get();
  z.stress_queue = stress_queue;
  z.stress_leave = destruction_building_removed;
  z.stress_taken_out = stress_taken_out;
  z.stress_in_ring = stress_in_ring;
  z.dynamic_links_free = dynamic_links_free;
  z.collect_anchors = building_collect_anchors;
  general_mover_hooks_get().material_effect = general_mover_effect;
  building_damage_hooks_get().player_report = salvage_report;
  debris_render_model_install();
  building_render_hooks_get().mover_from_handle = building_of;
  building_damage_hooks& d = building_damage_hooks_get();
  d.damage_stimulus = damage_stimulus;
  d.mover_event = damage_event;
  d.smoke_create = building_smoke;
  building_stimuli_hooks& st = building_stimuli_hooks_get();
  st.vehicle_driver = vehicle_driver;
  st.collapse_size_class = collapse_size_class;
  stress_hooks& sh = stress_hooks_get();
  sh.stimulus = stress_stimulus;
  sh.size_class = stress_size_class;
  sh.material_effect = stress_effect;
  destruction_manager_hooks_get().building_slice = slice_building;
  destruction_manager_hooks_get().settle_check = building_settle_check;
  destruction_manager_hooks_get().settle_clear = building_settle_clear;
  zvk_mover_hooks_get().attachment_release = building_attachment_release;
  zvk_mover_hooks_get().parent_tags_attach = building_parent_tags_attach;
  shape_cutter_hooks_get().game_state_two = game_state_two;
  install_mover_services();
}

bool destruction_step() {
  install_hooks();
  level_world flow = level_world_get();
  flow.material_effect_clear = effects_clear;
  level_world_install(flow);
  level_release_observer_set(level_released);
  return destruction_manager_install() && machine_world_install();
}

// The level released at shut-down keeps no fader or effect record: what still fades gives its
// drawing instance back while the render world can take it.
void destruction_shutdown() { effects_clear(); }

}  // namespace

bool destruction_wiring_install() {
  building_damage_hooks& damage = building_damage_hooks_get();
  damage.hud_propaganda = hud_propaganda;
  building_stimuli_hooks& stimuli = building_stimuli_hooks_get();
  stimuli.damage_raise = npc_sound_info_building_damage_raise;
  stimuli.collapse_raise = npc_sound_info_building_collapse_raise;
  stimuli.stress_raise = npc_sound_info_stress_raise;
  stimuli.sound_clear = npc_sound_info_queue_clear;
  return true;
}

bool destruction_wiring_register() {
  return destruction_wiring_install() && startup_hook_add(STARTUP_SECOND_INIT, "destruction", destruction_step) &&
         shutdown_hook_insert_before("render world", "destruction effects", destruction_shutdown);
}

void mover_frame_pass(float) {
  object_mover_frame_pass(false);
  object_mover_events_pass();
}

void destruction_effects_pass(float frame_time) {
  material_effect_frame();
  mover_fader_update(frame_time);
  pending_render_pass();
}
