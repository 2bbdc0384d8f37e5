/*
 * Keeps the running money message, the last interaction prompt and the tally of ended subtitles in
 * file-level records, which the getters read back. Money pick-ups either extend the current
 * message or start a new one, depending on its timestamp.
 */
#include "ui/hud_messages.h"

#include "base/hash.h"
#include "base/text.h"
#include "base/timestamp.h"
#include "ui/hud_notices.h"

namespace {

struct money_record {
  float total = 0.0f;
  timestamp until;
  int shown = 0;
  char text[64] = {};
};
money_record g_money;

struct prompt_record {
  int32_t style = 0;
  uint32_t target = 0xffffffffu;
};
prompt_record g_prompt;
int g_ends = 0;
uint32_t g_last_ended = 0xffffffffu;

}  // namespace

void hud_building_destroyed_message(const char*, int) {}
void hud_message_show(const char*) {}
void hud_message_timed(const char*, float, bool) {}

// The shown count goes back to 0 along with the sum, while the subtitle tally and last speaker are
// left as they are.
void hud_messages_clear() {
  g_money = money_record{};
  g_prompt = prompt_record{};
}

void hud_interaction_prompt(int32_t style, uint32_t target) {
  g_prompt.style = style;
  g_prompt.target = target;
}
int32_t hud_interaction_prompt_last(uint32_t* target) {
  if (target) *target = g_prompt.target;
  return g_prompt.style;
}

void hud_money_message(float amount, float seconds) {
  // Both tests must pass for the sum to go on: picking up 50 and then 25 in time reads $75.00 with
  // the shown count still 1; after expiry it reads $25.00 and the count becomes 2.
  if (timestamp_valid(g_money.until) && !timestamp_elapsed(g_money.until)) {
    g_money.total += amount;
  } else {
    g_money.total = amount;
    ++g_money.shown;
  }
  timestamp_set(g_money.until, static_cast<int32_t>(seconds * 1000.0f));
  str_snprintf(g_money.text, sizeof g_money.text, "You picked up $%.2f", static_cast<double>(g_money.total));
}

int hud_money_messages_shown() { return g_money.shown; }
const char* hud_money_message_text() { return g_money.text; }

void hud_pickup_icon(const char*, int, int, bool) {}
// A tool tip asked by name is the one of its name's checksum, without a delay.
void hud_tool_tip(const char* name) { hud_tool_tip_show(name_crc(name, 0), 0); }

void hud_message_end(uint32_t speaker) {
  ++g_ends;
  g_last_ended = speaker;
}
int hud_message_ends() { return g_ends; }
uint32_t hud_message_last_ended() { return g_last_ended; }
