/*
 * Checks that faulty tables make the readers leave the expected message, and that each reader
 * returns normally on each input, including text meant for another one. CASES pairs a reader's
 * index with a table text and a piece of the message it must produce. The test runs the matching
 * reader first and looks at the thread's message buffer, then gives the same bytes to all the
 * readers. The BROKEN texts go through all of them as well, with only the return value checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "tests/world/world_tables_fuzz.h"

namespace {

using fuzz_entry = int (*)(const uint8_t*, size_t);

struct reader {
  const char* name;
  // The entry returns 0 for refused input too, so the outcome has to be read from the message
  // buffer.
  fuzz_entry entry;
};

// CASES refers to these rows by position: 0 is LOD, 1 gameplay, 2 territories, 3 level objects and
// 4 materials. Add new rows at the end, or the numbers in CASES will point to the wrong reader.
const reader READERS[] = {
    {"LOD", lod_properties_fuzz_one},      {"gameplay", gameplay_properties_fuzz_one},
    {"territories", territories_fuzz_one}, {"level objects", level_objects_fuzz_one},
    {"materials", materials_fuzz_one},
};

// 40 characters, nine more than the 31 that the expected messages allow. These strings must stay
// defined above CASES, which is built from them when the program starts; objects in one source
// file are initialised in the order they are written.
const std::string LONG_NAME(40, 'n');
// Sixty nines are about 1e60, too large for a 64-bit integer and for a float, whose limit is about
// 3.4e38, though a double could still hold it.
const std::string HUGE_NUMBER(60, '9');

std::string table(const std::string& records) { return "<root><Table>" + records + "</Table></root>"; }

// Left open on purpose of use: the Non_Destroyable_Attributes element has no closing tag here, so
// each case appends its own Weight and further elements and then closes it.
const std::string DESTROYABLE =
    "<Non_Destroyable_Attributes><Hitpoints>1</Hitpoints><Dislodge_Hitpoints>1</Dislodge_Hitpoints>"
    "<Affected_by_objects>yes</Affected_by_objects><Damaged_by_bullets>no</Damaged_by_bullets>"
    "<Dislodged_by_bullets>no</Dislodged_by_bullets><Dislodge_on_death>no</Dislodge_on_death>"
    "<Physical_Material>x</Physical_Material><Allow_Dynamic_Link>no</Allow_Dynamic_Link>"
    "<Dynamic_link_affects_effects>no</Dynamic_link_affects_effects>";

struct malformed {
  int reader;  // index in READERS
  std::string text;
  const char* message;  // what the reader leaves in the message buffer
};

// Missing required elements, out-of-range numbers and over-long names, per reader.
const malformed CASES[] = {
    {0, table("<LOD><lod_off_distance>3</lod_off_distance></LOD>"), "Could not find required attribute LOD:Name"},
    {0, table("<LOD><Name>" + LONG_NAME + "</Name></LOD>"), "is longer than 31 characters"},
    {0, table("<LOD><Name>a</Name><lod_off_distance>" + HUGE_NUMBER + "</lod_off_distance></LOD>"), "is out of range"},
    {0, table("<LOD><Name>a</Name>\n<lod_off_distance>-2147483649</lod_off_distance></LOD>"),
     "The level-of-detail table \"fuzz\" (line 2): \"lod_off_distance\" -2147483649 is outside 0.."},
    {0, table("<LOD><Name>a</Name><lod_off_distance>nan</lod_off_distance></LOD>"), "Could not convert \"nan\""},
    {0, table("<LOD><Name>a</Name><lod_off_distance>inf</lod_off_distance></LOD>"), "Could not convert \"inf\""},
    {1, table("<Gameplay><Name>a</Name><salvage_num_pieces>2147483648</salvage_num_pieces></Gameplay>"),
     "Could not parse \"2147483648\" into an integer."},
    {1, table("<Gameplay><Name>a</Name><salvage_num_pieces>4294967295</salvage_num_pieces></Gameplay>"),
     "Could not parse \"4294967295\" into an integer."},
    {1, table("<Gameplay><value>1</value></Gameplay>"), "Could not find required attribute Gameplay:Name"},
    {1, table("<Gameplay><Name>a</Name><salvage_num_pieces>" + HUGE_NUMBER + "</salvage_num_pieces></Gameplay>"),
     "Could not parse"},
    {1, table("<Gameplay><Name>" + LONG_NAME + "</Name></Gameplay>"), "is longer than 31 characters"},
    {1, table("<Gameplay><Name>a</Name></Gameplay><Gameplay><Name>A</Name></Gameplay>"), "is repeated"},
    {2,
     table("<Territory><Name>t</Name><StreamingParams><HorizMask><Zone>zz</Zone></HorizMask></StreamingParams>"
           "<Districts/></Territory>"),
     "Could not parse \"zz\""},
    {2,
     table("<Territory><Name>t</Name><Districts><District><Name>d</Name><VFX_tint><B>999</B></VFX_tint>"
           "</District></Districts></Territory>"),
     "\"B\" 999 is outside 0..255"},
    {2, table("<Territory><Name>t</Name><territory_index>256</territory_index><Districts/></Territory>"),
     "is outside 0..255"},
    {3,
     table("<Level_Object><Name>a</Name>" + DESTROYABLE +
           "<Weight>-5</Weight></Non_Destroyable_Attributes>"
           "</Level_Object>"),
     "\"Weight\" -5 is outside"},
    {3, table("<Level_Object><Name>a</Name><Non_Destroyable_Attributes/></Level_Object>"),
     "Could not find required attribute Non_Destroyable_Attributes:Hitpoints"},
    {3, table("<Level_Object><Name>" + LONG_NAME + "</Name></Level_Object>"), "is longer than 31 characters"},
    {3,
     table("<Level_Object><Name>a</Name>" + DESTROYABLE +
           "<Weight>1</Weight><Prefix_Effects><Effects/>"
           "<Min_Duration>" +
           HUGE_NUMBER +
           "</Min_Duration></Prefix_Effects></Non_Destroyable_Attributes>"
           "</Level_Object>"),
     "is out of range"},
    {3,
     table("<Level_Object><Name>a</Name><Non_Inherited_Attributes><Movable_By_Humans>yes</Movable_By_Humans>"
           "<custom_effects/></Non_Inherited_Attributes></Level_Object>"),
     "Could not find required attribute custom_effects:effect"},
    {4,
     table("<Material><Name>m</Name><TrailEffects/><Suffix>mm</Suffix><Density>1</Density><EffectMaterial>m"
           "</EffectMaterial>"
           "<LinkStrength>" +
           HUGE_NUMBER + "</LinkStrength></Material>"),
     "Could not parse"},
    {4, table("<Material><Name>" + LONG_NAME + "</Name><TrailEffects/></Material>"), "is longer than 31 characters"},
    {4, table("<Melee_Group><Name>g</Name><Effects/></Melee_Group>"),
     "Could not find required attribute Melee_Group:Default"},
    {4,
     table("<Material><Name>m</Name><TrailEffects/><event_effects><collapse><Row><Small>x</Small></Row></collapse>"
           "</event_effects></Material>"),
     "Could not find required attribute Row:Type"},
    {4, table("<Material><Name>m</Name><TrailEffects/><Effect_tint><R>-1</R></Effect_tint></Material>"),
     "\"R\" -1 is outside 0..255"},
};

// Texts no reader can take: broken or empty input.
const std::string BROKEN[] = {"", "<root><Table><LOD><Name>", "\xff\xfe<", table("")};

TEST(world_table_readers, malformed_tables_get_the_readers_messages_and_every_reader_survives_every_input) {
  for (const malformed& c : CASES) {
    // Without this, a message left by the previous case could satisfy the check for this one.
    msg_clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
    EXPECT_EQ(READERS[c.reader].entry(bytes, c.text.size()), 0);
    // The text must be examined before the loop below, since the other readers write to the same
    // buffer. A match anywhere is enough, which lets a case such as "is outside 0.." leave the
    // upper limit open.
    EXPECT_NE(std::string(thread_scratch_text()).find(c.message), std::string::npos)
        << READERS[c.reader].name << ": " << c.text << "\n"
        << thread_scratch_text();
    // Includes the case's own reader again, which then runs on a pool that has already been used
    // and reset. Elements meant for one table thus reach readers that look for different ones.
    for (const reader& other : READERS) EXPECT_EQ(other.entry(bytes, c.text.size()), 0) << other.name;
  }
  // No message is expected here; returning 0 without a crash is the whole check. The first text is
  // passed with a size of zero.
  for (const std::string& text : BROKEN)
    for (const reader& r : READERS)
      EXPECT_EQ(r.entry(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0) << r.name;
}

}  // namespace
