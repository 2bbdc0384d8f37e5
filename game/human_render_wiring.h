#pragma once
// The humans' dissolve effects behind their render hooks (their render updates are queued by the
// gameplay frame's "humans' render updates" pass).

bool human_render_wiring_install();
