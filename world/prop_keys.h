/*
 * Holds one macro list of property names from which the declarations, the definitions and the
 * address table are all expanded, so the three cannot drift apart. A module passes a key object to
 * the property block functions, which match records by its hash and not by its text. Each name is
 * both pasted into an identifier and turned into the hashed string, so it must consist of
 * identifier characters, and a C++ keyword such as template still works. A name's spelling is part
 * of the data format: correcting an odd one changes the hash, and records stored under the old
 * spelling are no longer found.
 */
#pragma once
// The property keys that the world-object, item, weapon, projectile, turret, character and mover
// modules read and write: one static record per name, `pk_<name>`, hashed with name_crc seed 0.

#include "world/prop_block.h"

// clang-format off
#define WORLD_PROP_KEYS(X) \
  X(ASD_truck_partol) X(Custom_player_bone_transform) X(Destream_orders_removal) X(Play_sam_upgrade_line) \
  X(VFX_tint) X(activity_completed) X(activity_respawn) X(activity_type) X(air_strike_defense_type) \
  X(allow_ambient_peds) X(ambient_behavior) X(ambient_spawn) X(angle_left) X(angle_right) X(animation_type) \
  X(area_defense_completed) X(area_defense_type) X(aspect) X(attach_tag) X(attached_to_camera) \
  X(attached_to_camera_orient) X(atten_end) X(atten_range) X(atten_start) X(autostart) X(backpack_type) X(bb) \
  X(behavior) X(best_time) X(bftp_flags) X(binary_flags) X(bmax) X(bmin) X(bounding_box_type) X(branch_type) \
  X(building) X(building_type) X(building_type_internal) X(buildings) X(c_info) X(c_obj_id) \
  X(casts_drop_shadows) X(casts_shadows) X(char_scale) X(checkpoint_respawn) X(child_handle) \
  X(child_hk_alt_index) X(child_index) X(chunk) X(chunk_flags) X(chunk_name) X(chunk_uid) X(civilian_count) \
  X(clip_mesh) X(clr_orig) X(cnp) X(collected) X(com) X(combat_ready) X(control) X(control_max) X(convoy_def) \
  X(convoy_disabled) X(convoy_patrol) X(convoy_suspended) X(convoy_type) X(courier_completed) X(courier_def) \
  X(courier_node) X(courier_patrol) X(courier_start) X(courier_type) X(cover_type) X(covernode_data) \
  X(creator) X(cross_zone_link) X(cross_zone_num) X(ctype) X(damage_percent) X(day_trigger_prob) X(dead_body) \
  X(decal_list) X(def_angle_left) X(def_angle_right) X(default_orders) X(default_orders_id) X(deletion_timer) \
  X(delivery_flags) X(delivery_type) X(demolitions_master_best_time) X(demolitions_master_complete) \
  X(demolitions_master_discovered) X(demolitions_master_par_beaten) X(demolitions_master_times_completed) \
  X(demolitions_master_type) X(dest_checksum) X(dest_id) X(destruct_uid) X(disable_ambient_parking) \
  X(disabled) X(disabled_flags) X(dislodge_hitpoints) X(display_name) X(display_name_hash) \
  X(display_name_tag) X(dist) X(district) X(district_flags) X(donor_shape) X(dont_follow_road) \
  X(driver_spawn_group) X(dummy_type) X(dummy_type_internal) X(dynamic_links) X(dynamic_object) \
  X(effect_type) X(enabled) X(enabled_bomb) X(end_game_only) X(exp_info) X(explosion_event) X(firing_flags) \
  X(flags) X(force_dynamic) X(fully_destroyed_pct) X(fvec) X(game_data_handle) X(game_destroyed_pct) \
  X(gameplay_props) X(gm_flags) X(grid_color) X(grid_index) X(group) X(group_id) X(guarded_object) \
  X(h_ack_ts) X(h_health_ts) X(h_int_exp_ts) X(h_look_at_fin_ts) X(h_reported_ts) X(h_restore_inv) \
  X(hands_off_raid_squad) X(high_priority) X(hitpoints) X(home_district) X(host_handle) X(host_hk_alt_index) \
  X(host_index) X(host_tag) X(hotspot_falloff_size) X(hotspot_size) X(house_arrest_type) X(human_flags) \
  X(idx) X(ignore_lanes) X(immediate_spawn) X(importance) X(importance_internal) X(in_vehicle) X(index) \
  X(indoor) X(infinite_duration) X(initial_spawn) X(initial_speed) X(invisible_walls) X(invulnerable) \
  X(item_info) X(item_prop_type) X(item_srid) X(item_type) X(just_pos) X(ladder_enabled) X(ladder_rungs) \
  X(liberated) X(liberated_play_line) X(light_flags) X(light_type) X(link_status) X(links) X(load_out) \
  X(lod_off_distance) X(looping) X(looping_patrol) X(manager) X(map_icon_type) X(vururedo_raid) \
  X(marker_type) X(mass) X(mass_override) X(max_ambush_squads) X(max_clip) X(min_ambush_squads) X(min_clip) \
  X(miner_persona) X(mining) X(mission_info) X(morale) X(morale_max) X(move_at_stream_flags) X(mp_team) \
  X(mtype) X(multi_team) X(name) X(nav_cell) X(nav_orient) X(nav_type) X(navlinks) X(navpoint_data) \
  X(navpoint_type) X(night_spawn_prob) X(night_trigger_prob) X(no_check_in) X(no_defensive_combat) \
  X(no_reassignment) X(node_handle) X(npc_flags) X(npc_info) X(npc_only) X(npc_type) X(npp) X(num_backpacks) \
  X(obj_links) X(oc_shape) X(off_angle_left) X(off_angle_right) X(one_of_many) X(op) X(orders) X(orient) \
  X(orientation) X(original_object) X(original_pos) X(outer_radius) X(override_patrol) X(owner) \
  X(pair_number) X(path_road_data) X(path_road_flags) X(path_road_struct) X(patrol_start) X(patroled_object) \
  X(ped_spawn_density) X(ped_spawn_group) X(persona_name) X(player_start) X(player_vehicle_respawn) \
  X(plume_on_death) X(pos) X(pos_at_ground) X(position) X(preplaced) X(priority) X(prj_age_timer) \
  X(prj_client_nonce) X(prj_cur_vel) X(prj_detonate_ts) X(prj_duration) X(prj_end_pos) X(prj_fired_in_slew) \
  X(prj_max_vel) X(prj_owner_h) X(prj_pflags) X(prj_start_pos) X(prj_target) X(prj_vel) X(prj_w_info) \
  X(properties) X(props) X(radio_operator) X(raid_spawn) X(raid_type) X(random_backpacks) X(ref) \
  X(regenerate) X(region_kill_type) X(region_type) X(render_alpha) X(respawn) X(respawn_speed) X(respawns) \
  X(riding_shotgun_completed) X(riding_shotgun_type) X(roadblock_type) X(rotation_limit) X(run_to) \
  X(safehouse_vip) X(salvage_material) X(salvage_num_pieces) X(sh_ptr) X(shape) X(shape_cutter_type) \
  X(shape_state) X(shape_state_size) X(shape_uid) X(show_on_map) X(sound) X(sound_alr) X(sound_alr_handle) \
  X(sound_handle) X(source) X(source_handle) X(spawn_prob) X(spawn_resource) X(spawn_set) X(spawn_status) \
  X(special_npc) X(special_vehicle) X(speed_limit) X(squad) X(squad_def) X(squad_def_index) X(squad_flags) \
  X(squad_vehicle) X(squads) X(srid) X(stance) X(start_node) X(stream_out_play_time) X(streamed_effect) \
  X(supply_crate) X(tag_node) X(team) X(team_internal) X(template) X(tensor) X(terrain) X(terrain_file_name) \
  X(tinfo) X(trigger_flags) X(trigger_regions) X(trigger_shape) X(turret_type) X(type) X(type_enum) X(uid) \
  X(upgrade_type) X(use_object_orient) X(veh_flags) X(veh_spawn_density) X(veh_spawn_group) X(vehicle_flags) \
  X(vehicle_hp_mult) X(vehicle_only) X(vehicle_ref) X(vehicle_spawns) X(vehicle_type) X(visible) X(visual) \
  X(visual_handle) X(volume) X(w_info) X(warning_num_points) X(warning_num_triangles) X(warning_polygon) \
  X(warning_radius) X(warning_triangles) X(weapon_owner) X(weapon_type) X(wep_flags) X(wep_info) \
  X(wep_info_name) X(wep_last_fired_timer) X(wep_mag_rnds) X(wep_refire_delay) X(wep_reload_delay) \
  X(wep_res_rnds) X(wind_max_speed) X(wind_min_speed) X(world_anchors) X(yellow_num_points) \
  X(yellow_num_triangles) X(yellow_polygon) X(yellow_triangles) X(zone) X(zone_hash) X(zone_serialized) \
  X(zvk_flags)
// clang-format on

#define WORLD_PROP_KEY_DECLARE(name) extern const prop_key pk_##name;
// Turns X(op) into a declaration of pk_op, whose storage and constructor call are in the source
// file. To add a key, put one X(...) entry in the list and raise the count below by one; a name
// entered twice would define the same object twice and not compile. Position in the list is also
// the index in the table from world_prop_keys, so an insertion in the middle shifts the later
// indices. The prop_key constructor is not constexpr, so a static initialiser in another source
// file must not rely on a key's hash being set yet.
WORLD_PROP_KEYS(WORLD_PROP_KEY_DECLARE)
#undef WORLD_PROP_KEY_DECLARE

constexpr int WORLD_PROP_KEY_COUNT = 377;

// Every key above, in list order.
const prop_key* const* world_prop_keys();
