/*
 * Decodes Ogg Vorbis from a byte source supplied by the caller, and encodes 16-bit PCM into an Ogg
 * stream in memory. The reader keeps its own byte position; libvorbisfile moves through the source
 * by calling the static read, seek and tell functions, which turn that position into offset-based
 * calls to the caller's function. Whole-stream decoding is the same reader run over a memory
 * image. Encoding is separate and shares no state with reading: samples become blocks, blocks
 * become packets, and packets become pages appended to a byte vector.
 */
#include "platform/audio/audio_vorbis.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio/audio_errors.h"

// Passed to libvorbisfile as the data pointer of its callbacks, so its address must stay the same
// while the file is open; that is why it lives on the heap.
struct audio_vorbis_reader {
  OggVorbis_File file;
  audio_read_fn read = nullptr;
  void* context = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
  int channels = 0;
  int rate = 0;
  char name[128] = {};
};

namespace {

size_t source_read(void* buffer, size_t size, size_t count, void* data) {
  audio_vorbis_reader* r = static_cast<audio_vorbis_reader*>(data);
  uint64_t want = static_cast<uint64_t>(size) * count;
  if (r->position >= r->size || want == 0) return 0;
  // The request is cut to what is left: with size 100 and position 90, a request for 20 bytes
  // becomes 10. The test above has already ruled out a position at or past the end, so the
  // subtraction cannot wrap.
  if (want > r->size - r->position) want = r->size - r->position;
  const int64_t got = r->read(r->context, buffer, static_cast<size_t>(want), r->position);
  if (got <= 0) return 0;
  r->position += static_cast<uint64_t>(got);
  return static_cast<size_t>(got) / (size ? size : 1);
}

// SEEK_SET leaves the base at 0. With a size of 1000, SEEK_END and offset -100 give 900. Landing
// exactly on the size is allowed, since libvorbisfile seeks to the end to learn the length; a
// refused seek leaves the position as it was.
int source_seek(void* data, ogg_int64_t offset, int whence) {
  audio_vorbis_reader* r = static_cast<audio_vorbis_reader*>(data);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(r->position);
  if (whence == SEEK_END) base = static_cast<int64_t>(r->size);
  const int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(r->size)) return -1;
  r->position = static_cast<uint64_t>(to);
  return 0;
}

long source_tell(void* data) { return static_cast<long>(static_cast<audio_vorbis_reader*>(data)->position); }

struct memory_source {
  const uint8_t* data;
  size_t size;
};

int64_t memory_read(void* context, void* buffer, size_t count, uint64_t offset) {
  const memory_source* m = static_cast<const memory_source*>(context);
  // Must come before the subtraction below, which would wrap for an offset beyond the end.
  if (offset >= m->size) return 0;
  if (count > m->size - offset) count = m->size - static_cast<size_t>(offset);
  std::memcpy(buffer, m->data + offset, count);
  return static_cast<int64_t>(count);
}

const char* vorbis_reason(long code) {
  switch (code) {
    case OV_EREAD: return "a read failed";
    case OV_ENOTVORBIS: return "not a Vorbis stream";
    case OV_EVERSION: return "unknown Vorbis version";
    case OV_EBADHEADER: return "damaged Vorbis header";
    case OV_EFAULT: return "decoder fault";
    case OV_HOLE: return "damaged or missing data";
    case OV_EBADLINK: return "damaged link";
    case OV_EINVAL: return "invalid stream";
    default: return "does not decode";
  }
}

}  // namespace

