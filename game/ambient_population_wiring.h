#pragma once
// Installs the ambient population's tables and hooks: the prop kinds, behaviour lists and spawn
// info records load at start-up after the spawn groups (the spawn info again with a content
// package), the characters ask the props and behaviours through their world state services, the
// action nodes make their props and the behaviour regions find their lists here; at world load the
// navpoint index, the viewer, the mission locks and the shared human kinds are reset; every frame
// the prop effects run. Console: "ambient_prop_give NPC KIND" and "ambient_prop_drop NPC".

bool ambient_population_wiring_install();
