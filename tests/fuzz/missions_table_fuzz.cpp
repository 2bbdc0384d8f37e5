// The mission table: the text read as "missions.xtbl" with every group name taking an id (and, in
// one input of three, every group refused), then every kept row looked up by its name and index.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/missions.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

int32_t g_next_group = 0;
int32_t next_group(const char*) { return g_next_group++; }
int32_t no_group(const char*) { return -1; }

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    g_next_group = 0;
    missions_read(table, "fuzz", size % 3 == 0 ? no_group : next_group);
    if (mission_count() < 0 || mission_count() > MISSIONS_MAX) abort();
    for (int i = 0; i < mission_count(); ++i) {
      const mission_record* m = mission_at(i);
      if (mission_index_from_name(m->name) != i || strlen(m->name) >= sizeof m->name) abort();
      if (m->mode > 8 || m->group_count < 0 || m->group_count > MISSION_GROUP_LIST_MAX) abort();
      if (m->start_group < 0 || m->start_group >= g_next_group) abort();
      mission_is_completed(i);
    }
    xtbl_close(table);
  }
  missions_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/missions.xtbl"));
  // Every field of a row, a list start and the rows the reader refuses.
  out.push_back(fuzz_bytes(
      "<root><Table><Mission><Name>fort</Name><Mode>FMC</Mode><Kind>2</Kind><Unlocked>true</Unlocked>"
      "<Start_Group>fort_a</Start_Group><Checkpoint_Group>fort_b</Checkpoint_Group>"
      "<Resource_Reservation>r</Resource_Reservation><District>d</District><Reward>5</Reward>"
      "<Bonus_Multiplier>1.5</Bonus_Multiplier><No_Checkpoint>yes</No_Checkpoint><Keep_Fade>no</Keep_Fade>"
      "<Critical_Area_Message>M</Critical_Area_Message><Critical_Area_Voice_Line>v</Critical_Area_Voice_Line>"
      "<Persona_Set>p</Persona_Set></Mission>"
      "<Mission><Name>sweep</Name><Kind>3</Kind><Start_Mode>list</Start_Mode><Group_List><Group>a</Group>"
      "<Group>b</Group></Group_List></Mission></Table></root>"));
  out.push_back(
      fuzz_bytes("<root><Table><Mission><Name>a</Name><Mode>partytyme</Mode></Mission><Mission><Kind>x</Kind></Mission>"
                 "<Mission><Name>A</Name><Start_Mode>list</Start_Mode></Mission></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(missions_table, seeds, run, nullptr);
