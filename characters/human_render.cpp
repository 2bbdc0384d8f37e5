#include "characters/human_render.h"

#include <algorithm>

#include "app/gameflow.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/rig_instances.h"
#include "characters/character_services.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/human_morphs.h"
#include "characters/player.h"
#include "characters/player_progress.h"
#include "characters/player_resupply.h"
#include "characters/teams.h"
#include "physics/contact_listeners.h"
#include "render/resources/scene_entity.h"
#include "render/resources/skin_instance.h"
#include "render/scene/render_world.h"
#include "services/script_services.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_moved.h"
#include "world/script_event_ids.h"

namespace {

constexpr uint8_t ITEM_OBJECT_TYPE = 1;
constexpr int32_t SCOPE_ZOOM_MODE = 3;
constexpr uint32_t RI_FIRST_FLAG = 0x1;
constexpr uint8_t NO_TINT = 255;

bool g_cut_in_use = false;

int32_t no_dissolve_add(void*, bool, int32_t, int32_t) { return -1; }
void no_dissolve_remove(int32_t) {}
constexpr human_render_hooks DEFAULT_HOOKS{.dissolve_add = no_dissolve_add, .dissolve_remove = no_dissolve_remove};
human_render_hooks g_hooks = DEFAULT_HOOKS;

bool is_local_player(const human* h) { return h->is_local_player || object_is_local_player(h); }

// The human's attached objects (the child ring), each visited once.
template <typename F>
void for_each_child(object* obj, F visit) {
  object* child = obj->first_child;
  for (int n = child ? object_child_count(obj) : 0; n > 0 && child; --n, child = child->next_sibling) visit(child);
}

// Measured once per frame.
// missing: the camera's change counter; the frame counter stands in for it.
float camera_distance(human* h, human_render_state& s) {
  const uint32_t stamp = frame_timer_get().frame_count;
  if (s.camera_distance_stamp != stamp) {
    s.camera_distance = camera_lod_distance(h->position);
    s.camera_distance_stamp = stamp;
  }
  return s.camera_distance;
}

// Step 4: a far rider on a seat (not a turret) is hidden with its items.
bool rider_hidden(human* h, float distance) {
  const bool hide = distance > HUMAN_RIDER_HIDE_DISTANCE && h->vehicle_handle != OBJECT_HANDLE_NONE &&
                    h->status.turret == OBJECT_HANDLE_NONE;
  if (hide) {
    h->human_flags[3] |= HUMAN_F3_DISTANT_RIDER;
    for_each_child(h, [](object* child) { object_mark_moved_recursive(child, false); });
  } else if (h->human_flags[3] & HUMAN_F3_DISTANT_RIDER) {
    h->human_flags[3] &= ~HUMAN_F3_DISTANT_RIDER;
    for_each_child(h, [](object* child) { object_mark_moved_recursive(child, true); });
  }
  return hide;
}

// The skin is drawn or not by its entity flag and stays in its partition: the render thread may
// be walking the partition while the humans update, and taking the skin out is refused then.
void show_skin(rl_skin_instance* skin, bool shown) {
  const uint16_t flags = shown ? skin->flags & ~RL_ENTITY_NOT_DRAWN : skin->flags | RL_ENTITY_NOT_DRAWN;
  if (flags != skin->flags) skin->set_flags(flags);
}

// Steps 6 to 8: flags, tint, cut height and fade of the render instance.
void instance_values(human* h, human_render_state& s) {
  human_render_instance& ri = s.instance;
  auto set = [](uint32_t& word, uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; };
  set(ri.flags, HUMAN_RI_FLAG_A, h->human_flags[0] & HUMAN_F0_RENDER_FLAG_A);
  set(ri.flags, HUMAN_RI_FLAG_B, h->human_flags[0] & HUMAN_F0_RENDER_FLAG_B);
  set(ri.flags2, HUMAN_RI2_TEAM_TINT, h->human_flags[3] & HUMAN_F3_TEAM_TINT);
  ri.tint[0] = s.team_tint[0];
  ri.tint[1] = s.team_tint[1];
  const bool cut = s.cut_fraction > HUMAN_CUT_MIN_FRACTION;
  set(ri.flags2, HUMAN_RI2_CUT, cut);
  ri.cut_height = HUMAN_NO_CUT_HEIGHT;
  if (cut) {
    vector3 min, max;
    h->get_world_bbox(&min, &max);
    const float low = min.y + HUMAN_CUT_MARGIN, high = max.y - HUMAN_CUT_MARGIN;
    ri.cut_height = low + s.cut_fraction * (high - low);
  }
  ri.alpha = h->visibility * s.alpha;
  set(ri.flags, HUMAN_RI_TRANSLUCENT, ri.alpha < 1.0f);
  set(ri.flags, HUMAN_RI_ITEMS_SHOWN, h->weapons_visible);
}

// Whether a pose was computed for the human since its skin last took a palette.
bool posed_since_last(const human* h, human_render_state& s) {
  const bool posed = h->loco.poses_asked != s.poses_seen;
  s.poses_seen = h->loco.poses_asked;
  return posed;
}

// Step 13's end: the effects of the old skin go to the new one. A dissolving human's dissolve
// effect is made again on the new skin, where the fade has got to; a player refreshes its body
// effect instead.
void move_skin_effects(human* h, human_instance* r) {
  human_render_state& s = r->render;
  if (!(h->human_flags[1] & HUMAN_F1_DISSOLVE)) {
    if (h->subtype == OBJECT_SUBTYPE_PLAYER)
      if (auto* p = dynamic_cast<class player*>(h)) player_refresh_body_effect(p);
    return;
  }
  if (s.dissolve_effect >= 0) g_hooks.dissolve_remove(s.dissolve_effect);
  s.dissolve_effect = -1;
  if (!r->anim || !r->anim->skin) return;
  const int32_t passed = std::max(0, timestamp_time_since(h->removal_fade));
  s.dissolve_effect = g_hooks.dissolve_add(r->anim->skin, h->is_dead(), h->removal_fade_ms, passed);
}

// The full skin near the camera or when the rig has no low-detail one, else the low-detail skin;
// the skin is made anew over the chosen mesh when the choice changes. A skin that cannot be made
// keeps the old one and its choice, to try again next frame.
void choose_skin(human* h, human_instance* r, const human_render_state& s) {
  const character_mesh* low = r->rig->low_detail_mesh;
  const bool want_low = low && s.camera_distance >= HUMAN_FULL_SKIN_DISTANCE;
  const bool is_low = h->human_flags[3] & HUMAN_F3_LOW_DETAIL_SKIN;
  if (want_low == is_low) return;
  if (!anim_instance_remake_skin(r->anim, want_low ? low : r->rig->mesh)) {
    debug_printf("*** Warning: character skin switch: %s ***\n", thread_scratch_text());
    return;
  }
  h->human_flags[3] =
      want_low ? h->human_flags[3] | HUMAN_F3_LOW_DETAIL_SKIN : h->human_flags[3] & ~HUMAN_F3_LOW_DETAIL_SKIN;
  move_skin_effects(h, r);
}

// The face channels merged with the animation's facial curves, as the full skin's morph weights.
void apply_face_morphs(human_instance* r) {
  human_morph_weight list[FACE_CHANNELS];
  const int list_count = human_morph_list_from_face(r->face, list, FACE_CHANNELS);
  const anim_curve_output* curves = nullptr;
  int curve_count = r->anim->player >= 0 ? anim_player_get_curves(r->anim->player, &curves) : 0;
  if (!curves) curve_count = 0;
  curve_count = std::clamp(curve_count, 0, ANIM_CURVE_OUTPUT_ENTRIES);
  human_morph_weight merged[HUMAN_MORPH_LIST_MAX];
  const int count = human_morph_combine(list, list_count, curves, curve_count, merged, HUMAN_MORPH_LIST_MAX);
  human_morphs_apply(r->anim, merged, count);
}

// Steps 13 to 16 for a drawn human with its rig instance: the skin's level of detail, placement,
// bones and fade.
void skin_update(human* h, human_instance* r, human_render_state& s, int32_t lod) {
  anim_instance* a = r->anim;
  choose_skin(h, r, s);
  // The pose box of the player's model matrices around the human's placement.
  vector3 box_min, box_max;
  anim_instance_get_pose_bbox(a, &box_max, &box_min);
  const bool bones = posed_since_last(h, s);
  anim_instance_sync_skin(box_max, box_min, a, h->position, h->orientation, lod, !bones);
  if (bones) ++s.instance.palettes;
  if (!(h->human_flags[3] & HUMAN_F3_LOW_DETAIL_SKIN)) apply_face_morphs(r);
  if (rl_skin_instance* skin = a->skin) {
    skin->opacity = s.instance.alpha;
    // missing: the rig instances' material variant table; variant 0.
    skin->material_variant = 0;
  }
  human_set_weapon_alpha(h, s.alpha);
  for_each_child(h, [h](object* child) {
    if (child->type != ITEM_OBJECT_TYPE) return;
    // missing: the items' shown byte; the item is marked for its render update.
    object_mark_moved_recursive(child, h->weapons_visible);
  });
}

}  // namespace