audio_vorbis_reader* audio_vorbis_open(const char* name, audio_read_fn read, void* context, uint64_t size) {
  audio_vorbis_reader* r = new (std::nothrow) audio_vorbis_reader;
  if (!r) return audio_fail("%s: out of memory", name), nullptr;
  r->read = read;
  r->context = context;
  r->size = size;
  snprintf(r->name, sizeof r->name, "%s", name);
  // The close callback is null, so ov_clear leaves the source alone and it stays the caller's to
  // close.
  const ov_callbacks callbacks = {source_read, source_seek, nullptr, source_tell};
  const int opened = ov_open_callbacks(r, &r->file, nullptr, 0, callbacks);
  if (opened != 0) {
    audio_fail("%s: Vorbis stream does not decode (%s)", name, vorbis_reason(opened));
    // A failed ov_open_callbacks has already released its own state, so only the reader is
    // deleted, without ov_clear.
    delete r;
    return nullptr;
  }
  const vorbis_info* info = ov_info(&r->file, -1);
  if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
    // The message reads from `info`, which belongs to the open file, so it has to be made before
    // the close.
    audio_fail("%s: Vorbis stream of %d channels at %ld Hz (1 or 2 channels taken)", name, info ? info->channels : 0,
               info ? info->rate : 0);
    audio_vorbis_close(r);
    return nullptr;
  }
  r->channels = info->channels;
  r->rate = static_cast<int>(info->rate);
  return r;
}

void audio_vorbis_close(audio_vorbis_reader* reader) {
  if (!reader) return;
  ov_clear(&reader->file);
  delete reader;
}

int audio_vorbis_channels(const audio_vorbis_reader* reader) { return reader->channels; }
int audio_vorbis_rate(const audio_vorbis_reader* reader) { return reader->rate; }

int64_t audio_vorbis_length(audio_vorbis_reader* reader) {
  // Link -1 asks for the sum over all links of a chained stream; libvorbisfile's negative error
  // codes are folded into -1.
  const ogg_int64_t total = ov_pcm_total(&reader->file, -1);
  return total < 0 ? -1 : static_cast<int64_t>(total);
}

int audio_vorbis_read(audio_vorbis_reader* reader, int16_t* out, int max_frames) {
  const int frame_bytes = 2 * reader->channels;
  int done = 0;
  // One ov_read returns at most about a packet's worth of samples, however much room is given, so
  // the loop goes on until the request is filled or the stream ends.
  while (done < max_frames) {
    int section = 0;
    // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. The result is in bytes:
    // 4096 bytes of stereo are 1024 frames.
    const long got = ov_read(&reader->file, reinterpret_cast<char*>(out + done * reader->channels),
                             (max_frames - done) * frame_bytes, 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) return audio_fail("%s: Vorbis stream does not decode (%s)", reader->name, vorbis_reason(got)), -1;
    // A chained stream may start a link with another format. The caller was told one channel count
    // and rate at opening, so a differing link ends the read with an error.
    const vorbis_info* info = ov_info(&reader->file, section);
    if (!info || info->channels != reader->channels || info->rate != reader->rate)
      return audio_fail("%s: Vorbis stream changes its channels or rate midway", reader->name), -1;
    done += static_cast<int>(got / frame_bytes);
  }
  return done;
}

bool audio_vorbis_seek(audio_vorbis_reader* reader, int64_t frame) {
  const int result = ov_pcm_seek(&reader->file, frame);
  if (result != 0)
    return audio_fail("%s: cannot seek to frame %lld (%s)", reader->name, static_cast<long long>(frame),
                      vorbis_reason(result));
  return true;
}

