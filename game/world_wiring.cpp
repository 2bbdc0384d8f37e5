#include "game/world_wiring.h"

#include "ai/ladder_nav.h"
#include "ai/nav_blockers.h"
#include "ai/nav_services.h"
#include "audio/foley_loops.h"
#include "camera/camera_shake.h"
#include "camera/camera_views.h"
#include "camera/demo_camera.h"
#include "characters/human_anim.h"
#include "script/script_events.h"
#include "script/script_load.h"
#include "ui/front_end_start.h"
#include "ui/input_tags.h"
#include "ui/message_box.h"
#include "weapons/weapon_bindings.h"
#include "world/camera_hooks.h"
#include "world/human_actor.h"
#include "world/inventory_items.h"
#include "world/ladder.h"
#include "world/nav_hooks.h"
#include "world/saved_world.h"
#include "world/script_hooks.h"
#include "world/weapon_records.h"
#include "world/world_startup.h"

namespace {

// The navigation's blockers are its own records; the world holds them as opaque pointers.
void* blocker_create(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                     const vector3& position, bool wide) {
  return nav_blocker_create(box_min, box_max, orientation, position, wide);
}
void blocker_refresh(void* blocker, const vector3& box_min, const vector3& box_max, bool wide) {
  nav_blocker_refresh(static_cast<nav_blocker*>(blocker), box_min, box_max, wide);
}
void blocker_free(void* blocker) { nav_blocker_free(static_cast<nav_blocker*>(blocker)); }

void install_characters() {
  human_actor_hooks& h = human_actor_hooks_get();
  h.play_action = anim_play_action;
  h.set_base_state = anim_set_base_state;
  h.action_running = anim_action_running;
  h.action_is = anim_action_is;
  h.action_finish = anim_action_finish;
  h.base_state_is = anim_base_state_is;
  h.blend_to = anim_blend_to;
  h.push_away = human_push_away;
  h.equip_selected = human_equip_selected;
  weapon_info_lookup_install(weapon_from_handle);
}

void install_later_subsystems() {
  camera_hooks& camera = camera_hooks_get();
  camera.shake_start_by_name = camera_shake_start_by_name;
  camera.view_apply = camera_view_apply;
  camera.demo_apply = game_camera_demo_apply;
  script_hooks& script = script_hooks_get();
  script.raise_event = script_raise_event;
  script.raise_event_value = script_raise_event_value;
  script.load_file = script_load_file;
  script.state_save = script_state_save;
  script.state_load = script_state_load;
  nav_hooks& nav = nav_hooks_get();
  nav.mover_detours_rebuild = object_mover_nav_detours_rebuild;
  nav.mesh_prepare = nav_mesh_prepare;
  nav.ladder_points_fix = nav_ladder_points_fix;
  nav.blocker_create = blocker_create;
  nav.blocker_refresh = blocker_refresh;
  nav.blocker_free = blocker_free;
  ladder_hooks& ladder = ladder_hooks_get();
  ladder.foley_loop_start = foley_loop_start;
  ladder.foley_loop_update = foley_loop_update;
  ladder.foley_loop_stop = foley_loop_stop;
  ladder.foley_play = foley_play;
  inventory_item_hooks_get().replace_input_tags = text_replace_input_tags;
  saved_world_message_box_install(message_box_show);
  world_startup_hooks_get().front_end_register = front_end_start_register;
}

}  // namespace

bool world_wiring_install() {
  install_characters();
  install_later_subsystems();
  return true;
}