HOOK_TABLE_DEFINE(human_render_hooks, g_hooks, DEFAULT_HOOKS);

int32_t skin_lod_for_distance(float distance) {
  constexpr float LIMITS[] = {10.0f, 30.0f, 50.0f};
  int32_t lod = 0;
  for (float limit : LIMITS) {
    if (distance <= limit) return lod;
    ++lod;
  }
  return 3;
}

human_render_hooks& human_render_hooks_get() { return g_hooks; }
void human_render_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

human_render_state* human_render_state_of(const human* h) {
  human_instance* r = human_instance_of(h);
  return r ? &r->render : nullptr;
}

void human_update_render(human* h) {
  human_instance* r = human_instance_of(h);
  if (!r) return;
  human_render_state& s = r->render;
  const int player = r->anim ? r->anim->player : -1;
  matrix43* model = nullptr;
  // missing: the objects' shown flag; a human is drawn whenever its rig has a valid pose.
  bool drawn = player >= 0 && anim_player_get_model_matrices(player, &model) && model;
  // missing: the camera's state flag of the local player's full fade; it is never set.
  const float distance = camera_distance(h, s);
  if (rider_hidden(h, distance)) drawn = false;
  human_render_instance& ri = s.instance;
  ri.on = drawn;
  if (r->anim && r->anim->skin) show_skin(r->anim->skin, drawn);
  instance_values(h, s);
  ri.mesh_lod = drawn ? skin_lod_for_distance(distance) : 0;
  if (!drawn && (h->human_flags[0] & HUMAN_F0_DRAWN))
    script_services_get().raise_event(SCRIPT_EVENT_HUMAN_STOPPED_BEING_RENDERED, h->handle, OBJECT_HANDLE_NONE);
  h->human_flags[0] = drawn ? h->human_flags[0] | HUMAN_F0_DRAWN : h->human_flags[0] & ~HUMAN_F0_DRAWN;
  if (!r->rig || !r->anim || !r->anim->has_skin || !drawn) {
    human_set_weapon_alpha(h, s.alpha);
    human_set_weapon_visible_all(h, h->weapons_visible);
  } else if (!(h->human_flags[3] & HUMAN_F3_PLAYER_MADE)) {
    // The skin's player was made when the skin was attached: the first update only notes it.
    h->human_flags[3] |= HUMAN_F3_PLAYER_MADE;
  } else {
    skin_update(h, r, s, ri.mesh_lod);
  }
  // missing: a low-detail render instance of humans.
  // missing: the backpack items; none takes the fade's alpha.
  if (h->is_local_player && !game_is_multiplayer())
    if (class player* p = player_from_handle(h->handle)) player_backpack_fade_update(p, s.alpha);
  h->visibility = 1.0f;
}