bool audio_vorbis_decode(const char* name, const uint8_t* data, size_t size, audio_pcm* out) {
  // Lives on the stack, which is enough because the reader using it is closed before every return
  // that follows its opening.
  memory_source source = {data, size};
  audio_vorbis_reader* r = audio_vorbis_open(name, memory_read, &source, size);
  if (!r) return false;
  audio_pcm pcm;
  pcm.channels = r->channels;
  pcm.rate = r->rate;
  const int64_t length = audio_vorbis_length(r);
  // The reported length only saves reallocations; an unknown, zero or very large one skips the
  // reserve, and the loop below still takes whatever really decodes.
  if (length > 0 && length < (int64_t(1) << 31)) pcm.samples.reserve(static_cast<size_t>(length) * pcm.channels);
  // Room for 4096 frames of two channels, the most that audio_vorbis_open accepts.
  int16_t block[4096 * 2];
  for (;;) {
    const int got = audio_vorbis_read(r, block, 4096);
    if (got < 0) {
      audio_vorbis_close(r);
      return false;
    }
    if (got == 0) break;
    pcm.samples.insert(pcm.samples.end(), block, block + got * pcm.channels);
  }
  audio_vorbis_close(r);
  // A stream with valid headers but no audio counts as a failure. `out` is written only after this
  // test, so it keeps its old contents on every failure.
  if (pcm.samples.empty()) return audio_fail("%s: Vorbis stream does not decode (no samples)", name);
  *out = std::move(pcm);
  return true;
}

namespace {

void append_page(const ogg_page& page, std::vector<uint8_t>* out) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

// Hands the analysed blocks to the stream and appends the finished pages.
void flush_blocks(vorbis_dsp_state* dsp, vorbis_block* block, ogg_stream_state* stream, std::vector<uint8_t>* out) {
  while (vorbis_analysis_blockout(dsp, block) == 1) {
    // With a null packet the analysed block goes through the bitrate management calls below, which
    // then give out the packets.
    vorbis_analysis(block, nullptr);
    vorbis_bitrate_addblock(block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(dsp, &packet)) {
      // Packets gather in the stream until a page is full, so a call may append nothing; what
      // remains waits for later packets or the final flush.
      ogg_stream_packetin(stream, &packet);
      ogg_page page;
      while (ogg_stream_pageout(stream, &page)) append_page(page, out);
    }
  }
}

}  // namespace

bool audio_vorbis_encode(const audio_pcm& pcm, float quality, std::vector<uint8_t>* out) {
  if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate <= 0 || pcm.samples.empty())
    return audio_fail("Vorbis encoder: %d channels at %d Hz, %zu samples (1 or 2 channels and samples taken)",
                      pcm.channels, pcm.rate, pcm.samples.size());
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) {
    // Nothing but the info has been set up at this point, so it is all there is to clear.
    vorbis_info_clear(&info);
    return audio_fail("Vorbis encoder: %d channels at %d Hz, quality %g not taken", pcm.channels, pcm.rate,
                      static_cast<double>(quality));
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);  // a fixed serial number: the same samples give the same bytes
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  // Vorbis requires these three headers first and in this order: identification, comment,
  // codebooks.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  std::vector<uint8_t> bytes;
  // Flushing here, rather than waiting for full pages, closes the header pages so that audio data
  // starts on a fresh page, as the Vorbis mapping demands.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) append_page(page, &bytes);
  const size_t frames = pcm.frames();
  constexpr size_t CHUNK = 1024;
  for (size_t at = 0; at < frames; at += CHUNK) {
    // The last chunk takes the remainder: 2500 frames go in as 1024, 1024 and 452.
    const size_t n = frames - at < CHUNK ? frames - at : CHUNK;
    // The encoder wants one float array per channel, so the loop below separates the interleaved
    // samples and scales them: -32768 becomes -1.0 and 16384 becomes 0.5.
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < pcm.channels; ++c)
        buffer[c][i] = static_cast<float>(pcm.samples[(at + i) * pcm.channels + c]) / 32768.0f;
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    flush_blocks(&dsp, &block, &stream, &bytes);
  }
  // Writing zero frames marks the end of the input. The encoder then releases the blocks it was
  // holding back and flags the last packet as the end of the stream, so the flushes must follow
  // it.
  vorbis_analysis_wrote(&dsp, 0);
  flush_blocks(&dsp, &block, &stream, &bytes);
  while (ogg_stream_flush(&stream, &page)) append_page(page, &bytes);
  ogg_stream_clear(&stream);
  // Cleared in reverse order of setup, because the block refers to the dsp state and the dsp state
  // to the info.
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  *out = std::move(bytes);
  return true;
}
