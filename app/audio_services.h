#pragma once
// Every question app/ asks of the audio: the pause of the game sounds (and of the music). The
// audio's installer in game/ fills the table; until the audio is built nothing is paused.

struct app_audio_services {
  void (*sounds_pause)(bool music);
  void (*sounds_resume)(bool music);
};
app_audio_services& app_audio_services_get();
void app_audio_services_reset();