void humans_render_queue_pass(float) {
  for (int i = 0; i < human_count(); ++i) {
    human* h = human_of(human_at(i));
    if (h && !h->is_being_destroyed() && human_instance_of(h)) object_mark_moved(h, true);
  }
}

namespace {

// The human's render flag and the matching render flag of every item it carries; the changed
// items are queued for their render update.
void set_render_flag(human* h, uint32_t human_bit, uint32_t item_flag, bool flag) {
  if (!h) return;
  h->human_flags[0] = flag ? h->human_flags[0] | human_bit : h->human_flags[0] & ~human_bit;
  equipment_services& items = equipment_services_get();
  for_each_child(h, [&](object* child) {
    if (items.item_set_render_flag(child, item_flag, flag)) object_mark_moved(child, false);
  });
  object_mark_moved(h, false);
}

}  // namespace

void human_set_render_flag_a(bool flag, human* h) {
  set_render_flag(h, HUMAN_F0_RENDER_FLAG_A, ITEM_RENDER_FLAG_A, flag);
}

void human_set_render_flag_b(bool flag, human* h) {
  set_render_flag(h, HUMAN_F0_RENDER_FLAG_B, ITEM_RENDER_FLAG_B, flag);
}

void items_set_tint(object* obj, bool enable, uint8_t index_a, uint8_t index_b, bool force) {
  if (!obj) return;
  equipment_services& items = equipment_services_get();
  for_each_child(obj, [&](object* child) {
    if (items.item_set_tint(child, enable, index_a, index_b) || force) object_mark_moved(child, false);
    items_set_tint(child, enable, index_a, index_b, force);
  });
}

