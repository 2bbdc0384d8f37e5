/*
 * Keeps one record that the setters change in place, so a reference from hud_timer() shows later
 * changes too.
 */
#include "ui/hud_timer.h"

#include "base/text.h"

namespace {
hud_timer_record g_timer;
}

const hud_timer_record& hud_timer() { return g_timer; }

void hud_timer_set_text(const char* text) { str_ncopy(g_timer.text, text ? text : "", sizeof g_timer.text); }

void hud_timer_set_visible(bool visible) { g_timer.visible[0] = g_timer.visible[1] = visible ? 1 : 0; }

void hud_timer_clear() { g_timer = {}; }
