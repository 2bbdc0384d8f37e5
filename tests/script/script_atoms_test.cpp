// The atom registry: lookups without regard to case on each kind's own list, names by descriptor,
// the signature check, and the argument-less events and do-nothing actions.
#include <gtest/gtest.h>

#include <cstring>

#include "script/script_arguments.h"
#include "script/script_atoms.h"
#include "script/script_nodes.h"
#include "tests/script/script_fixture.h"

namespace {

// Each kind of atom is registered on its own list, so a name identifies a descriptor only together
// with its kind.
enum class list { function, event, action };

// Drops the descriptor's type so that one table can drive all three lookups. The kind has to
// travel with the pointer, because name_of casts it back without a check.
const void* find(list kind, const char* name) {
  switch (kind) {
    case list::function: return script_find_function(name);
    case list::event: return script_find_event(name);
    case list::action: return script_find_action(name);
  }
  // Each enumerator returns inside the switch, so only a value outside the enumeration gets here.
  return nullptr;
}

// The descriptor must come from find with the same kind; another kind would cast it to the wrong
// type.
const char* name_of(list kind, const void* descriptor) {
  switch (kind) {
    case list::function: return script_function_name(static_cast<const script_function_descriptor*>(descriptor));
    case list::event: return script_event_name(static_cast<const script_event_descriptor*>(descriptor));
    case list::action: return script_action_name(static_cast<const script_action_descriptor*>(descriptor));
  }
  return nullptr;
}

struct lookup_case {
  list kind;
  const char* asked;
  const char* registered;  // null: no atom of that name on the list
};

// post_message appears twice: found as an action, absent as a function, which shows that one list
// does not answer for another. The empty and the null name must both come back as not found.
const lookup_case LOOKUPS[] = {
    {list::function, "AND", "and"},
    {list::function, "Random", "random"},
    {list::event, "Mission_Success", "mission_success"},
    {list::action, "Mission_Success", "mission_success"},  // an event and an action of one name
    {list::event, "PLAYER_ENTERS_CRITICAL_AREA", "player_enters_critical_area"},
    {list::action, "post_message", "post_message"},
    {list::action, "OBJECT_REMOVE", "object_remove"},
    {list::function, "post_message", nullptr},
    {list::function, "no_such_atom", nullptr},
    {list::event, "", nullptr},
    {list::action, nullptr, nullptr},
};

TEST(script_atoms, lookups_by_kind_ignore_case_and_give_back_the_registered_name) {
  for (const lookup_case& c : LOOKUPS) {
    // The last row asks with a null name, so the trace prints a substitute text for it.
    SCOPED_TRACE(c.asked ? c.asked : "(null)");
    const void* descriptor = find(c.kind, c.asked);
    // Rows without a registered name end here, so name_of is never handed their null descriptor.
    if (!c.registered) {
      EXPECT_EQ(descriptor, nullptr);
      continue;
    }
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(name_of(c.kind, descriptor), c.registered);
  }
  // A descriptor that was never registered has no name, even though the pointer itself is valid.
  script_event_descriptor stranger{};
  EXPECT_EQ(script_event_name(&stranger), nullptr);
}

// The second registration differs from the first only in case, so it counts as a duplicate and is
// refused.
TEST(script_atoms, a_name_registers_once_per_list) {
  // Static, so that the descriptor would outlive the test if the registration did take it.
  static script_action_descriptor again{};
  EXPECT_FALSE(script_register_action("POST_MESSAGE", &again));
  // The refused descriptor must not have replaced the one already on the list.
  EXPECT_NE(script_find_action("post_message"), &again);
}

TEST(script_atoms, the_argument_less_events_match_every_record_and_the_idle_actions_change_nothing) {
  const char* const events[] = {
      "salvage_created",           "mission_vrail_completed",          "player_kills_any_vehicle",
      "player_enters_any_vehicle", "player_exits_any_vehicle",         "mission_success",
      "mission_failure",           "player_fires_weapon_or_detonates", "player_enters_critical_area"};
  for (const char* name : events) {
    const script_event_descriptor* e = script_find_event(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->signature.count, 0) << name;
    // Both arguments are null, so a match function that read either of them would fail here. The
    // answer 1 means a match.
    EXPECT_EQ(e->run(nullptr, nullptr), 1) << name;
    EXPECT_GE(e->event_id, 0);
    EXPECT_LE(e->event_id, SCRIPT_EVENT_ID_MAX);
  }
  // Two events with different ids share one run function; what tells them apart is the id and not
  // the code.
  EXPECT_EQ(script_find_event("mission_success")->run, script_find_event("salvage_created")->run);
  const script_action_descriptor* post = script_find_action("post_message");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->result_kind, SCRIPT_VALUE_NONE);
  // The count is taken on both sides of the call, so a node that the action took from pool 0 and
  // kept would show.
  const int used = script_node_pool_used(0);
  post->run(nullptr);
  EXPECT_EQ(script_node_pool_used(0), used);
}

