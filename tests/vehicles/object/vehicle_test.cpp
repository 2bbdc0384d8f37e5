// The vehicle object in a world: creation from property blocks, the three classes, streaming the
// model layer in and out with the demo car, tags, freezing and the queries of a streamed vehicle.
#include <cmath>

#include "base/xtbl.h"
#include "characters/vehicle_services.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_shape.h"
#include "render/resources/mesh.h"
#include "tests/vehicles/object/vehicle_fixture.h"
#include "vehicles/vehicle_answers.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_dents.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_world.h"
#include "weapons/turret_rig.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"

namespace {

using vehicle_object = vehicle_world_test;

// Looks each class up by the id of its name and compares the slot with the expected subtype and
// pool size, then creates vehicles to see that the class really is the one asked for.
TEST_F(vehicle_object, the_three_classes_register_with_type_three_their_subtypes_and_pools) {
  const struct {
    const char* name;
    uint8_t subtype;
    int pool;
  } rows[] = {{"automobile", 4, 32}, {"flyer", 5, 8}, {"walker", 6, 4}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const object_type_slot* slot = object_type_registry_find(object_type_id(row.name));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->max_count, row.pool);
    uint8_t type = 0, subtype = 0;
    // Type and subtype come back through the two pointers. Both start at 0, which none of the
    // expected subtypes equals, so a call that wrote nothing would be noticed.
    slot->set_type(&type, &subtype);
    EXPECT_EQ(type, OBJECT_TYPE_VEHICLE);
    EXPECT_EQ(subtype, row.subtype);
  }
  vehicle* car = make("automobile", "test_car");
  ASSERT_NE(car, nullptr) << message();
  EXPECT_STREQ(car->get_class_name(), "automobile");
  EXPECT_EQ(car->get_save_kind(), SAVE_KIND_PROPERTIES);
  // The flyer is made from the same row as the automobile: the class follows the name passed to
  // make(), not the row.
  vehicle* f = make("flyer", "test_car");
  ASSERT_NE(f, nullptr) << message();
  EXPECT_STREQ(f->get_class_name(), "flyer");
  // A walker's body follows its rig: a row without one makes no walker.
  const int walkers = vehicle_class_objects_used("walker");
  // The refused walker must also give its pool slot back, hence the count taken before and
  // compared after.
  EXPECT_EQ(make("walker", "test_car"), nullptr);
  EXPECT_EQ(vehicle_class_objects_used("walker"), walkers);
}

// What the reload in the live-reload test reads as the vehicle table.
std::string g_reload_rows;
// Handed to vehicles_reload_tables as the callback that reads the new rows. It wraps g_reload_rows
// in the table markup, returns false if the text cannot be opened, and closes the table whether or
// not reading succeeded.
bool reload_rows() {
  xml_node* table = xtbl_open_text(("<root><Table>" + g_reload_rows + "</Table></root>").c_str());
  if (!table) return false;
  const bool ok = vehicles_table_read(table, -1);
  xtbl_close(table);
  return ok;
}

// Living vehicles point into the table, so a reload has to link them anew. The display name is
// tried first: the first car finds "test_car" on the row now called renamed_car. The second car's
// old display name matches no row, so its row name other_car decides. With new_car put in front,
// the two land on rows 1 and 2.
TEST_F(vehicle_object, a_table_reload_keeps_living_vehicles_on_the_rows_of_their_display_names) {
  vehicle* first = make("automobile", "test_car");
  vehicle* second = make("automobile", "other_car");
  ASSERT_TRUE(first && second) << message();
  // The first car's row moves down and takes a new name; the second's display name is gone, but its
  // row name stays.
  std::string moved = vehicle_fixture_row("renamed_car");
  // The fixture's row comes wrapped in its element: 9 characters for the opening tag and 10 for
  // the closing one, 19 in all. The substr leaves the inside for the replacement, and the tags are
  // put back when the rows are joined below.
  moved =
      vehicle_text_replace(moved.substr(9, moved.size() - 19), "Display_Name", "<Display_Name>test_car</Display_Name>");
  std::string other = vehicle_fixture_row("other_car");
  other =
      vehicle_text_replace(other.substr(9, other.size() - 19), "Display_Name", "<Display_Name>Other II</Display_Name>");
  g_reload_rows = vehicle_fixture_row("new_car") + "<Vehicle>" + moved + "</Vehicle><Vehicle>" + other + "</Vehicle>";
  ASSERT_TRUE(vehicles_reload_tables(reload_rows)) << message();
  EXPECT_EQ(first->info, &vehicle_table_records()[1]);
  EXPECT_STREQ(first->info->name, "renamed_car");
  EXPECT_EQ(second->info, &vehicle_table_records()[2]);
  EXPECT_STREQ(second->info->name, "other_car");
}

