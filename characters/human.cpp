/*
 * Carries out the common operations of a human as a world object: boxes, bone transforms, team and
 * timer tests, clean-up, removal fades and camera distance. Clean-up and the off-screen test
 * forward to free functions, so both ways of calling share one body. Bone queries need a bound
 * rig; without one they give the base placement or report failure. The fades only write flag bits,
 * a timestamp and a length here. Handle lookup takes the actor list's answer and then checks its
 * class.
 */
#include "characters/human.h"

#include <algorithm>
#include <typeinfo>

#include "base/frame_timer.h"
#include "characters/anim_player.h"
#include "characters/character_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "services/script_services.h"
#include "world/object_pool.h"
#include "world/script_event_ids.h"

namespace {

const vector3 LOCAL_BOX_MIN{-0.5f, 0.0f, -0.5f};
const vector3 LOCAL_BOX_MAX{0.5f, 1.9f, 0.5f};
constexpr float OFF_SCREEN_CENTRE_HEIGHT = 0.85f;
constexpr float OFF_SCREEN_RADIUS = 1.25f;
constexpr int TEAM_LAST = 3;

// The rig is bound when the human has an animation player with a rig.
bool rig_bound(const human* h) { return h->anim && anim_player_has_rig(h->anim); }

}  // namespace

void human_status_init(human_status* status) { *status = human_status{}; }

human::human() {
  // The object's handle and timestamp fields start at -1 and the flag words at 0 (their
  // initialisers); the status record and the claimed-node list are set up here.
  human_status_init(&status);
  // The list points into this same object, so a memberwise copy of a human would still refer to
  // the source's storage.
  action_node_list = action_node_storage;
  action_node_capacity = HUMAN_ACTION_NODES_MAX;
  action_node_count = 0;
  timestamp_set_random(replan_timer, 500, 1000);
}

// The box moves with the body but does not turn with it: at position (10, 2, 5) it runs from (9.5,
// 2, 4.5) to (10.5, 3.9, 5.5).
void human::get_world_bbox(vector3* min, vector3* max) {
  *min = position + LOCAL_BOX_MIN;
  *max = position + LOCAL_BOX_MAX;
}

void human::get_local_bbox(vector3* min, vector3* max) {
  *min = LOCAL_BOX_MIN;
  *max = LOCAL_BOX_MAX;
}

void human::on_destroy() { human_on_destroy(this); }

int human::find_tag(const char* name) {
  if (!name || !anim) return -1;
  return anim_player_find_bone(anim, name);
}

void human::get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                              const matrix33* base_orientation) {
  // Both bases are copied before the outputs are written, so a caller may pass the same variable
  // as base and output.
  const vector3 base_at = base_position ? *base_position : position;
  const matrix33 base_turn = base_orientation ? *base_orientation : orientation;
  *out_position = base_at;
  if (out_orientation) *out_orientation = base_turn;
  // Without a usable bone the outputs keep the base transform written above, and the caller gets
  // no sign of it.
  if (!rig_bound(this) || tag < 0 || tag >= anim_player_bone_count(anim)) return;
  const matrix43* bone = anim_player_bone_matrix(anim, tag);
  if (!bone) return;
  matrix43 world_bone;
  transform_concat(world_bone, *bone, matrix43{base_turn, base_at});
  *out_position = world_bone.position;
  if (out_orientation) *out_orientation = world_bone.orientation;
}

bool human::get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) {
  if (!rig_bound(this) || tag < 0 || tag >= anim_player_bone_count(anim)) return false;
  const matrix43* bone = anim_player_bone_matrix(anim, tag);
  if (!bone) return false;
  *offset = bone->position;
  if (out_orientation) *out_orientation = bone->orientation;
  return true;
}

bool human::is_off_screen() { return human_is_off_screen(this); }

bool human::set_team(int new_team) {
  if (new_team < -1 || new_team > TEAM_LAST) return false;
  team = new_team;
  return true;
}

bool human::is_alert() {
  const timestamp& alert = status.timers[HUMAN_STATUS_ALERT_TIMER];
  return timestamp_valid(alert) && !timestamp_elapsed(alert);
}

bool human::hit_timer_expired() { return team == 0 && timestamp_elapsed(status.hit_timer); }

void human_on_destroy(human* h) {
  if (!h) return;
  // The qualified name runs the base version directly; a virtual call would land in
  // human::on_destroy again and recurse without end.
  h->object::on_destroy();
  character_vehicle_services& vehicles = character_vehicle_services_get();
  script_services_get().raise_event(SCRIPT_EVENT_NPC_DESPAWNED, h->handle, OBJECT_HANDLE_NONE);
  if (h->vehicle_handle != OBJECT_HANDLE_NONE) vehicles.human_release_vehicle_seat(h);
  if (h->voice_sound != -1) {
    audio_services_get().sound_stop(h->voice_sound);
    // Cleared so that a second call does not stop the same sound id again.
    h->voice_sound = -1;
  }
}

bool human_is_off_screen(const human* h) {
  if (!h || !h->on_screen_test) return false;
  // The sphere reaches from 0.40 below the position to 2.10 above it (0.85 - 1.25 and 0.85 +
  // 1.25).
  const vector3 centre = h->position + vector3{0.0f, OFF_SCREEN_CENTRE_HEIGHT, 0.0f};
  return camera_frustum_test_sphere(centre, OFF_SCREEN_RADIUS);  // true: culled
}

// The characters and the players are records of these two types themselves: their exact type is a
// comparison, where the cast searches the class tree; anything else still goes through the cast.
human* human_of(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_HUMAN) return nullptr;
  const std::type_info& type = typeid(*obj);
  if (type == typeid(npc) || type == typeid(player)) return static_cast<human*>(obj);
  return dynamic_cast<human*>(obj);
}

human* human_from_handle(object_handle handle) { return human_of(human_actor_from_handle(handle)); }

void human_fade_in(human* h, int ms) {
  if (!h) return;
  h->human_flags[1] = (h->human_flags[1] | HUMAN_F1_FADING_IN) & ~(HUMAN_F1_FADING_OUT | HUMAN_F1_DESTROY_AFTER_FADE);
  timestamp_set(h->removal_fade, 0);
  h->removal_fade_ms = std::max(0, ms);
}

void human_fade_out(human* h, int ms, bool destroy_at_end) {
  if (!h) return;
  // The destroy bit is cleared first and set again only on request, so the latest call decides and
  // an earlier removal does not carry over.
  h->human_flags[1] = (h->human_flags[1] | HUMAN_F1_FADING_OUT) & ~(HUMAN_F1_FADING_IN | HUMAN_F1_DESTROY_AFTER_FADE);
  if (destroy_at_end) h->human_flags[1] |= HUMAN_F1_DESTROY_AFTER_FADE;
  timestamp_set(h->removal_fade, 0);
  h->removal_fade_ms = std::max(0, ms);
}

float human_lod_distance(human* h) {
  const uint32_t frame = frame_timer_get().frame_count;
  // A move later in the same frame does not change the answer; the first call in another frame
  // measures again.
  if (h->loco.lod_frame != frame) {
    h->loco.lod_distance = camera_lod_distance(h->position);
    h->loco.lod_frame = frame;
  }
  return h->loco.lod_distance;
}
