#include "game/audio_services_wiring.h"

#include "app/audio_services.h"
#include "destruction/audio_services.h"

// MINIMAL: the audio are not built; every slot of destruction_audio_services, app_audio_services keeps its default
// (each named in its header) until they land and install theirs here.
bool audio_services_wiring_install() { return true; }