// A type of -1 means not given, and then the name decides. Any other type wins over the name, even
// a bad one: "test_car" with type 500 is refused instead of falling back to the name.
TEST_F(vehicle_object, creation_takes_type_over_vehicle_type_and_refuses_without_a_usable_row) {
  const int other = vehicle_info_index_by_name("other_car");
  const struct {
    const char* name;
    int32_t type;
    const char* expected;  // null: refused
  } cases[] = {
      {"test_car", -1, "test_car"}, {"test_car", other, "other_car"}, {nullptr, other, "other_car"},
      {nullptr, -1, nullptr},       {"no_such_car", -1, nullptr},     {"no_container", -1, nullptr},
      {"test_car", 500, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.name ? c.name : "(none)") << " type " << c.type);
    // Counted anew for each case because the accepted vehicles of earlier cases are still alive.
    const int used = vehicle_class_objects_used("automobile");
    vehicle* v = make("automobile", c.name, {0.0f, 1.0f, 0.0f}, c.type);
    if (!c.expected) {
      EXPECT_EQ(v, nullptr);
      EXPECT_EQ(vehicle_class_objects_used("automobile"), used) << "nothing kept of a refused vehicle";
      continue;
    }
    ASSERT_NE(v, nullptr) << message();
    EXPECT_STREQ(v->info->name, c.expected);
    EXPECT_EQ(v->max_hit_points, static_cast<int32_t>(v->info->max_hitpoints));
    EXPECT_EQ(v->container, container());
  }
}

TEST_F(vehicle_object, a_vehicle_not_streamed_in_has_no_bodies_tags_or_box) {
  vehicle* v = make("automobile", "test_car", {3.0f, 1.0f, 2.0f});
  ASSERT_NE(v, nullptr) << message();
  EXPECT_EQ(v->get_body(0), BODY_NONE);
  EXPECT_EQ(v->get_body(1), BODY_NONE);
  EXPECT_EQ(v->find_tag("exhaust"), -1);
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  EXPECT_EQ(min.x, -0.5f);
  EXPECT_EQ(max.y, 0.5f);
  v->get_world_bbox(&min, &max);
  EXPECT_FLOAT_EQ(min.x, 2.5f);
  EXPECT_FLOAT_EQ(max.z, 2.5f);
  // get_body_index: none for -1, 0 and a body that is another object's.
  const body_handle ground = add_ground();
  for (body_handle b : {BODY_NONE, body_handle{0}, ground}) EXPECT_EQ(v->get_body_index(b), -1) << b;
  // Once streamed in, the chassis body answers index 0. The handles that are not this vehicle's
  // must still give -1, so index 0 can't be mistaken for "not found".
  stream_in(v);
  EXPECT_EQ(v->get_body_index(v->body), 0);
  for (body_handle b : {BODY_NONE, body_handle{0}, ground}) EXPECT_EQ(v->get_body_index(b), -1) << b;
  physkit_rigid_body_release(ground);
}

