/*
 * Plays cues on OpenAL sources. The public calls check their arguments and store values and
 * request bits in the cue's slot; sources, buffers and filters are touched only by the audio_cues_
 * passes at the end. There audio_cues_apply prepares a cue once its wave bank is prepared and
 * carries out its requests, audio_cues_refill_streams keeps the streaming rings full, and
 * audio_cues_collect reads back positions and finds the cues that have ended. A cue raises the
 * users counts of both its banks while it lives, which keeps its pointer into the wave table
 * valid.
 */
#include "platform/audio/audio_cues.h"

#include <AL/al.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_engine_state.h"
#include "platform/audio/audio_errors.h"
#include "platform/os_file.h"

namespace {

constexpr float CUE_GAIN_MAX = 4.0f;
constexpr float PITCH_MIN = 0.25f;
constexpr float PITCH_MAX = 4.0f;

// The slot index sits in the low 16 bits and the generation above it: slot 5 in generation 3 is
// 0x30005. Generations stay below 0x8000, so a handle is never negative.
audio_cue_id cue_id(int index) { return (static_cast<int32_t>(g_audio.cues[index].generation) << 16) | index; }

// The cue of a live handle, or null with a reason.
audio_cue* cue_at(audio_cue_id id) {
  const int index = id & 0xffff;
  // The generation tells a reused slot from the cue that held it before, so an old handle is
  // refused and does not reach the new cue.
  if (id < 0 || index >= AUDIO_CUE_CAPACITY || g_audio.cues[index].use != AUDIO_SLOT_USED ||
      g_audio.cues[index].generation != static_cast<uint16_t>(id >> 16)) {
    audio_fail("audio: cue handle 0x%x is not a live cue", static_cast<unsigned>(id));
    return nullptr;
  }
  return &g_audio.cues[index];
}

// The state advances by one multiply and add modulo 2^32. The top 24 bits are returned, which a
// float holds exactly.
uint32_t next_random() {
  g_audio.random = g_audio.random * 1664525u + 1013904223u;
  return g_audio.random >> 8;
}

// A variation by the weights (the same sequence of picks after every create).
int pick_variation(const audio_sound_bank& bank, const audio_cue_record& cue) {
  float total = 0.0f;
  for (uint32_t i = 0; i < cue.variation_count; ++i) total += bank.image.variations[cue.first_variation + i].weight;
  // 16777216 is 2^24, so the draw lies from 0 up to, but not including, 1 before it is scaled.
  // With weights 1 and 3 a draw of 0.5 gives 2; taking off 1 leaves 1, taking off 3 leaves -2, so
  // variation 1 is picked.
  float at = static_cast<float>(next_random()) / 16777216.0f * total;
  for (uint32_t i = 0; i < cue.variation_count; ++i) {
    at -= bank.image.variations[cue.first_variation + i].weight;
    if (at < 0.0f) return static_cast<int>(i);
  }
  // Reached when rounding leaves a remainder of 0 or more, or when all weights are 0: the last
  // variation is taken.
  return static_cast<int>(cue.variation_count) - 1;
}

// One past the last frame of the loop; a loop length of 0 means up to the end of the wave.
uint32_t loop_end(const audio_wave_record& w) { return w.loop_length ? w.loop_start + w.loop_length : w.length; }

// --- streams ---

int stream_buffer_count() {
  // The look-ahead in frames is rounded up to whole buffers, and at least three are used however
  // short it is.
  const int frames = g_audio.look_ahead_ms * AUDIO_MIX_RATE / 1000;
  return std::clamp((frames + AUDIO_STREAM_BUFFER_FRAMES - 1) / AUDIO_STREAM_BUFFER_FRAMES, 3,
                    AUDIO_STREAM_BUFFERS_MAX);
}

// Up to `frames` frames of the stream's wave from its position; the frames read, -1 on an error.
int stream_read(audio_stream* s, int16_t* out, int frames) {
  const audio_wave_record& w = *s->wave;
  // The Vorbis reader keeps its own place; s->position follows it only because stream_seek and
  // stream_fill move both together.
  if (w.encoding == AUDIO_WAVE_VORBIS) return audio_vorbis_read(s->vorbis, out, frames);
  const size_t frame_bytes = static_cast<size_t>(w.channels) * 2;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  // Position counts frames and the file counts bytes: in stereo, frame 100 starts at byte 400 of
  // the wave's data.
  const int64_t got =
      audio_stream_file_read(&s->region, bytes, static_cast<size_t>(frames) * frame_bytes, s->position * frame_bytes);
  if (got < 0) return -1;
  // Little-endian in the file; each sample is rewritten over its own two bytes.
  for (size_t i = 0; i < static_cast<size_t>(got) / 2; ++i)
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  return static_cast<int>(static_cast<size_t>(got) / frame_bytes);
}

bool stream_seek(audio_stream* s, uint64_t frame) {
  s->position = frame;
  return s->wave->encoding != AUDIO_WAVE_VORBIS || audio_vorbis_seek(s->vorbis, static_cast<int64_t>(frame));
}

// Fills one buffer from the stream (going back to the loop start when the cue loops); the frames
// put in it, 0 at the end. A stream that gives out before its table's length ends (or loops) there.
uint32_t stream_fill(audio_stream* s, ALuint buffer, bool looping) {
  const audio_wave_record& w = *s->wave;
  // A looping cue turns back at the loop's end, so the frames after it are not played.
  const uint64_t end = looping ? loop_end(w) : w.length;
  uint32_t filled = 0;
  int empty_reads = 0;
  while (filled < AUDIO_STREAM_BUFFER_FRAMES && !s->ended) {
    if (s->position >= end) {
      // Two reads in a row without a frame end the stream. Without this limit, a wave that gives
      // nothing from its loop start would keep this loop running for ever.
      if (looping && empty_reads < 2 && stream_seek(s, w.loop_start)) continue;
      s->ended = true;
      break;
    }
    const int want = static_cast<int>(std::min<uint64_t>(AUDIO_STREAM_BUFFER_FRAMES - filled, end - s->position));
    const int got = stream_read(s, s->scratch.data() + static_cast<size_t>(filled) * w.channels, want);
    if (got < 0) {
      s->ended = true;
      break;
    }
    if (got == 0) {
      ++empty_reads;
      // Going to the end makes the next pass treat an early end of data like the table's end: loop
      // back or finish.
      s->position = end;
      continue;
    }
    empty_reads = 0;
    s->position += static_cast<uint64_t>(got);
    filled += static_cast<uint32_t>(got);
  }
  // One buffer may hold the tail of a loop and its start again, so the turn is heard without a
  // gap.
  if (filled > 0)
    alBufferData(buffer, w.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s->scratch.data(),
                 static_cast<ALsizei>(filled * w.channels * sizeof(int16_t)), static_cast<ALsizei>(w.rate));
  return filled;
}

void stream_queue(audio_cue& c, ALuint buffer) {
  audio_stream* s = c.stream;
  const uint32_t frames = stream_fill(s, buffer, c.flags & AUDIO_CUE_LOOPING);
  // At the end of the stream the buffer is left out of the queue; it stays in s->buffers and is
  // deleted with the stream.
  if (frames == 0) return;
  alSourceQueueBuffers(c.sources[0], 1, &buffer);
  // buffer_frames lists the frame counts of the queued buffers in queue order, which stream_refill
  // relies on to move queued_start.
  s->buffer_frames[s->queued++] = frames;
}

// Fills every buffer of the ring from the stream's position (the source holds none).
void stream_prime(audio_cue& c) {
  audio_stream* s = c.stream;
  s->queued = 0;
  // queued_start is the frame at the head of the queue, so it must be taken before filling moves
  // the position.
  s->queued_start = s->position;
  for (int i = 0; i < s->buffer_count; ++i) stream_queue(c, s->buffers[i]);
}

void stream_close(audio_stream* s) {
  if (!s) return;
  // The source must have let go of these buffers first, or OpenAL will not delete them.
  if (s->buffer_count) alDeleteBuffers(s->buffer_count, s->buffers);
  audio_vorbis_close(s->vorbis);
  delete s;
}

bool stream_open(audio_cue& c, const audio_wave_bank& bank) {
  audio_stream* s = new audio_stream;
  s->wave = c.wave;
  // The region lives in the stream because the Vorbis reader is given its address and reads
  // through it as long as the stream plays.
  s->region = {bank.fd, c.wave->data_offset};
  s->scratch.resize(static_cast<size_t>(AUDIO_STREAM_BUFFER_FRAMES) * c.wave->channels);
  if (c.wave->encoding == AUDIO_WAVE_VORBIS) {
    s->vorbis = audio_vorbis_open(bank.name, audio_stream_file_read, &s->region, c.wave->data_size);
    if (!s->vorbis) {
      // The cue has no stream yet at this point, so only the local one is freed; the source is
      // left for release_sources.
      delete s;
      return false;
    }
  }
  s->buffer_count = stream_buffer_count();
  alGenBuffers(s->buffer_count, s->buffers);
  // stream_prime works through c.stream and sources[0], so both must be set before it is called.
  c.stream = s;
  stream_prime(c);
  return true;
}

// The played buffers go back to the stream and come again with the next frames.
void stream_refill(audio_cue& c) {
  audio_stream* s = c.stream;
  ALint processed = 0;
  alGetSourcei(c.sources[0], AL_BUFFERS_PROCESSED, &processed);
  for (ALint i = 0; i < processed; ++i) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(c.sources[0], 1, &buffer);
    // The oldest buffer leaves the queue and the start moves on by its frames: with counts 100,
    // 80, 80 it moves by 100, and 80 becomes the first. The count is taken off before stream_queue
    // appends the new one.
    s->queued_start += s->buffer_frames[0];
    std::memmove(s->buffer_frames, s->buffer_frames + 1, sizeof(uint32_t) * (AUDIO_STREAM_BUFFERS_MAX - 1));
    --s->queued;
    stream_queue(c, buffer);
  }
}

