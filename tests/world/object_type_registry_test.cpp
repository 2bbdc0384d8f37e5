// The class registry and the property-block helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "world/object_classes.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/property_helpers.h"

namespace {

object* no_object() { return nullptr; }
void no_type(uint8_t* type, uint8_t* subtype) { *type = *subtype = 0xff; }
int static_partition() { return 1; }
const char* colliding_name() { return "colliding"; }

bool is_vehicle_class(const char* name) {
  for (const char* vehicle : {"automobile", "flyer", "walker"})
    if (std::strcmp(name, vehicle) == 0) return true;
  return false;
}

// The program's classes in registration order: the fixtures of this binary register classes of
// their own (named "test_..."), before or after the program's, as the cases happen to run.
std::vector<const object_type_slot*> program_classes() {
  // Walks the registry by index up to its count, skipping a null slot as well as the names
  // filtered out below. What remains keeps the registry's order, so the caller can compare it row
  // by row with world_class_rows.
  std::vector<const object_type_slot*> out;
  for (int i = 0; i < object_type_registry_count(); ++i) {
    const object_type_slot* slot = object_type_registry_at(i);
    // The world's classes; the effects' "object_effect" and the vehicle classes come with the
    // game's wiring.
    if (slot && std::strncmp(slot->class_name(), "test_", 5) != 0 &&
        std::strcmp(slot->class_name(), "object_effect") != 0 && !is_vehicle_class(slot->class_name()))
      out.push_back(slot);
  }
  return out;
}

TEST(object_type_registry, every_class_of_the_program_registers_without_a_collision) {
  // Each case that needs the classes registers them itself, since cases may run alone or in any
  // order. The call has to answer true again when the classes are already there, and must not add
  // a second set, or the count below would be off.
  ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
  const std::vector<const object_type_slot*> classes = program_classes();
  EXPECT_EQ(static_cast<int>(classes.size()), WORLD_CLASS_COUNT);
  const world_class_row* rows = world_class_rows();
  // Both bounds are needed: the size check above does not stop the test, so a short list would
  // otherwise be read past its end.
  for (int i = 0; i < WORLD_CLASS_COUNT && i < static_cast<int>(classes.size()); ++i) {
    const object_type_slot* slot = classes[i];
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->class_name(), rows[i].name);
    EXPECT_EQ(object_type_registry_find(object_type_id(rows[i].name)), slot);
    EXPECT_GT(slot->pool_bytes, slot->max_count);
  }
  // The classes that other subsystems will register must find free slots too.
  for (const char* later : {"object_effect", "district", "automobile", "flyer", "walker"}) {
    // An id picks its slot by its remainder, so two different ids can still meet in one slot.
    // Nothing is registered for these names here; only the remainders are compared.
    uint32_t slot = object_type_id(later) % OBJECT_TYPE_REGISTRY_SLOTS;
    for (int i = 0; i < WORLD_CLASS_COUNT; ++i)
      EXPECT_NE(object_type_id(rows[i].name) % OBJECT_TYPE_REGISTRY_SLOTS, slot) << later << " / " << rows[i].name;
  }
  // Ties the hash to one fixed result. A changed hash could still spread the names without a
  // collision and pass the checks above.
  EXPECT_EQ(object_type_id("LADDER"), 0x60965929u);
}