// The second round repeats every check on a vehicle that has already been streamed out once, so
// anything the first round left behind or failed to set up again shows there.
TEST_F(vehicle_object, the_demo_car_streams_its_model_in_and_out_and_in_again) {
  vehicle* v = make("automobile", "test_car", {0.0f, 2.0f, 0.0f});
  ASSERT_NE(v, nullptr) << message();
  // Taken before the first stream-in and compared at the end of both rounds, so a single render
  // instance that is not given back fails the test.
  const int free_instances = static_cast<int>(rl_deformable_mesh_instance_pool().available());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    stream_in(v);
    ASSERT_EQ(v->model_present, 1) << message();
    const vehicle_mesh* mesh = v->model.mesh;
    ASSERT_NE(mesh, nullptr);
    // The chassis body: the row's mass, the mesh's inertia times the mass, the centre of mass
    // raised by the row's offsets, box inertia, the automobile's layer in a group of its own.
    ASSERT_NE(v->body, BODY_NONE);
    EXPECT_TRUE(physkit_body_is_valid(v->body));
    vector3 com;
    float mass = 0.0f;
    matrix33 inertia;
    ASSERT_TRUE(physkit_body_get_mass_properties(v->body, &com, &mass, &inertia));
    EXPECT_FLOAT_EQ(mass, v->info->mass);
    // The mesh holds the inertia for a mass of one, so it is scaled by the row's mass. The
    // tolerance is scaled too, which keeps it equally strict for a light and a heavy row.
    EXPECT_NEAR(inertia.right.x, mesh->chassis_inertia.right.x * mass, 0.01f * mass);
    vector3 chassis_min, chassis_max;
    rl_mesh_get_submesh_bbox(mesh->mesh, mesh->chassis_submesh, &chassis_min, &chassis_max);
    // The starting point is the middle of the chassis submesh's box, not the vehicle's origin; the
    // row's offset is added to that.
    EXPECT_NEAR(com.y, (chassis_min.y + chassis_max.y) * 0.5f + v->info->center_of_mass_y, 1e-4f);
    EXPECT_EQ(physkit_body_get_motion_type(v->body), KIT_MOTION_BOX_INERTIA);
    const collision_filter_info filter = physkit_body_get_filter_info(v->body);
    EXPECT_EQ(collision_filter_layer(filter), 12u);
    EXPECT_GE(collision_filter_group(filter), COLLISION_FIRST_DYNAMIC_GROUP);
    EXPECT_EQ(physkit_entity_get_owner(v->body), v);
    // Every part: its kind, its rest pose from the definition, its hit points.
    ASSERT_EQ(v->model.part_count, mesh->parts.size());
    for (uint32_t i = 0; i < v->model.part_count; ++i) {
      const vehicle_part& part = v->model.parts[i];
      SCOPED_TRACE(mesh->parts[i].name);
      EXPECT_EQ(part.def, &mesh->parts[i]);
      // Only parts without a parent are held to the definition's position here; for a part hanging
      // on another one this test makes no claim.
      if (mesh->parts[i].parent < 0) {
        EXPECT_NEAR(vector3_length(part.rest_position - mesh->parts[i].position), 0.0f, 1e-5f);
      }
      EXPECT_GE(part.hit_points, 1);
      EXPECT_EQ(part.hit_points, part.max_hit_points);
    }
    EXPECT_GE(v->model.chassis_collision_part, 0);
    EXPECT_EQ(v->model.wheel_bumpers_part, -1) << "switched off and forgotten";
    EXPECT_NE(v->model.mesh_instance, nullptr);
    EXPECT_EQ(v->model.light_count, 4u) << "two tail glares and the two light groups";
    // One counter for each kind up to the strobe. The loop leaves out a kind outside that range,
    // because it would index past the array.
    int kinds[VEHICLE_LIGHT_STROBE + 1] = {};
    for (uint32_t i = 0; i < v->model.light_count; ++i)
      if (v->model.lights[i].kind >= 0 && v->model.lights[i].kind <= VEHICLE_LIGHT_STROBE)
        ++kinds[v->model.lights[i].kind];
    EXPECT_EQ(kinds[VEHICLE_LIGHT_HEAD], 1) << "the head light group";
    EXPECT_EQ(kinds[VEHICLE_LIGHT_TAIL], 3) << "the tail glares and the tail light group";
    EXPECT_NE(v->find_tag("exhaust"), -1);
    EXPECT_EQ(v->get_body(1 + v->model.chassis_collision_part), BODY_NONE) << "no part bodies yet";
    // Streaming out sets v->body to none, so the handle is kept here to ask afterwards whether the
    // body itself is gone.
    const body_handle chassis = v->body;
    stream_out(v);
    EXPECT_EQ(v->model_present, 0);
    EXPECT_EQ(v->body, BODY_NONE);
    EXPECT_FALSE(physkit_body_is_valid(chassis));
    // Removals that are still queued are carried out before the pool is compared with the count
    // from the start.
    physics_entity_remove_flush();
    EXPECT_EQ(static_cast<int>(rl_deformable_mesh_instance_pool().available()), free_instances);
    EXPECT_EQ(v->model.light_count, 0u);
    EXPECT_EQ(v->find_tag("exhaust"), -1);
  }
}