// --- sources ---

void apply_filter(audio_cue& c) {
  // Without EFX the flag stays set and the stored values have no effect on the sound.
  if (!g_audio.efx || !c.filter_dirty) return;
  c.filter_dirty = false;
  // The filter object is made the first time a cue needs one, then kept and reused until its
  // sources are released.
  const bool wanted = c.filter_amount > 0.0f || c.filter_volume < 1.0f;
  if (wanted && !c.filter) {
    g_efx.gen_filters(1, &c.filter);
    g_efx.filteri(c.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
  }
  if (wanted) {
    g_efx.filterf(c.filter, AL_LOWPASS_GAIN, c.filter_volume);
    // The amount in decibels of the highs: 0 keeps them, 1 takes them 40 dB down (OpenAL Soft's
    // shelf at its lowest would cut into the lows as well).
    g_efx.filterf(c.filter, AL_LOWPASS_GAINHF, std::pow(10.0f, -2.0f * c.filter_amount));
  }
  // OpenAL copies a filter's values when it is attached, so a changed filter has to be attached
  // again to every source.
  for (int i = 0; i < c.source_count; ++i)
    alSourcei(c.sources[i], AL_DIRECT_FILTER, wanted ? static_cast<ALint>(c.filter) : AL_FILTER_NULL);
}

bool same(const audio_vec3& a, const audio_vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void set_vector(ALuint src, ALenum param, const audio_vec3& v) {
  float al[3];
  audio_al_vector(v, al);
  alSourcefv(src, param, al);
}

void set_float(ALuint src, ALenum param, float* applied, float value, bool all) {
  // The last value sent is remembered, so an unchanged parameter costs no OpenAL call. `all` is
  // for a source whose state is not known yet.
  if (!all && *applied == value) return;
  alSourcef(src, param, value);
  *applied = value;
}

// A 2D source: at the listener, relative to it, without roll-off, cone or reverb.
void place_flat(ALuint src) {
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  // All of these are set because the same source may have been placed at an emitter before.
  alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcefv(src, AL_POSITION, zero);
  alSourcefv(src, AL_VELOCITY, zero);
  alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcef(src, AL_CONE_INNER_ANGLE, 360.0f);
  alSourcef(src, AL_CONE_OUTER_ANGLE, 360.0f);
}

// A 3D source at its emitter; `all` sends every value, else only those that changed.
void place_emitter(ALuint src, const audio_emitter& e, audio_emitter* applied, bool all) {
  if (all) {
    alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
  }
  if (all || !same(e.position, applied->position)) set_vector(src, AL_POSITION, e.position);
  if (all || !same(e.velocity, applied->velocity)) set_vector(src, AL_VELOCITY, e.velocity);
  // A source without a cone has no direction (OpenAL then skips the cone's angle).
  const bool cone = e.cone_inner_degrees < 360.0f || e.cone_outer_degrees < 360.0f;
  const audio_vec3 front = cone ? e.front : audio_vec3{};
  // The old direction has to be worked out before the set_float calls below overwrite the applied
  // cone angles. Turning a cone on or off thus sends the direction even when the front has not
  // changed.
  const audio_vec3 was =
      applied->cone_inner_degrees < 360.0f || applied->cone_outer_degrees < 360.0f ? applied->front : audio_vec3{};
  if (all || !same(front, was)) set_vector(src, AL_DIRECTION, front);
  set_float(src, AL_REFERENCE_DISTANCE, &applied->min_distance, e.min_distance, all);
  set_float(src, AL_MAX_DISTANCE, &applied->max_distance, e.max_distance, all);
  set_float(src, AL_CONE_INNER_ANGLE, &applied->cone_inner_degrees, e.cone_inner_degrees, all);
  set_float(src, AL_CONE_OUTER_ANGLE, &applied->cone_outer_degrees, e.cone_outer_degrees, all);
  set_float(src, AL_CONE_OUTER_GAIN, &applied->cone_outer_gain, e.cone_outer_gain, all);
  *applied = e;
}

void apply_source(audio_cue& c, int i) {
  const ALuint src = c.sources[i];
  audio_source_applied& a = c.applied[i];
  const bool placed = c.emitter_count > 0;
  // `all` holds for a source that has received nothing yet. `replace` also covers a change between
  // 2D and 3D, where the placement must be sent in full but gain and pitch need not be.
  const bool all = !a.valid;
  const bool replace = all || a.placed != placed;
  // A bank's volume and a cue's gain may lift a source above 1, OpenAL's default ceiling.
  if (all) alSourcef(src, AL_MAX_GAIN, AUDIO_CUE_VOLUME_MAX * CUE_GAIN_MAX);
  set_float(src, AL_GAIN, &a.gain, c.volume * c.gain, all);
  set_float(src, AL_PITCH, &a.pitch, c.pitch, all);
  // A stream loops by refilling its ring in stream_fill; with AL_LOOPING set the source would
  // repeat the queued buffers instead.
  const bool looping = (c.flags & AUDIO_CUE_LOOPING) && !c.stream;
  if (all || a.looping != looping) alSourcei(src, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  a.looping = looping;
  if (placed) {
    place_emitter(src, c.emitters[i], &a.emitter, replace);
  } else if (replace) {
    place_flat(src);
  }
  // The send to the reverb is made only while the environment is heard: OpenAL Soft mixes every
  // send and runs the reverb even at a slot gain of 0.
  const bool send = placed && g_audio.efx && g_audio.environment > 0.0f;
  if (g_audio.efx && (all || a.send != send))
    alSource3i(src, AL_AUXILIARY_SEND_FILTER, send ? static_cast<ALint>(g_audio.reverb_slot) : AL_EFFECTSLOT_NULL, 0,
               AL_FILTER_NULL);
  a.send = send;
  a.placed = placed;
  a.valid = true;
}

ALuint wave_buffer(const audio_cue& c) {
  // The wave's distance from the start of the table is its index, and the buffer has the same one.
  // The bank must be prepared and not streaming, since only then are its buffers filled.
  return g_audio.wave_banks[c.wave_bank]
      .buffers[static_cast<size_t>(c.wave - g_audio.wave_banks[c.wave_bank].image.waves.data())];
}

// Sources for every emitter (one for a 2D cue); a source added while the cue plays starts where the
// first one is.
bool match_sources(audio_cue& c) {
  const int wanted = std::max(1, c.emitter_count);
  // Sources are taken off the end, so sources[0] survives; collect and the sources added later
  // read their position from it.
  while (c.source_count > wanted) {
    const ALuint src = c.sources[--c.source_count];
    alSourceStop(src);
    alDeleteSources(1, &src);
  }
  while (c.source_count < wanted) {
    ALuint src = 0;
    // Clears an older error, so that the test below sees only what alGenSources did.
    alGetError();
    alGenSources(1, &src);
    if (alGetError() != AL_NO_ERROR) return audio_fail("audio: no OpenAL source left for a cue");
    c.applied[c.source_count] = audio_source_applied();
    // The new source has no filter attached yet; the flag makes apply_filter attach it.
    c.filter_dirty = true;
    c.sources[c.source_count++] = src;
    if (c.stream) continue;  // a streaming cue has one source, made with its stream
    alSourcei(src, AL_BUFFER, static_cast<ALint>(wave_buffer(c)));
    // In a prepared cue nothing plays yet, and start gives every source its offset.
    if (c.source_count > 1 && (c.state == AUDIO_CUE_PLAYING || c.state == AUDIO_CUE_PAUSED)) {
      ALint offset = 0;
      alGetSourcei(c.sources[0], AL_SAMPLE_OFFSET, &offset);
      alSourcei(src, AL_SAMPLE_OFFSET, offset);
      // Gain and place are set before playing, so the source is not heard at OpenAL's defaults. In
      // a paused cue it waits with its offset for the resume.
      apply_source(c, c.source_count - 1);
      if (c.state == AUDIO_CUE_PLAYING) alSourcePlay(src);
    }
  }
  return true;
}

void release_sources(audio_cue& c) {
  if (c.source_count) {
    alSourceStopv(c.source_count, c.sources);
    // Sources give up their buffers before stream_close deletes the ring and before the wave bank
    // can be released.
    for (int i = 0; i < c.source_count; ++i) alSourcei(c.sources[i], AL_BUFFER, 0);
    alDeleteSources(c.source_count, c.sources);
  }
  c.source_count = 0;
  stream_close(c.stream);
  c.stream = nullptr;
  if (c.filter) g_efx.delete_filters(1, &c.filter);
  c.filter = 0;
}

// The sources are matched to the emitters first, since apply_source reads one emitter for each
// source; the filter comes last to reach the new ones.
void apply_parameters(audio_cue& c) {
  if (!match_sources(c)) return;
  for (int i = 0; i < c.source_count; ++i) apply_source(c, i);
  apply_filter(c);
}

// The cue's sources and (for a streaming wave) its stream, once its wave bank is prepared.
void try_prepare(int index, audio_cue& c) {
  const audio_wave_bank& bank = g_audio.wave_banks[c.wave_bank];
  // The cue stays in the preparing state and is tried again at the next apply.
  if (!bank.prepared) return;
  ALuint src = 0;
  alGetError();
  alGenSources(1, &src);
  if (alGetError() != AL_NO_ERROR) {
    audio_fail("audio: no OpenAL source left for a cue");
    // A cue that cannot be prepared goes straight to stopped, so it is not tried again.
    c.state = AUDIO_CUE_STOPPED;
    return;
  }
  c.sources[0] = src;
  c.source_count = 1;
  if (bank.streaming) {
    if (!stream_open(c, bank)) {
      c.state = AUDIO_CUE_STOPPED;
      return;
    }
  } else {
    alSourcei(src, AL_BUFFER, static_cast<ALint>(wave_buffer(c)));
  }
  c.state = AUDIO_CUE_PREPARED;
  // The new source has only OpenAL's defaults. This request sends it the cue's values in the same
  // pass, before any play.
  c.requests |= AUDIO_REQUEST_PARAMETERS;
  audio_engine_notify(AUDIO_NOTIFY_CUE_PREPARED, cue_id(index));
}

void start(audio_cue& c) {
  const audio_wave_record& w = *c.wave;
  // Computed in 64 bits, as milliseconds times rate would pass 32 bits after about 97 s at 44100
  // Hz. The offset wraps at the wave's length: 1500 ms at 44100 Hz is frame 66150, which in a wave
  // of 44100 frames becomes 22050.
  const uint64_t offset = static_cast<uint64_t>(c.start_offset_ms) * w.rate / 1000 % w.length;
  if (c.stream) {
    // With no offset, the ring filled by stream_open already starts at the right frame.
    if (offset != 0) {
      alSourcei(c.sources[0], AL_BUFFER, 0);
      // A short wave may have been read to its end when the ring was first filled, so the mark is
      // taken back before filling again.
      c.stream->ended = false;
      if (stream_seek(c.stream, offset)) stream_prime(c);
    }
  } else {
    for (int i = 0; i < c.source_count; ++i) alSourcei(c.sources[i], AL_SAMPLE_OFFSET, static_cast<ALint>(offset));
  }
  // One call starts all sources together, which keeps a cue's emitters in step.
  alSourcePlayv(c.source_count, c.sources);
  c.state = AUDIO_CUE_PLAYING;
}

void apply_requests(audio_cue& c) {
  // The order below settles requests that arrive together. Parameters go before play so the first
  // sound has the right gain and place, play goes before pause so a cue can start paused, and stop
  // goes last and wins.
  const uint32_t r = c.requests;
  // Requests are used up even when the state does not suit them: a pause on a cue that is not
  // playing is forgotten.
  c.requests = 0;
  if (r & AUDIO_REQUEST_PARAMETERS) apply_parameters(c);
  if ((r & AUDIO_REQUEST_PLAY) && c.state == AUDIO_CUE_PREPARED) start(c);
  if ((r & AUDIO_REQUEST_PAUSE) && c.state == AUDIO_CUE_PLAYING) {
    alSourcePausev(c.source_count, c.sources);
    c.state = AUDIO_CUE_PAUSED;
  }
  if ((r & AUDIO_REQUEST_RESUME) && c.state == AUDIO_CUE_PAUSED) {
    alSourcePlayv(c.source_count, c.sources);
    c.state = AUDIO_CUE_PLAYING;
  }
  if ((r & AUDIO_REQUEST_STOP) && c.state != AUDIO_CUE_STOPPED) {
    if (c.source_count) alSourceStopv(c.source_count, c.sources);
    c.state = AUDIO_CUE_STOPPED;
  }
}

void collect(audio_cue& c) {
  if (c.state != AUDIO_CUE_PLAYING && c.state != AUDIO_CUE_PAUSED) return;
  // The offset counts from the head of the queue: with queued_start 8192 and an offset of 100, the
  // cue is at frame 8292 before the wrap at the wave's length.
  ALint offset = 0, state = AL_PLAYING;
  alGetSourcei(c.sources[0], AL_SAMPLE_OFFSET, &offset);
  c.sample_position = static_cast<int64_t>(offset) + (c.stream ? static_cast<int64_t>(c.stream->queued_start) : 0);
  if (c.stream) c.sample_position %= c.wave->length;
  // A playing source that loops its buffer does not stop by itself: its state is not asked.
  if (c.state != AUDIO_CUE_PLAYING || ((c.flags & AUDIO_CUE_LOOPING) && !c.stream)) return;
  alGetSourcei(c.sources[0], AL_SOURCE_STATE, &state);
  if (state != AL_STOPPED) return;
  if (c.stream && !c.stream->ended) {
    // The ring ran dry before the stream ended: it starts again from what is left.
    alSourcei(c.sources[0], AL_BUFFER, 0);
    stream_prime(c);
    alSourcePlay(c.sources[0]);
    return;
  }
  c.state = AUDIO_CUE_STOPPED;
}

// A request on a live cue; false with a reason for a stale handle.
audio_cue* request(audio_cue_id id, uint32_t add, uint32_t clear) {
  audio_cue* c = cue_at(id);
  if (!c) return nullptr;
  // The opposite bit is cleared before the new one is set, so of a pause and a resume between two
  // passes only the later one remains.
  c->requests = (c->requests & ~clear) | add;
  return c;
}

}  // namespace

audio_cue_id audio_cue_prepare(int sound_bank, int cue_index, int variation) {
  // audio_fail's result is dropped by the comma, and -1 is returned as the handle.
  if (!g_audio.created) return audio_fail("audio: the engine is not started"), -1;
  const int count = audio_sound_bank_variation_count(sound_bank, cue_index);
  if (count < 0) return -1;
  audio_sound_bank& bank = g_audio.sound_banks[sound_bank];
  const audio_cue_record& record = bank.image.cues[cue_index];
  if (variation >= count) return audio_fail("%s: cue %d has no variation %d", bank.name, cue_index, variation), -1;
  // A negative variation asks for a weighted pick. An explicit one leaves the random sequence
  // untouched.
  if (variation < 0) variation = pick_variation(bank, record);
  const audio_variation_record& v = bank.image.variations[record.first_variation + variation];
  const int wave_bank = audio_wave_bank_find(v.wave_bank_crc);
  if (wave_bank < 0)
    return audio_fail("%s: cue %d: its wave bank (CRC 0x%08x) is not loaded", bank.name, cue_index, v.wave_bank_crc),
           -1;
  audio_wave_bank& waves = g_audio.wave_banks[wave_bank];
  if (v.wave_index >= waves.image.waves.size())
    return audio_fail("%s: cue %d: wave %u past the %zu of %s", bank.name, cue_index, v.wave_index,
                      waves.image.waves.size(), waves.name),
           -1;
  int index = -1;
  for (int i = 0; i < AUDIO_CUE_CAPACITY && index < 0; ++i)
    if (g_audio.cues[i].use == AUDIO_SLOT_FREE) index = i;
  if (index < 0) return audio_fail("audio: all %d cues are in use", AUDIO_CUE_CAPACITY), -1;
  audio_cue& c = g_audio.cues[index];
  // The generation is carried over the reset and raised by one, going from 0x7fff back to 1.
  const uint16_t generation = static_cast<uint16_t>(c.generation + 1 == 0x8000 ? 1 : c.generation + 1);
  c = audio_cue();
  c.generation = generation;
  c.use = AUDIO_SLOT_USED;
  c.sound_bank = sound_bank;
  c.cue_index = cue_index;
  c.variation = variation;
  c.wave_bank = wave_bank;
  // A pointer into the bank's own table, valid because the users count below stops the bank from
  // being destroyed while the cue lives.
  c.wave = &waves.image.waves[v.wave_index];
  c.flags = record.flags;
  c.volume = record.volume;
  // Nothing after this point can fail, so each raised count belongs to a live cue and
  // audio_cue_destroy takes it back.
  ++bank.users;
  ++waves.users;
  return cue_id(index);
}

bool audio_cue_play(audio_cue_id cue, uint32_t start_offset_ms) {
  audio_cue* c = cue_at(cue);
  if (!c) return false;
  // Play may come before the cue is prepared: the request waits in the slot. A second play before
  // the start only replaces the offset.
  if (c->state != AUDIO_CUE_PREPARING && c->state != AUDIO_CUE_PREPARED)
    return audio_fail("audio: cue 0x%x has played already", static_cast<unsigned>(cue));
  c->start_offset_ms = start_offset_ms;
  c->requests |= AUDIO_REQUEST_PLAY;
  return true;
}

bool audio_cue_pause(audio_cue_id cue, bool paused) {
  return paused ? request(cue, AUDIO_REQUEST_PAUSE, AUDIO_REQUEST_RESUME) != nullptr
                : request(cue, AUDIO_REQUEST_RESUME, AUDIO_REQUEST_PAUSE) != nullptr;
}

// A cue still preparing is stopped only once it is prepared, as its requests are not looked at
// before then.
bool audio_cue_stop(audio_cue_id cue) { return request(cue, AUDIO_REQUEST_STOP, 0) != nullptr; }

bool audio_cue_destroy(audio_cue_id cue) {
  audio_cue* c = cue_at(cue);
  if (!c) return false;
  // The handle is stale from here on, but the slot cannot be reused until its sources are
  // released. The counts drop now, so both banks may be destroyed right after this call.
  c->use = AUDIO_SLOT_DYING;  // its sources go in the next work
  --g_audio.sound_banks[c->sound_bank].users;
  --g_audio.wave_banks[c->wave_bank].users;
  return true;
}

audio_cue_state audio_cue_get_state(audio_cue_id cue) {
  const audio_cue* c = cue_at(cue);
  return c ? c->state : AUDIO_CUE_INVALID;
}

int64_t audio_cue_sample_position(audio_cue_id cue) {
  const audio_cue* c = cue_at(cue);
  // This is the position from the last collect, not one read from OpenAL now.
  return c ? c->sample_position : -1;
}

int audio_cue_variation(audio_cue_id cue) {
  const audio_cue* c = cue_at(cue);
  return c ? c->variation : -1;
}

int audio_cue_length_ms(audio_cue_id cue) {
  const audio_cue* c = cue_at(cue);
  return c ? static_cast<int>(audio_wave_length_ms(*c->wave)) : -1;
}

bool audio_cue_set_gain(audio_cue_id cue, float gain) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(gain >= 0.0f && gain <= CUE_GAIN_MAX))
    return audio_fail("audio: cue gain %g (0 to %g taken)", static_cast<double>(gain),
                      static_cast<double>(CUE_GAIN_MAX));
  audio_cue* c = request(cue, AUDIO_REQUEST_PARAMETERS, 0);
  if (c) c->gain = gain;
  return c != nullptr;
}

