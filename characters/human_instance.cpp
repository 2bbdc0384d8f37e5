#include "characters/human_instance.h"

#include <algorithm>
#include <cstring>

#include "base/message.h"
#include "base/random.h"
#include "base/say_once.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_tables.h"
#include "characters/anim/rig_instances.h"
#include "characters/character_containers.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_collision.h"
#include "characters/human_face.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"
#include "physics/ragdoll_slots.h"
#include "render/resources/skin_instance.h"
#include "services/audio_services.h"
#include "world/ladder.h"
#include "world/materials.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

constexpr const char* LIMB_BONES[HUMAN_LIMBS][3] = {
    {"l-upperarmtwist1", "l-foretwist", "L-hand"},
    {"r-upperarmtwist1", "r-foretwist", "R-hand"},
    {"l-thigh", "l-calf", "l-foot"},
    {"r-thigh", "r-calf", "r-foot"},
};

human_instance g_records[HUMAN_INSTANCE_CAPACITY];
int g_used = 0;

human_instance* find_record(const human* h) {
  for (human_instance& r : g_records)
    if (h && r.owner == h) return &r;
  return nullptr;
}

human_instance* take_record(human* h) {
  if (human_instance* r = find_record(h)) return r;
  for (human_instance& r : g_records)
    if (!r.owner) {
      r = human_instance{};
      r.owner = h;
      r.motion = anim_motion_owner{&h->position, &h->orientation, &h->velocity, &r.anim_flags};
      human_face_init(&r.face);
      ++g_used;
      return &r;
    }
  msg_set("All %d character instances are in use", HUMAN_INSTANCE_CAPACITY);
  return nullptr;
}

// A new skin holds its bind pose until the render update hands it the first palette: its bone
// block is never drawn unset.
void skin_start_in_bind_pose(human_instance* r) {
  static const matrix43 bind_pose[RL_SKIN_MAX_BONES];
  rl_skin_instance* skin = r->anim->skin;
  rl_skin_instance_set_bones(skin, std::min(skin->bone_count, RL_SKIN_MAX_BONES), bind_pose);
}

// The human's animation player is the instance's while its skin is attached.
void bind_player(human* h, human_instance* r) {
  r->player.handle = r->anim ? r->anim->player : -1;
  if (r->player.handle >= 0)
    h->anim = &r->player;
  else if (h->anim == &r->player)
    h->anim = nullptr;
}

void unbind_player(human* h, human_instance* r) {
  if (h->anim == &r->player) h->anim = nullptr;
  r->player = anim_player{};
}

void release_body(human* h, human_instance* r) {
  if (!r->has_body) return;
  character_proxy_destroy(&r->body);
  r->body = character_controller{};
  r->has_body = false;
  if (h->controller == &r->body) h->controller = nullptr;
}

// Everything the record holds goes back, then the record itself.
void give_back(human* h, human_instance* r) {
  if (!r) return;
  release_body(h, r);
  unbind_player(h, r);
  if (r->anim) {
    if (h->human_actor::anim.controller == r->anim->controller) h->human_actor::anim.controller = nullptr;
    anim_instance_free(r->anim);
  }
  *r = human_instance{};
  --g_used;
}

// The row's playback rate: the base rate +- the row's variation.
float rate_of(const character_info* info) {
  return HUMAN_ANIM_RATE + (random_unit_float() - 0.5f) * 2.0f * info->variation;
}

bool instance_failed(human* h, human_instance* r) {
  const char* name = h->info && h->info->name ? h->info->name : "";
  give_back(h, r);
  msg_set("Unable to create character instance for character '%s'!\n", name);
  return false;
}

// A value record of exactly `size` bytes; a missing one leaves `out` alone and counts as read.
bool read_sized(const prop_block* block, const prop_key& key, void* out, uint16_t size, const char* what) {
  const prop_record* record = prop_block_find(block, key.hash);
  if (!record) return true;
  if (prop_record_size(record) != size || !prop_block_get_value(key.hash, block, out, size)) {
    msg_set("The human's \"%s\" property has %u bytes, not %u", what, prop_record_size(record), size);
    return false;
  }
  return true;
}

bool write_properties(human* h, prop_block* block) {
  human_instance* r = find_record(h);
  const int32_t importance = r ? r->importance : 0;
  return prop_block_set_value(block, pk_importance.hash, &importance, sizeof importance);
}

// The runtime state a property read starts the human with.
void runtime_reset(human* h, human_instance* r) {
  h->human_flags[0] |= HUMAN_F0_READ_SET;
  h->human_flags[3] &= ~HUMAN_F3_READ_CLEARED;
  h->desired_speed = 0.0f;
  h->velocity = vector3{};
  h->inventory = nullptr;
  h->equipped_entry = nullptr;
  h->vehicle_handle = OBJECT_HANDLE_NONE;
  h->voice_line_id = -1;
  h->voice_sound = -1;
  h->ragdoll_state = 0;
  h->ragdoll_slot = -1;
  h->visibility = 1.0f;
  r->anim_flags = 0;
  human_set_transform(h, h->position, h->orientation, true);
}

}  // namespace