TEST_F(vehicle_object, the_render_instance_takes_a_morph_instance_only_with_morph_data_and_none_free_refuses) {
  // mesh_morph false hides the mesh's morph data for the stream-in, pool_empty uses up the free
  // morph instances first, and streams says whether the vehicle should survive. A mesh without
  // morph data streams normally; one that has it but gets no instance does not.
  struct morph_case {
    const char* what;
    bool mesh_morph;
    bool pool_empty;
    bool streams;
  };
  const morph_case cases[] = {
      {"the demo car's mesh has its dent morph", true, false, true},
      {"a mesh without morph data", false, false, true},
      {"no free morph instance", true, true, false},
  };
  for (const morph_case& c : cases) {
    SCOPED_TRACE(c.what);
    vehicle* v = make("automobile", "test_car");
    ASSERT_NE(v, nullptr) << message();
    vehicle_mesh* mesh = vehicle_mesh_find(v->info->mesh_name);
    ASSERT_TRUE(mesh && mesh->morph);
    // The mesh is looked up by name and not owned by this vehicle. Its container is therefore
    // remembered and put back right after the stream-in, before any check can leave the test.
    rl_morph_container* container = mesh->morph;
    if (!c.mesh_morph) mesh->morph = nullptr;
    std::vector<rl_morph_instance*> taken;
    // Takes instances until the pool has none left. They are kept in the list so that they can be
    // released once the refusal has been checked.
    while (c.pool_empty) {
      rl_morph_instance* m = rl_morph_instance_new();
      if (!m) break;
      taken.push_back(m);
    }
    // The refused vehicle is deleted further down, after which its pointer can't be used; the
    // handle can still be asked and must then find nothing.
    const object_handle handle = v->handle;
    const int free_instances = static_cast<int>(rl_deformable_mesh_instance_pool().available());
    const int free_morphs = static_cast<int>(rl_morph_instance_pool().available());
    stream_in(v);
    // Read before the pending deletions run: a failed stream-in only marks the vehicle, so at this
    // point it can still be asked.
    const bool streamed = !v->is_being_destroyed();
    mesh->morph = container;
    EXPECT_EQ(streamed, c.streams);
    if (!c.streams) {
      // The vehicle is destroyed and gives back what it had made.
      world_run_pending(w_, PENDING_DELETE);
      EXPECT_EQ(vehicle_from_handle(handle), nullptr);
      physics_entity_remove_flush();
      EXPECT_EQ(static_cast<int>(rl_deformable_mesh_instance_pool().available()), free_instances);
      for (rl_morph_instance* m : taken) m->release();
      continue;
    }
    rl_deformable_mesh_instance* instance = v->model.mesh_instance;
    ASSERT_NE(instance, nullptr);
    if (!c.mesh_morph) {
      EXPECT_EQ(instance->morph, nullptr);
      stream_out(v);
      continue;
    }
    ASSERT_NE(instance->morph, nullptr);
    EXPECT_EQ(instance->morph->container, container);
    // With exactly one reference, streaming out is enough to return the morph instance to its
    // pool, which the count at the end of the round confirms.
    EXPECT_EQ(instance->morph->references, 1) << "the render instance holds the only reference";
    // A blast at the rear dents the body: the weights under it rise.
    vehicle_add_dent(VEHICLE_DAMAGE_EXPLOSION, v, nullptr, 0, v->position + vector3{0.0f, 0.6f, -2.1f}, 1.5f, 5000);
    vehicle_apply_pending_dents(v);
    // The weights are read only after the pending dents have been applied and the mesh instances
    // have processed their hits, in this order.
    rl_deformable_mesh_instances_process_hits();
    ASSERT_NE(instance->morph->weights, nullptr);
    // Counts the weights above zero. Some but not all must have risen: zero would mean the blast
    // did nothing, and the full count that it ignored its radius.
    int dented = 0;
    for (uint32_t i = 0; i < instance->morph->weight_count; ++i) dented += instance->morph->weights[i] > 0;
    EXPECT_GT(dented, 0);
    EXPECT_LT(dented, static_cast<int>(instance->morph->weight_count)) << "the front is untouched";
    stream_out(v);
    EXPECT_EQ(static_cast<int>(rl_morph_instance_pool().available()), free_morphs) << "given back with the instance";
  }
}