TEST(object_type_registry, a_class_falling_into_a_taken_slot_is_refused_naming_both) {
  ASSERT_TRUE(world_classes_register());
  const uint32_t ladder_slot = object_type_id("ladder") % OBJECT_TYPE_REGISTRY_SLOTS;
  char name[32] = {};
  // Searches for a name whose id lands in the slot of "ladder" and leaves it in name on the break.
  // If the loop ran out, name would hold the last candidate, which the assertion after the loop
  // catches. The longest candidate, test_class_999999, has 17 characters and fits the buffer.
  for (int i = 0; i < 1000000; ++i) {
    snprintf(name, sizeof name, "test_class_%d", i);
    if (object_type_id(name) % OBJECT_TYPE_REGISTRY_SLOTS == ladder_slot) break;
  }
  ASSERT_EQ(object_type_id(name) % OBJECT_TYPE_REGISTRY_SLOTS, ladder_slot);
  uint32_t id = 0;
  const int before = object_type_registry_count();
  // A refused registration still writes the id, but leaves the count and the earlier owner of the
  // slot as they were.
  EXPECT_FALSE(object_type_registry_register(&id, name, no_object, no_type, static_partition, colliding_name, 0, 1));
  const std::string reason = thread_scratch_text();
  EXPECT_NE(reason.find(name), std::string::npos) << reason;
  EXPECT_NE(reason.find("\"ladder\""), std::string::npos) << reason;
  EXPECT_EQ(id, object_type_id(name));
  EXPECT_EQ(object_type_registry_count(), before);
  EXPECT_STREQ(object_type_registry_find(object_type_id("ladder"))->class_name(), "ladder");
  // An id that only shares the slot finds nothing.
  EXPECT_EQ(object_type_registry_find(id), nullptr);
}

// A class pool laid over another room: a larger one hands out exactly that many objects, each
// usable and apart; its room stays while an object is taken; back at its own size it holds N.
class pooled_object : public object {
 public:
  double payload[5] = {};
  const char* get_class_name() override { return "test_pooled"; }
  void release() override {}
};

TEST(object_class_pool, a_pool_laid_over_more_room_holds_that_many_and_no_more) {
  object_class_pool<pooled_object, 4> pool("test pooled");
  struct step {
    uint16_t capacity;
    bool laid;
    int objects;  // how many the pool then hands out
  };
  // The steps run on one pool, so each starts from the room the step before left. A capacity of 0
  // is refused and the 9 laid earlier stay, hence nine objects in the second step; 3 shows that a
  // room below the template's 4 is accepted too.
  const step steps[] = {{9, true, 9}, {0, false, 9}, {4, true, 4}, {3, true, 3}, {4, true, 4}};
  for (const step& s : steps) {
    SCOPED_TRACE(s.capacity);
    EXPECT_EQ(pool.set_capacity(s.capacity), s.laid);
    std::vector<pooled_object*> taken;
    while (pooled_object* p = pool.take()) {
      p->payload[4] = static_cast<double>(taken.size());
      taken.push_back(p);
      // Ends the loop if the pool never answers null; the size check then fails instead of the
      // test hanging.
      if (taken.size() > 20) break;
    }
    ASSERT_EQ(static_cast<int>(taken.size()), s.objects);
    // Read only after the last object was taken and written, so that a later write into an earlier
    // object would be seen.
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i]->payload[4], static_cast<double>(i));
    // While objects are taken the room cannot change.
    EXPECT_FALSE(pool.set_capacity(16));
    EXPECT_NE(std::string(thread_scratch_text()).find("test pooled"), std::string::npos);
    for (pooled_object* p : taken) pool.give_back(p);
    EXPECT_EQ(pool.pool().used_count(), 0);
  }
}