human_instance* human_instance_of(const human* h) { return find_record(h); }

int human_instances_used() { return g_used; }

void human_instances_clear() {
  for (human_instance& r : g_records)
    if (r.owner) {
      if (r.anim) anim_instance_detach(r.anim);
      give_back(r.owner, &r);
    }
  g_used = 0;
}

bool human_create_character_instance(human* h) {
  if (!h) return false;
  human_instance* r = take_record(h);
  if (!r || !h->info) return instance_failed(h, r);
  const character_info* info = h->info;
  h->max_hit_points = info->max_hit_points;
  h->hit_points = static_cast<float>(info->max_hit_points);
  r->initial_health = info->max_hit_points;
  r->knock_down_hits = info->knock_down_hits;
  r->knock_down_hits_value = static_cast<float>(info->knock_down_hits);
  h->team = info->team == 0 ? HUMAN_DEFAULT_TEAM : info->team;
  r->initial_team = h->team;
  h->height = info->height > 0.0f ? info->height : h->height;
  if (!r->anim) {
    r->anim = anim_instance_alloc(rate_of(info), info->anim_set);
    if (!r->anim || !r->anim->controller || !r->anim->controller->base_set) return instance_failed(h, r);
  }
  h->human_actor::anim.controller = r->anim->controller;
  r->anim->controller->owner = &r->motion;
  return true;
}

bool human_instance_serialize(human* h, prop_block* block, bool read) {
  if (!h || !block) return false;
  if (!read) return write_properties(h, block);
  // A row pointer never comes from data: "npc_info" is only told apart from "npc_type".
  if (!h->info) {
    msg_set("The human names no known character");
    return false;
  }
  uint32_t flags[4] = {};
  uint32_t nav_cell[2] = {};
  int32_t importance = 0;
  int32_t ambient = -1;
  if (!read_sized(block, pk_human_flags, flags, HUMAN_FLAGS_PROP_SIZE, "human_flags") ||
      !read_sized(block, pk_nav_cell, nav_cell, HUMAN_NAV_CELL_PROP_SIZE, "nav_cell") ||
      !read_sized(block, pk_importance, &importance, sizeof importance, "importance") ||
      !read_sized(block, pk_ambient_behavior, &ambient, sizeof ambient, "ambient_behavior")) {
    give_back(h, find_record(h));
    return false;
  }
  std::memcpy(h->human_flags, flags, sizeof flags);
  if (h->info->flags2 & CHARACTER2_RIOT_SHIELD)
    h->human_flags[0] |= HUMAN_F0_RIOT_SHIELD;
  else
    h->human_flags[0] &= ~HUMAN_F0_RIOT_SHIELD;
  if (!human_create_character_instance(h)) return false;
  human_instance* r = find_record(h);
  r->importance = importance;
  r->ambient_behavior = ambient;
  std::memcpy(r->nav_cell, nav_cell, sizeof nav_cell);
  runtime_reset(h, r);
  // A human of an ambient behaviour list gets its variation (an override, a prop) now.
  if (ambient >= 0) character_world_state_services_get().ambient_behavior_choose(h, ambient);
  return true;
}

namespace {

// The local player (or a player made before the local one is named) takes the held palette.
int32_t bone_reserve_of(const human* h) {
  if (h->subtype != OBJECT_SUBTYPE_PLAYER) return -1;
  const object_handle local = local_player_handle();
  return local == OBJECT_HANDLE_NONE || local == h->handle ? HUMAN_PLAYER_BONE_RESERVE : -1;
}

// The skin of the streamed-in character. A crowd that fills the bone pools is told once: each
// newcomer after that is refused without a word.
bool attach_skin(human* h, human_instance* r) {
  if (anim_instance_attach(r->anim, r->rig, bone_reserve_of(h))) return true;
  // Characters refused for want of bones are one cause: said once, counted at the end.
  say_once_like("character skins", "*** Warning: character '%s': %s ***\n", h->info->name, thread_scratch_text());
  return false;
}

}  // namespace

bool human_stream_in_out(human* h, bool in) {
  human_instance* r = find_record(h);
  if (!h || !r) return true;
  if (!in) {
    character_ai_services_get().nav_obstacle_unregister(h);
    release_body(h, r);
    unbind_player(h, r);
    if (r->anim) anim_instance_detach(r->anim);
    r->rig = nullptr;
    r->head_slot = -1;
    return true;
  }
  const character_info* info = h->info;
  r->rig = info ? rig_instance_find(info->name, info->container) : nullptr;
  if (!r->rig)
    debug_printf("*** Warning: character '%s' has no rig instance: it streams in without a skin ***\n",
                 info ? info->name : "");
  else if (r->anim && (r->anim->has_skin || attach_skin(h, r)) && r->anim->skin)
    skin_start_in_bind_pose(r);
  bind_player(h, r);
  // The hands that hold the weapon and the off-hand item (-1 when the rig lacks them).
  h->main_hand_tag = h->find_tag("R-hand");
  h->off_hand_tag = h->find_tag("L-hand");
  human_limbs_init(h, r->limbs);
  if (!r->has_body) {
    r->has_body = character_proxy_create(&r->body, h, human_get_collision_filter_info(h));
    if (r->has_body)
      h->controller = &r->body;
    else
      debug_printf("*** Warning: character '%s' has no body: %s ***\n", info ? info->name : "", thread_scratch_text());
  }
  r->head_slot = human_pick_head_slot(h);
  character_ai_services_get().nav_obstacle_register(h);
  return true;
}