// A negative count gives the number of listed types, the last of which repeats. With -3 and the
// types 1, 2, 3, index 7 is past the list and gets type 3.
TEST(script_atoms, a_signature_counts_from_minus_three_to_five) {
  script_atom_signature s;
  const int32_t types[5] = {1, 2, 3, 4, 5};
  // -4 and 6 lie one step outside the accepted range at either end.
  EXPECT_FALSE(script_atom_signature_set(&s, -4, types));
  EXPECT_FALSE(script_atom_signature_set(&s, 6, types));
  ASSERT_TRUE(script_atom_signature_set(&s, -3, types));
  EXPECT_EQ(s.count, -3);
  EXPECT_EQ(script_signature_type_at(s, 0), 1);
  EXPECT_EQ(script_signature_type_at(s, 2), 3);
  EXPECT_EQ(script_signature_type_at(s, 7), 3);  // the last listed type repeats
  // Setting the same signature again replaces the earlier one: index 4 now has its own type, 5,
  // where the repeat would have given 3.
  ASSERT_TRUE(script_atom_signature_set(&s, 5, types));
  EXPECT_EQ(script_signature_type_at(s, 4), 5);
}

// The signature (-2: flag, flag) and (number) against arguments of each kind.
struct signature_case {
  // Negative when the last type also covers further arguments, as in script_atom_signature_set.
  int count;
  int32_t types[2];
  const char* element;
  bool accepted;
};

// In the first row the third flag has no type of its own and is checked against the repeated
// second one; in the next row a number stands there and the whole element is refused. A flag
// passes where a number is asked for, but not the other way round. A count of 1 lets a second
// object through, while a count of 0 refuses even one argument.
const signature_case SIGNATURES[] = {
    {-2, {3, 3}, "<a><flag>yes</flag><flag>no</flag><flag>1</flag></a>", true},
    {-2, {3, 3}, "<a><flag>yes</flag><flag>no</flag><number>1</number></a>", false},
    {-2, {3, 3}, "<a><number>1</number></a>", false},
    {1, {1}, "<a><flag>true</flag></a>", true},
    {1, {4}, "<a><variable_ref>v</variable_ref></a>", true},
    {1, {1}, "<a><variable_ref>v</variable_ref></a>", false},
    {1, {22}, "<a><variable_ref>v</variable_ref></a>", true},
    {1, {23}, "<a><variable_ref>v</variable_ref></a>", true},
    {1, {4}, "<a><object>12</object><object>13</object></a>", true},  // the count is not compared
    {0, {0}, "<a><number>1</number></a>", false},
    {0, {0}, "<a/>", true},
};

class script_signatures : public script_fixture {};

TEST_F(script_signatures, arguments_are_checked_by_kind_with_the_last_type_repeating) {
  for (const signature_case& c : SIGNATURES) {
    SCOPED_TRACE(c.element);
    script_atom_signature s;
    ASSERT_TRUE(script_atom_signature_set(&s, c.count, c.types));
    // All slots start null, so the loop at the end can tell the filled ones. No element in the
    // table has more than three arguments.
    script_node* args[8] = {};
    const bool parsed = script_parse_arguments(element(c.element), args, s, nullptr);
    EXPECT_EQ(parsed, c.accepted);
    // The second row has two fitting flags before the number that spoils it, yet its first slot
    // must be null as well.
    if (!parsed) {
      EXPECT_EQ(args[0], nullptr);
    }
    // Runs after a refusal too, so any node still in the array is handed to the fixture either
    // way.
    for (script_node* arg : args)
      if (arg) keep(arg);
  }
}

TEST_F(script_signatures, a_flag_read_as_a_number_is_one_or_zero) {
  script_node* yes = keep(script_parse_argument(element("<flag>YES</flag>"), nullptr));
  script_node* no = keep(script_parse_argument(element("<flag>nope</flag>"), nullptr));
  // Stops the test before either pointer is used, should one of the flags not parse.
  ASSERT_TRUE(yes && no);
  EXPECT_EQ(yes->value_as_number(), 1.0f);
  EXPECT_EQ(no->value_as_number(), 0.0f);
}

}  // namespace
