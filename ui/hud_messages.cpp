#include "ui/hud_messages.h"

#include "base/text.h"
#include "base/timestamp.h"

namespace {
int g_shown = 0;
char g_last[128] = {};

struct money_record {
  float total = 0.0f;
  timestamp until;
  int shown = 0;
  char text[64] = {};
};
money_record g_money;

struct icon_record {
  int shown = 0;
  char icon[64] = {};
  int amount = 0;
  int total = -1;
  bool full = false;
};
icon_record g_icon;
char g_tip[64] = {};

struct prompt_record {
  int shown = 0;
  int32_t style = 0;
  uint32_t target = 0xffffffffu;
};
prompt_record g_prompt;
}  // namespace

void hud_building_destroyed_message(const char* building_name, int importance) {
  char text[128];
  str_snprintf(text, sizeof text, "%s destroyed (%d)", building_name ? building_name : "building", importance);
  hud_message_show(text);
}

void hud_message_show(const char* text) {
  ++g_shown;
  str_ncopy(g_last, text ? text : "", sizeof g_last);
}

int hud_messages_shown() { return g_shown; }
const char* hud_message_last() { return g_last; }
void hud_messages_clear() {
  g_shown = 0;
  g_last[0] = 0;
  g_money = money_record{};
  g_icon = icon_record{};
  g_tip[0] = 0;
  g_prompt = prompt_record{};
}

void hud_interaction_prompt(int32_t style, uint32_t target) {
  ++g_prompt.shown;
  g_prompt.style = style;
  g_prompt.target = target;
}
int32_t hud_interaction_prompt_last(uint32_t* target) {
  if (target) *target = g_prompt.target;
  return g_prompt.style;
}
int hud_interaction_prompts_shown() { return g_prompt.shown; }

void hud_message_timed(const char* text, float, bool) { hud_message_show(text); }

void hud_money_message(float amount, float seconds) {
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

void hud_pickup_icon(const char* icon, int amount, int total, bool full) {
  ++g_icon.shown;
  str_ncopy(g_icon.icon, icon ? icon : "", sizeof g_icon.icon);
  g_icon.amount = amount;
  g_icon.total = total;
  g_icon.full = full;
}

int hud_pickup_icons_shown() { return g_icon.shown; }
const char* hud_pickup_icon_last(int* amount, int* total, bool* full) {
  if (amount) *amount = g_icon.amount;
  if (total) *total = g_icon.total;
  if (full) *full = g_icon.full;
  return g_icon.icon;
}

void hud_tool_tip(const char* name) { str_ncopy(g_tip, name ? name : "", sizeof g_tip); }
const char* hud_tool_tip_last() { return g_tip; }