// Drives the animation of a point first by hand, to check the exact offset and turn, and then
// through a real blast, to check that a dent sets it. Points are found by tag, while
// prop_animation is indexed by the point number inside the tag.
TEST_F(vehicle_object, dents_move_and_turn_the_animated_prop_points_and_the_lights_on_them) {
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr) << message();
  stream_in(v);
  const vehicle_mesh* mesh = v->model.mesh;
  ASSERT_FALSE(mesh->prop_animations.empty()) << "the demo car's rear points are animated";
  const int glare = v->find_tag("Taillight_Point_Glare");
  const int exhaust = v->find_tag("exhaust");
  const int mount = v->find_tag("turret_mount");
  ASSERT_TRUE(glare != -1 && exhaust != -1 && mount != -1);
  struct rest {
    vector3 at;
    matrix33 o;
  } before[3];
  // The order matters: the loops below use the same index for before[], and index 2 is the roof
  // mount, the one point expected to stay.
  const int tags[3] = {glare, exhaust, mount};
  for (int k = 0; k < 3; ++k) v->get_tag_local_transform(tags[k], &before[k].at, &before[k].o);
  // All the way along its animation by hand: the whole offset, turned 10 degrees.
  const int g = vehicle_tag_point(glare);
  // 255 is the full end of the animation and 0 is rest, so here the point must lie at its rest
  // position plus the whole offset.
  v->prop_animation[g] = 255;
  vector3 at;
  matrix33 o;
  ASSERT_TRUE(v->get_tag_local_transform(glare, &at, &o));
  const prop_point_animation& a = mesh->prop_animations[static_cast<size_t>(g)];
  EXPECT_NEAR(vector3_length(at - (before[0].at + a.offset)), 0.0f, 1e-5f);
  // The dot product of two unit vectors is the cosine of the angle between them, about 0.985 for
  // 10 degrees.
  EXPECT_NEAR(vector3_dot(o.forward, before[0].o.forward), std::cos(10.0f * 3.14159265f / 180.0f), 1e-4f);
  v->prop_animation[g] = 0;
  ASSERT_TRUE(v->get_tag_local_transform(glare, &at, &o));
  EXPECT_NEAR(vector3_length(at - before[0].at), 0.0f, 1e-6f) << "undented: at rest";
  // A blast at the rear: the rear points move towards the body, the roof mount has no animation.
  vehicle_add_dent(VEHICLE_DAMAGE_EXPLOSION, v, nullptr, 0, v->position + vector3{0.0f, 0.6f, -2.1f}, 1.5f, 5000);
  // The value was set back to 0 above, so anything greater comes from the blast.
  EXPECT_GT(v->prop_animation[g], 0);
  // The roof mount is given a value by force. Staying in place then proves that a point without
  // animation ignores it, not merely that the blast was too far away.
  v->prop_animation[vehicle_tag_point(mount)] = 200;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    v->get_tag_local_transform(tags[k], &at, &o);
    if (k == 2) {
      EXPECT_NEAR(vector3_length(at - before[k].at), 0.0f, 1e-6f) << "a point without animation stays";
    } else {
      // The rear lies at negative z, so a point pushed towards the body gains z; it must move by
      // more than a centimetre.
      EXPECT_GT(at.z, before[k].at.z + 0.01f) << "pushed in from the rear";
    }
  }
  // The tail light that sits on the glare follows it.
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    if (v->model.lights[i].tag != glare) continue;
    vector3 light;
    // A light has a tag of its own, built from its index in the model. Asking through it shows
    // that the light takes over the dented place of the point it sits on.
    v->get_tag_local_transform(vehicle_tag_make(VEHICLE_TAG_LIGHT, static_cast<int>(i), 0), &light, nullptr);
    EXPECT_GT(light.z, before[0].at.z + 0.01f);
  }
}

// A tag is a packed number of kind, index and point. The search goes through the prop points, then
// the parts, then the points that belong to parts, and the first match wins.
TEST_F(vehicle_object, tags_name_prop_points_parts_and_part_points_in_that_order) {
  vehicle* v = make("automobile", "test_car", {5.0f, 1.0f, 0.0f});
  ASSERT_NE(v, nullptr) << message();
  stream_in(v);
  const int exhaust = v->find_tag("exhaust");
  EXPECT_EQ(vehicle_tag_kind(exhaust), VEHICLE_TAG_PROP);
  vector3 at;
  matrix33 o;
  v->get_tag_transform(exhaust, &at, &o, nullptr, nullptr);
  // The car stands at x = 5 and the exhaust is half a metre to its negative side, which gives 4.5
  // in the world. The car's z is 0, so -2.15 is the local value as well.
  EXPECT_NEAR(at.x, 4.5f, 1e-4f);
  EXPECT_NEAR(at.z, -2.15f, 1e-4f);
  const int door = v->find_tag("Door_L");
  EXPECT_EQ(vehicle_tag_kind(door), VEHICLE_TAG_PART);
  // The part index taken out of the tag is the same as the index in the mesh. A prop tag holds no
  // part and gives -1.
  EXPECT_EQ(vehicle_part_index_of_tag(door), vehicle_mesh_part_find(v->model.mesh, "Door_L"));
  EXPECT_EQ(vehicle_part_index_of_tag(exhaust), -1);
  // The name occurs more than once: find_tag returns the first, point 4, and vehicle_find_tag_nth
  // counts from 1, so asking for 2 gives point 5.
  EXPECT_EQ(v->find_tag("Taillight_Point_Glare"), vehicle_tag_make(VEHICLE_TAG_PROP, 0, 4));
  EXPECT_EQ(vehicle_find_tag_nth(v, "Taillight_Point_Glare", 2), vehicle_tag_make(VEHICLE_TAG_PROP, 0, 5));
  // The third lies in the tail light group's first list.
  EXPECT_EQ(vehicle_tag_kind(vehicle_find_tag_nth(v, "Taillight_Point_Glare", 3)), VEHICLE_TAG_LIGHT_POINT);
  EXPECT_EQ(v->find_tag("no_such_point"), -1);
  EXPECT_EQ(v->find_tag(""), -1);
}