bool audio_cue_set_pitch(audio_cue_id cue, float pitch) {
  audio_cue* c = cue_at(cue);
  if (!c) return false;
  // Pitch is taken only by cues whose record carries the flag; the others keep their pitch.
  if (!(c->flags & AUDIO_CUE_PITCH_CONTROL))
    return audio_fail("audio: cue 0x%x has no pitch control", static_cast<unsigned>(cue));
  if (!(pitch >= PITCH_MIN && pitch <= PITCH_MAX))
    return audio_fail("audio: pitch %g (%g to %g taken)", static_cast<double>(pitch), static_cast<double>(PITCH_MIN),
                      static_cast<double>(PITCH_MAX));
  c->pitch = pitch;
  c->requests |= AUDIO_REQUEST_PARAMETERS;
  return true;
}

bool audio_cue_set_filter(audio_cue_id cue, float amount, float volume) {
  if (!(amount >= 0.0f && amount <= 1.0f) || !(volume >= 0.0f && volume <= 1.0f))
    return audio_fail("audio: filter amount %g and volume %g (0 to 1 taken)", static_cast<double>(amount),
                      static_cast<double>(volume));
  audio_cue* c = request(cue, AUDIO_REQUEST_PARAMETERS, 0);
  if (!c) return false;
  c->filter_amount = amount;
  c->filter_volume = volume;
  // Marks the filter for apply_filter, which otherwise leaves the attached one as it is.
  c->filter_dirty = true;
  return true;
}