TEST(property_helpers, values_read_back_only_with_their_type_and_size) {
  prop_block block;
  ASSERT_NE(property_block_set_float(pk_volume, &block, 1.5f), nullptr);
  // The handle getter goes by the record's kind and size, not by whether the four bytes were
  // stored as a float. 1.5f comes back as its bit pattern 0x3fc00000: sign 0, exponent field 127,
  // top fraction bit set.
  uint32_t bits = 0;
  EXPECT_TRUE(property_block_get_handle(pk_volume.hash, &block, &bits));
  EXPECT_EQ(bits, 0x3fc00000u);
  ASSERT_NE(property_block_set_handle(pk_host_handle, &block, 0x78ff0003u), nullptr);
  EXPECT_TRUE(property_block_get_handle_2(pk_host_handle, &block, &bits));
  EXPECT_EQ(bits, 0x78ff0003u);
  uint8_t* value = property_block_set_byte(pk_enabled, &block, 7);
  ASSERT_NE(value, nullptr);
  *value = 9;  // the answer points at the stored value
  uint8_t byte = 0;
  EXPECT_TRUE(property_block_get_byte(pk_enabled.hash, &block, &byte));
  EXPECT_EQ(byte, 9);
  // A marker that the three failing reads below must leave alone; the last check on bits would
  // show a write by any of them.
  bits = 0xabcd;
  EXPECT_FALSE(property_block_get_handle(pk_enabled.hash, &block, &bits));  // one byte, not four
  EXPECT_FALSE(property_block_get_handle(pk_owner.hash, &block, &bits));    // missing
  prop_block_add_string("text", &block, pk_name);
  EXPECT_FALSE(property_block_get_handle(pk_name.hash, &block, &bits));  // a text
  EXPECT_EQ(bits, 0xabcdu);
  EXPECT_EQ(property_block_set_float(pk_enabled, &block, 2.0f), nullptr);  // another size
}

TEST(property_helpers, the_constraint_block_carries_its_template_and_ends) {
  constraint_template value;
  constraint_template_init(&value);
  EXPECT_EQ(value.kind, -1);
  EXPECT_EQ(value.first_value, -1);
  EXPECT_EQ(value.second_value, 0);
  EXPECT_EQ(value.third_value, -1);
  EXPECT_EQ(value.limit, -1.0f);
  EXPECT_EQ(value.second_frame.orientation.up.y, 1.0f);
  value.kind = 3;
  value.first_frame.position = {1, 2, 3};
  value.rest[31] = 0x5a;

  uint8_t bytes[CONSTRAINT_TEMPLATE_BYTES];
  constraint_template_encode(value, bytes);
  uint32_t reference_words[2];
  // memcpy, because a byte array promises no alignment for wider reads. The eight bytes from
  // offset 4 have to be zero, and limit sits at offset 120.
  memcpy(reference_words, bytes + 4, 8);
  EXPECT_EQ(reference_words[0] | reference_words[1], 0u);
  float limit;
  memcpy(&limit, bytes + 120, 4);
  EXPECT_EQ(limit, -1.0f);

  matrix43 transform;
  transform.position = {4, 5, 6};
  prop_block block;
  ASSERT_TRUE(constraint_props_build(value, &block, 0x78ff0001u, 0x78ff0002u, 3, 4, 5, transform));
  // One record for the template, six for the handles and indices and one for the transform make 8.
  EXPECT_EQ(block.count, 8);
  constraint_template back;
  ASSERT_TRUE(property_block_get_constraint_template(&block, &back));
  EXPECT_EQ(back.kind, 3);
  EXPECT_EQ(back.first_frame.position.z, 3.0f);
  EXPECT_EQ(back.rest[31], 0x5a);
  // The arguments 3, 4 and 5 fill the first three index records. pk_child_hk_alt_index has no
  // argument and holds 0xffffffff, which is -1 as a signed number.
  const struct {
    const prop_key* key;
    uint32_t value;
  } rows[] = {{&pk_host_handle, 0x78ff0001u}, {&pk_child_handle, 0x78ff0002u}, {&pk_host_index, 3},
              {&pk_child_index, 4},           {&pk_host_hk_alt_index, 5},      {&pk_child_hk_alt_index, 0xffffffffu}};
  for (const auto& row : rows) {
    uint32_t stored = 0;
    EXPECT_TRUE(property_block_get_handle(row.key->hash, &block, &stored)) << row.key->name;
    EXPECT_EQ(stored, row.value) << row.key->name;
  }
  vector3 position;
  matrix33 orientation;
  ASSERT_TRUE(prop_block_get_transform(pk_op, &block, &position, &orientation));
  EXPECT_EQ(position.y, 5.0f);

  debris_params debris;
  debris_params_init(&debris);
  EXPECT_EQ(debris.tuning[1], 0.05f);
  EXPECT_EQ(debris.handles[2], OBJECT_HANDLE_NONE);
}

}  // namespace