// An unstreamed vehicle has no body to freeze, so the request is kept as a spawn flag. Stream-in
// carries it out and clears the flag, and from then on the frozen flag holds the state.
TEST_F(vehicle_object, freezing_waits_for_the_model_and_hides_keyframes_and_unfilters_the_chassis) {
  vehicle* v = make("automobile", "test_car", {0.0f, 2.0f, 0.0f});
  ASSERT_NE(v, nullptr) << message();
  vehicle_set_frozen(v, true);
  EXPECT_TRUE(v->spawn_flags & VEH_SPAWN_FREEZE_PENDING);
  stream_in(v);
  ASSERT_EQ(v->model_present, 1) << message();
  EXPECT_TRUE(v->veh_flags & VEH_F_FROZEN);
  EXPECT_FALSE(v->spawn_flags & VEH_SPAWN_FREEZE_PENDING);
  EXPECT_EQ(v->visible, 0);
  EXPECT_TRUE(v->model.mesh_instance->hidden());
  EXPECT_EQ(physkit_body_get_motion_type(v->body), KIT_MOTION_KEYFRAMED);
  EXPECT_EQ(physkit_body_get_filter_info(v->body), COLLISION_INFO_DEFAULT_BODY);
  // The same switch called with a handle instead of a pointer; it has to undo everything the
  // freeze changed.
  vehicle_set_frozen(v->handle, false);
  EXPECT_FALSE(v->veh_flags & VEH_F_FROZEN);
  EXPECT_EQ(v->visible, 1);
  EXPECT_FALSE(v->model.mesh_instance->hidden());
  EXPECT_EQ(physkit_body_get_motion_type(v->body), KIT_MOTION_DYNAMIC);
  // The model keeps the chassis's own filter while the body carries the default one, and this is
  // what lets unfreezing restore both layer and group.
  EXPECT_EQ(physkit_body_get_filter_info(v->body), v->model.filter_info);
  EXPECT_EQ(collision_filter_layer(v->model.filter_info), 12u);
}