bool audio_cue_set_emitters(audio_cue_id cue, const audio_emitter* emitters, int count) {
  audio_cue* c = cue_at(cue);
  if (!c) return false;
  if (count < 0 || count > AUDIO_CUE_EMITTER_MAX)
    return audio_fail("audio: %d emitters (0 to %d taken)", count, AUDIO_CUE_EMITTER_MAX);
  // The ring's buffers are queued on sources[0] alone, so a second emitter would have nothing to
  // play.
  if (count > 1 && g_audio.wave_banks[c->wave_bank].streaming)
    return audio_fail("audio: a streaming cue plays from one emitter, not %d", count);
  // All emitters are checked before any is copied, so a refused call leaves the old ones in place.
  // The negated tests also turn away NaN distances.
  for (int i = 0; i < count; ++i) {
    const audio_emitter& e = emitters[i];
    if (!(e.min_distance > 0.0f) || !(e.max_distance > e.min_distance) || !std::isfinite(e.max_distance))
      return audio_fail("audio: emitter %d: distances %g to %g (0 < minimum < maximum taken)", i,
                        static_cast<double>(e.min_distance), static_cast<double>(e.max_distance));
  }
  // A count of 0 copies nothing and makes the cue 2D again.
  std::copy(emitters, emitters + count, c->emitters);
  c->emitter_count = count;
  c->requests |= AUDIO_REQUEST_PARAMETERS;
  return true;
}