void human_release_instance(human* h) {
  if (!h) return;
  human_instance* r = find_record(h);
  if (r && r->anim) anim_instance_detach(r->anim);
  give_back(h, r);
  // A ragdoll (a dead body keeps its one) goes with the human: its bodies name the human as owner.
  if (h->ragdoll_slot >= 0 && ragdoll_release(h->ragdoll_slot)) h->ragdoll_slot = -1;
}

void human_get_local_bbox(vector3* min, vector3* max) {
  if (min) *min = vector3{-0.5f, 0.0f, -0.5f};
  if (max) *max = vector3{0.5f, anim_character_height(), 0.5f};
}

void human_set_transform(human* h, const vector3& position, const matrix33& orientation, bool move_body) {
  if (!h) return;
  // The object's own body moves as any object's does; a human's character body goes with it.
  h->object::set_transform(position, orientation, move_body);
  human_instance* r = find_record(h);
  if (!move_body || !r || !r->has_body) return;
  character_proxy_set_position(&r->body, position);
  character_proxy_set_velocity(&r->body, vector3{});
}

float human_get_mass(const human*) { return HUMAN_MASS; }

uint8_t human_get_material(const human*) { return material_id_from_name(HUMAN_MATERIAL_NAME); }

uint8_t human_get_material_effect(const human* h) { return material_effect_index(human_get_material(h)); }

bool human_set_team(human* h, int team) {
  if (!h || team < -1 || team >= TEAM_COUNT) return false;
  h->team = team;
  return true;
}

void human_use_player_anim_set(anim_controller* c) {
  const anim_set* set = anim_set_find(HUMAN_PLAYER_ANIM_SET);
  if (!c || !set) return;
  c->base_set = c->current_set = set;
}

bool humans_module_init() {
  // The AI records come from the AI's own pool (the game installs it).
  // missing: the melee module's start-up here.
  // The attitudes start from their defaults; the climbing sounds' ids come from the audio library,
  // which starts before the characters.
  team_attitudes_reset();
  const audio_services& audio = audio_services_get();
  ladder_foleys_set(audio.foley_find(LADDER_FOLEY_LOOP), audio.foley_find(LADDER_FOLEY_RELEASE));
  return true;
}

bool humans_world_init() {
  human_instances_clear();
  return true;
}

// ---- the human's object operations that hand over to its instance ----

bool human_serialize_prop_block(human* h, prop_block* block, bool read) {
  if (!h || !block || !h->object::serialize_prop_block(block, read)) return false;
  if (!read)
    return (!h->info || prop_block_add_string(h->info->name, block, pk_npc_type)) &&
           human_instance_serialize(h, block, false);
  // "npc_info" holds a row pointer of the writing process: never trusted, the row goes by name.
  // Without a character-table entry there is no human: the world drops the object.
  const char* name = prop_block_get_text(pk_npc_type, block);
  h->info = character_info_find(name);
  if (!h->info) {
    msg_set("Unable to create character instance for character '%s'!\n", name ? name : "");
    return false;
  }
  // The character keeps its type in memory while it lives (whoever made it).
  character_services_get().spawn_type_keep(h->info->spawn_resource_index);
  // The flag words, the character instance (hit points, team, animation controller) and the
  // runtime state; a damaged property or a controller that cannot be made fails the read.
  return human_instance_serialize(h, block, true);
}

bool human::serialize_prop_block(prop_block* block, bool read) { return human_serialize_prop_block(this, block, read); }

// Removal gives back what names the human in other systems (instance, body, ragdoll); its
// inventory's weapons are world objects that the world removes on its own.
void human::detach_all() {
  human_release_instance(this);
  object::detach_all();
}

// The rig instance, skin, animation player and character body come and go with the zone.
bool human::stream_in_out(bool in) {
  human_stream_in_out(this, in);
  return object::stream_in_out(in);
}

void human::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  human_set_transform(this, new_position, new_orientation, move_body);
}

void human_limbs_init(human* h, human_limb limbs[HUMAN_LIMBS]) {
  for (int i = 0; i < HUMAN_LIMBS; ++i) {
    limbs[i] = human_limb{};
    limbs[i].location = i;
    if (!h || !h->anim) continue;
    limbs[i].upper_bone = anim_player_find_bone(h->anim, LIMB_BONES[i][0]);
    limbs[i].lower_bone = anim_player_find_bone(h->anim, LIMB_BONES[i][1]);
    limbs[i].end_bone = anim_player_find_bone(h->anim, LIMB_BONES[i][2]);
  }
}