// Both conditions must hold. On its side the car counts as overturned at 0.5 forward but not at 5,
// and upright it never does at the speed tried.
TEST_F(vehicle_object, overturned_means_on_its_side_and_not_moving_forward_fast) {
  vehicle* v = make("automobile", "test_car", {0.0f, 3.0f, 0.0f});
  ASSERT_NE(v, nullptr) << message();
  stream_in(v);
  ASSERT_NE(v->body, BODY_NONE) << message();
  // Turns the car a quarter round its forward axis: its up axis lies level while forward still
  // points along z.
  const matrix33 on_side{{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const struct {
    const matrix33 orientation;
    float forward_speed;
    bool overturned;
  } cases[] = {
      {on_side, -8.0f, true},  // rolling backwards fast: the speed test is not on the absolute value
      {on_side, 0.5f, true},
      {on_side, 5.0f, false},
      {matrix33{}, -8.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forward_speed);
    v->set_transform(v->position, c.orientation, true);
    // The velocity follows the car's own forward axis, so the sign of the speed tells forwards
    // from backwards.
    physkit_body_set_linear_velocity(v->body, c.orientation.forward * c.forward_speed);
    EXPECT_EQ(vehicle_is_overturned(v->handle), c.overturned);
  }
  EXPECT_FALSE(vehicle_is_overturned(OBJECT_HANDLE_NONE));
}

// 65535 is the largest value sixteen unsigned bits hold. The big car's row asks for more, and the
// part must stop at this limit instead of wrapping round to a small number.
TEST_F(vehicle_object, a_big_vehicle_gives_its_collision_parts_the_clamped_hit_points) {
  vehicle* v = make("automobile", "big_car", {0.0f, 2.0f, 0.0f});
  ASSERT_NE(v, nullptr) << message();
  stream_in(v);
  ASSERT_GE(v->model.chassis_collision_part, 0);
  EXPECT_EQ(v->model.parts[v->model.chassis_collision_part].max_hit_points, 65535);
}

// The tags are written into the shared table row, not into the vehicle. Filling the slots with 77
// first shows that stream-in writes each one: the found tag goes into slot 0 and -1 into the rest,
// as the car has a single exhaust.
TEST_F(vehicle_object, the_exhaust_tags_go_into_the_row_at_stream_in) {
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr) << message();
  vehicle_info* row = vehicle_table_records() + vehicle_info_index_by_name("test_car");
  for (int32_t& tag : row->exhaust_tags) tag = 77;
  stream_in(v);
  EXPECT_EQ(row->exhaust_tags[0], v->find_tag("exhaust"));
  for (int i = 1; i < VEHICLE_EXHAUST_POINTS; ++i) EXPECT_EQ(row->exhaust_tags[i], -1);
}

// The contact state lives inside the vehicle and repeats its hit points, which must agree from
// creation on. An object that is no vehicle has none and gives null.
TEST_F(vehicle_object, the_physics_layer_finds_each_vehicles_contact_state) {
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr) << message();
  EXPECT_EQ(vehicle_contact_state_of(v), &v->contact);
  EXPECT_EQ(v->contact.hit_points, v->hit_points);
  EXPECT_EQ(vehicle_contact_state_of(probe()), nullptr);
}

// The ground is added first so that there is something to place the car on. Although the car is
// made at y = 3, its lowest point must be at the ground once it has streamed in, before any
// physics step.
TEST_F(vehicle_object, the_car_placed_at_the_ground_comes_to_rest_on_its_wheels) {
  const body_handle ground = add_ground();
  vehicle* v = make("automobile", "test_car", {0.0f, 3.0f, 0.0f}, -1, true);
  ASSERT_NE(v, nullptr) << message();
  stream_in(v);
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  EXPECT_NEAR(v->position.y + min.y, 0.0f, 0.05f) << "placed with its lowest point on the ground";
  // Lets the car settle on its suspension; only after these steps do the checks of height, tilt
  // and speed describe a car at rest.
  for (int i = 0; i < 240; ++i) physics_world_step();
  vector3 at;
  matrix33 o;
  ASSERT_TRUE(physkit_body_get_transform(v->body, &at, &o));
  // The wheels carry it: each sits where the model has it (its lowest point at the car's origin),
  // the hull 0.3 m above the ground.
  EXPECT_NEAR(at.y, 0.0f, 0.05f);
  // An up axis with y above 0.99 allows a tilt of about 8 degrees at most.
  EXPECT_GT(o.up.y, 0.99f);
  EXPECT_LT(vector3_length(physkit_body_get_linear_velocity(v->body)), 0.05f) << "at rest";
  physkit_rigid_body_release(ground);
}

}  // namespace