void audio_cues_release_destroyed() {
  for (audio_cue& c : g_audio.cues) {
    if (c.use != AUDIO_SLOT_DYING) continue;
    release_sources(c);
    // The generation outlives the reset, so handles of the destroyed cue do not match the slot's
    // next one.
    const uint16_t generation = c.generation;
    c = audio_cue();
    c.generation = generation;
  }
}

void audio_cues_apply() {
  for (int i = 0; i < AUDIO_CUE_CAPACITY; ++i) {
    audio_cue& c = g_audio.cues[i];
    if (c.use != AUDIO_SLOT_USED) continue;
    // The send to the reverb depends on the environment's level, so a change has to reach every
    // placed cue even if nobody touched the cue itself.
    if (g_audio.reverb_changed && c.emitter_count > 0) c.requests |= AUDIO_REQUEST_PARAMETERS;
    if (c.state == AUDIO_CUE_PREPARING) try_prepare(i, c);
    // Tested again after try_prepare, so a cue prepared in this pass also gets its parameters and
    // a waiting play in the same pass.
    if (c.state != AUDIO_CUE_PREPARING) apply_requests(c);
  }
}

void audio_cues_refill_streams() {
  // Prepared and paused streams are visited as well; they have no played buffers to give back, so
  // nothing changes for them.
  for (audio_cue& c : g_audio.cues)
    if (c.use == AUDIO_SLOT_USED && c.stream && c.state != AUDIO_CUE_STOPPED) stream_refill(c);
}

void audio_cues_collect(bool streams_only) {
  // With streams_only set, cues that play from whole buffers are passed over and keep their last
  // position and state.
  for (audio_cue& c : g_audio.cues)
    if (c.use == AUDIO_SLOT_USED && (c.stream || !streams_only)) collect(c);
}

void audio_cues_release_all() {
  for (audio_cue& c : g_audio.cues) {
    // Dying cues still own sources, so each slot that is not free is released before it is
    // cleared.
    if (c.use != AUDIO_SLOT_FREE) release_sources(c);
    c = audio_cue();
  }
}