void human_set_team_tint(human* h) {
  human_render_state* s = human_render_state_of(h);
  if (!s) return;
  object* local = object_from_handle(local_player_handle());
  const bool foe = local && local != h && !objects_are_friendly(h, local);
  // missing: the material effects' colour table; friend is index 0, foe index 1.
  const uint8_t index = foe ? 1 : 0;
  s->team_tint[0] = index;
  h->human_flags[3] |= HUMAN_F3_TEAM_TINT;
  object_mark_moved(h, false);
  items_set_tint(h, true, index, NO_TINT, true);
}

void human_set_weapon_visible_all(human* h, bool visible) {
  if (!h) return;
  h->weapons_visible = visible;
  // missing: the items' own shown flag; each is queued for its render update.
  for_each_child(h, [](object* child) {
    if (child->type == ITEM_OBJECT_TYPE) object_mark_moved(child, false);
  });
}

void human_set_weapon_alpha(human* h, float alpha) {
  human_render_state* s = human_render_state_of(h);
  if (!s) return;
  const player* p = is_local_player(h) ? dynamic_cast<const player*>(h) : nullptr;
  s->alpha = p && p->zoom_mode == SCOPE_ZOOM_MODE ? 0.0f : alpha;
  const float fade = s->alpha * h->visibility;
  equipment_services& items = equipment_services_get();
  for_each_child(h, [&](object* child) { items.item_set_fade(child, fade); });
}

void human_local_player_set_held_item_fade(float fade) {
  if (human* p = human_from_handle(local_player_handle())) human_set_weapon_alpha(p, fade);
}

void human_set_cut_fraction(human* h, float value) {
  human_render_state* s = human_render_state_of(h);
  if (!s) return;
  s->cut_fraction = value;
  // missing: the items' cut fraction; the human's own instance is cut.
  if (value >= HUMAN_CUT_IN_USE_FRACTION) g_cut_in_use = true;
}

bool human_render_cut_in_use() { return g_cut_in_use; }

bool human_is_flinching(const human* h) {
  const anim_controller* c = h ? h->human_actor::anim.controller : nullptr;
  if (!c) return false;
  for (int i = 0; i < c->slot_count && c->slots[i].anim >= 0; ++i)
    if (c->slots[i].action_group == HUMAN_HIT_REACTION_GROUP) return true;
  return false;
}

bool human_touches_mover_or_vehicle(const human* h) {
  if (!h) return false;
  object_handle ring[CONTACT_RING_CAPACITY];
  const int touching = object_contact_ring(h, ring, CONTACT_RING_CAPACITY);
  for (int i = 0; i < touching; ++i) {
    const object* other = object_from_handle(ring[i]);
    if (other && (other->type == OBJECT_TYPE_MOVER || other->type == OBJECT_TYPE_VEHICLE)) return true;
  }
  return false;
}

void human_render_clear_first_flag(human* h) {
  if (human_render_state* s = human_render_state_of(h)) s->instance.flags &= ~RI_FIRST_FLAG;
}

// Slot 15 of every human.
void human::update_render() { human_update_render(this); }
