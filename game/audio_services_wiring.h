#pragma once
// Fills every services table the folders below declare for the audio: one installer for
// all their questions, so that when the audio land this is the one place that changes.

bool audio_services_wiring_install();