namespace {

// What the characters and the weapons read of a streamed car: its body, its fade, the layer of a
// shape (the chassis's own, a part's, the hull's) and its parts and tags for a turret's rig.
// The filter of the queries around a vehicle: the vehicle and what hangs below it are left out,
// and so are humans; another car is an obstacle.
TEST_F(vehicle_object, the_ancestry_filter_leaves_out_the_vehicle_its_children_and_humans) {
  // Builds a chain of three cars, one attached below the other, and a fourth that stands alone.
  // The filter answers true for what a query should still treat as an obstacle.
  vehicle* v = make("automobile", "test_car");
  vehicle* child = make("automobile", "other_car", {0.0f, 3.0f, 0.0f});
  vehicle* grandchild = make("automobile", "other_car", {0.0f, 5.0f, 0.0f});
  vehicle* other = make("automobile", "other_car", {8.0f, 1.0f, 0.0f});
  ASSERT_TRUE(v && child && grandchild && other) << message();
  ASSERT_TRUE(object_attach_child(child, v));
  ASSERT_TRUE(object_attach_child(grandchild, child));
  object* walker_by = create("npc", {3.0f, 0.0f, 3.0f}, zone_);
  ASSERT_NE(walker_by, nullptr);
  // No object at all counts as outside, so something hit that belongs to no object is still an
  // obstacle.
  EXPECT_TRUE(object_outside_ancestry_filter(nullptr, v));
  EXPECT_FALSE(object_outside_ancestry_filter(v, v));
  EXPECT_FALSE(object_outside_ancestry_filter(child, v));
  EXPECT_FALSE(object_outside_ancestry_filter(grandchild, v)) << "two levels down";
  EXPECT_TRUE(object_outside_ancestry_filter(other, v));
  EXPECT_TRUE(object_outside_ancestry_filter(v, child)) << "a parent is not below its child";
  // The character is not attached to the car; it is left out only because it is human.
  EXPECT_FALSE(object_outside_ancestry_filter(walker_by, v));
}

// Each answer is compared with the vehicle's own data, first before and then after stream-in. The
// callers name a shape by its key and a part by its index, so the test also follows the way from
// part to key and back.
TEST_F(vehicle_object, the_characters_and_weapons_read_the_car_through_its_answers) {
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr) << message();
  EXPECT_EQ(vehicle_answer_part_count(v), 0) << "not streamed in";
  stream_in(v);
  EXPECT_EQ(vehicle_answer_main_body(v), v->body);
  human_vehicle_fade fade;
  ASSERT_TRUE(vehicle_answer_fade(v->handle, &fade)) << "fading in after stream-in";
  EXPECT_TRUE(fade.fading_in);
  EXPECT_LE(fade.time_left_ms, VEHICLE_FADE_IN_MS);
  // Shape keys are numbered with the chassis's own boxes first, so key 0 is one of them. The hull
  // and the door have keys of their own and answer with different layers.
  EXPECT_EQ(vehicle_answer_part_layer(v, 0), 12) << "the chassis's own shape";
  EXPECT_EQ(v->model.chassis_key_count, 2) << "the chassis's two boxes come first";
  const vehicle_part& hull = v->model.parts[v->model.chassis_collision_part];
  const int hull_key = vehicle_part_first_shape_key(v, &hull);
  EXPECT_EQ(vehicle_answer_part_layer(v, static_cast<uint32_t>(hull_key)), 10);
  const int door = vehicle_mesh_part_find(v->model.mesh, "Door_L");
  const int door_key = vehicle_part_first_shape_key(v, &v->model.parts[door]);
  EXPECT_EQ(vehicle_answer_part_layer(v, static_cast<uint32_t>(door_key)), 11);
  // Going back from the door's first key must lead to the door again. A key beyond the last shape
  // has no layer and gives -1.
  EXPECT_EQ(vehicle_part_of_shape_key(v, door_key), door);
  EXPECT_EQ(vehicle_answer_part_layer(v, 100000), -1);
  EXPECT_EQ(vehicle_answer_shape_property(v, static_cast<uint32_t>(door_key)), 11u) << "the characters read the layer";
  v->info->default_team = 1;
  EXPECT_EQ(vehicle_answer_team(v), 1) << "the row's team";
  EXPECT_EQ(vehicle_answer_team(nullptr), -1);
  EXPECT_EQ(vehicle_answer_part_count(v), static_cast<int>(v->model.part_count));
  turret_vehicle_part info;
  // The glass follows its door in the part list and names the door as its parent. An index past
  // the last part is refused with false.
  ASSERT_TRUE(vehicle_answer_part_info(v, door + 1, &info));
  EXPECT_STREQ(info.name, "Door_L_Glass");
  EXPECT_EQ(info.parent, door);
  EXPECT_FALSE(vehicle_answer_part_info(v, 99, &info));
  const int exhaust = v->find_tag("exhaust");
  vector3 at;
  matrix33 o;
  ASSERT_TRUE(vehicle_answer_tag_transform(v, exhaust, &at, &o));
  EXPECT_NEAR(at.z, -2.15f, 1e-4f);
  // -1 is what find_tag returns for an unknown name, so passing a failed search straight on gives
  // false.
  EXPECT_FALSE(vehicle_answer_tag_transform(v, -1, &at, &o));
  EXPECT_EQ(vehicle_answer_subtype(v), VEHICLE_SUBTYPE_AUTOMOBILE);
  EXPECT_FALSE(vehicle_answer_is_tank(v));
}

}  // namespace
