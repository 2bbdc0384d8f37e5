#pragma once
// Ogg Vorbis through libvorbisfile (reading, over any byte source: a memory image or a region of an
// open file) and libvorbisenc (the data tool's encoder). Decoded samples are 16-bit, interleaved.

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads up to `count` bytes at `offset` of the stream; the bytes read, fewer only at its end, -1 on
// an error.
using audio_read_fn = int64_t (*)(void* context, void* buffer, size_t count, uint64_t offset);

struct audio_vorbis_reader;

// Opens a stream of `size` bytes read through `read`; null with a reason naming `name` when the
// headers do not read. The source must outlive the reader.
audio_vorbis_reader* audio_vorbis_open(const char* name, audio_read_fn read, void* context, uint64_t size);
void audio_vorbis_close(audio_vorbis_reader* reader);
int audio_vorbis_channels(const audio_vorbis_reader* reader);
int audio_vorbis_rate(const audio_vorbis_reader* reader);
// Sample frames in the whole stream; -1 when the stream does not say.
int64_t audio_vorbis_length(audio_vorbis_reader* reader);
// Decodes up to `max_frames` frames into `out` (room for max_frames * channels samples): the frames
// decoded, 0 at the end, -1 with a reason when the stream is damaged.
int audio_vorbis_read(audio_vorbis_reader* reader, int16_t* out, int max_frames);
// Moves to sample frame `frame`; false with a reason.
bool audio_vorbis_seek(audio_vorbis_reader* reader, int64_t frame);

struct audio_pcm {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// A whole stream held in memory, decoded; false with a reason naming `name`.
bool audio_vorbis_decode(const char* name, const uint8_t* data, size_t size, audio_pcm* out);

// Encodes 16-bit PCM (1 or 2 channels) at `quality` (-0.1 to 1, libvorbisenc's variable bit rate)
// into one Ogg stream. The same samples give the same bytes.
bool audio_vorbis_encode(const audio_pcm& pcm, float quality, std::vector<uint8_t>* out);
