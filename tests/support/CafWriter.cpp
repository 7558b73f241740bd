/*
 * Writes audio clips for tests as CAF files using FFmpeg. WriteCafClip lets FFmpeg's CAF muxer
 * build the file, while WriteAacCafClip encodes AAC and assembles the desc, kuki, pakt and data
 * chunks itself. Both fill an EncodeSession, which owns every FFmpeg object until it goes out of
 * scope, and both pass their samples through EncodeAll. EncodeAll differs only in its drain
 * callback: WritePackets hands packets to the muxer, and the AAC writer copies them into memory.
 * SetCafPacketTableFrames patches the frame counts of a file already written. MakeTone builds the
 * interleaved sine samples the writers take.
 */
#include "support/CafWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace Mox {

namespace {

// Every FFmpeg object of one written clip, freed on any path out.
struct EncodeSession
{
    // Members left null by an early failure are passed to the free calls as they are. The file
    // handle is closed while the muxer context that holds it still exists, and only then is the
    // context freed.
    ~EncodeSession()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (muxer)
            avio_closep(&muxer->pb);
        avformat_free_context(muxer);
    }

    AVFormatContext* muxer = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
};

// Reports the step and FFmpeg status on stderr and returns false, so a caller can write `return
// Failed(...)`.
bool Failed(const char* step, int status)
{
    std::fprintf(stderr, "WriteCafClip: %s failed (%d)\n", step, status);
    return false;
}

// Writes every packet the encoder has ready.
int WritePackets(EncodeSession& session)
{
    for (;;)
    {
        // EAGAIN means the encoder wants more input and EOF means it has been flushed; both end
        // the batch normally, and any other negative status is passed up.
        int status = avcodec_receive_packet(session.encoder, session.packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return 0;
        if (status < 0)
            return status;
        // Timestamps are counted in the encoder's time base of one tick per sample. They are
        // converted to the stream's time base as it stands after the header was written.
        av_packet_rescale_ts(session.packet, session.encoder->time_base, session.stream->time_base);
        session.packet->stream_index = session.stream->index;
        status = av_interleaved_write_frame(session.muxer, session.packet);
        if (status < 0)
            return status;
    }
}

// Sends `samples` to the encoder in frames of its size (any count when it has none; the last
// one short) and hands each batch of ready packets to `drain`, then flushes the encoder. The
// samples are converted to the encoder's format: 16-bit packed or planar, or planar floats.
const char* EncodeAll(EncodeSession& session, const std::vector<int16_t>& samples, int channels,
                      const std::function<int()>& drain, int& status)
{
    AVCodecContext& encoder = *session.encoder;
    // A frame_size of 0 means the encoder takes any count, so 1024 is used. For example, 4800
    // frames at 1024 give four full frames and a last one of 704.
    const int frameSize = encoder.frame_size > 0 ? encoder.frame_size : 1024;
    const bool planar = av_sample_fmt_is_planar(encoder.sample_fmt);
    const bool floats = av_get_packed_sample_fmt(encoder.sample_fmt) == AV_SAMPLE_FMT_FLT;
    // Samples are interleaved, so integer division drops a trailing partial frame.
    const int frames = int(samples.size()) / channels;
    for (int start = 0; start < frames; start += frameSize)
    {
        const int count = std::min(frameSize, frames - start);
        // A fresh frame is allocated for each chunk, and the previous one is freed first. The last
        // frame is freed by the session. Status is reset so that an allocation failure reports 0.
        av_frame_free(&session.frame);
        session.frame = av_frame_alloc();
        status = 0;
        if (!session.frame)
            return "allocation";
        session.frame->nb_samples = count;
        session.frame->format = encoder.sample_fmt;
        session.frame->sample_rate = encoder.sample_rate;
        // The pts is counted in samples, matching the 1/sampleRate time base.
        session.frame->pts = start;
        av_channel_layout_copy(&session.frame->ch_layout, &encoder.ch_layout);
        if ((status = av_frame_get_buffer(session.frame, 0)) < 0)
            return "frame buffer";
        for (int index = 0; index < count; ++index)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                const int16_t value = samples[size_t(start + index) * channels + channel];
                // Planar formats put channel c at data[c][index]; packed ones interleave in
                // data[0]. For example, in packed stereo, index 3 of channel 1 lands at 7.
                const int plane = planar ? channel : 0;
                const int at = planar ? index : index * channels + channel;
                // Floats are scaled so that -32768 becomes exactly -1.0.
                if (floats)
                    reinterpret_cast<float*>(session.frame->data[plane])[at] = value / 32768.0f;
                else
                    reinterpret_cast<int16_t*>(session.frame->data[plane])[at] = value;
            }
        }
        if ((status = avcodec_send_frame(session.encoder, session.frame)) < 0)
            return "encode";
        if ((status = drain()) < 0)
            return "write packet";
    }
    // A null frame puts the encoder into draining mode, and the drain that follows collects its
    // buffered packets.
    if ((status = avcodec_send_frame(session.encoder, nullptr)) < 0)
        return "flush encoder";
    if ((status = drain()) < 0)
        return "write packet";
    return nullptr;
}

// CAF numbers are big-endian.
void PutBig(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    // For example, value 0x0102 in 4 bytes gives 00 00 01 02.
    for (int index = bytes - 1; index >= 0; --index)
        out.push_back(uint8_t(value >> (8 * index)));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    // A chunk is a 4-character type, an 8-byte big-endian body size, then the body. The type must
    // have at least 4 characters.
    out.insert(out.end(), type, type + 4);
    PutBig(out, body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
}

// An MPEG-4 descriptor: tag, a one-byte length (every one here is short), body.
std::vector<uint8_t> Descriptor(uint8_t tag, const std::vector<uint8_t>& body)
{
    // Built in one block: gcc 12's optimiser reads the insert into a two-byte vector as an
    // overrun and, with warnings as errors, stops the optimised (bench) build.
    std::vector<uint8_t> out;
    // For example, tag 0x06 with body {0x02} gives 06 01 02.
    out.reserve(2 + body.size());
    out.push_back(tag);
    out.push_back(uint8_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The magic cookie of AAC in CAF: an 'esds' body around the AudioSpecificConfig.
std::vector<uint8_t> AacCookie(const uint8_t* config, int configSize)
{
    // The cookie nests descriptors. Tag 0x03 wraps three zero bytes, then tag 0x04 (which holds
    // tag 0x05 with the encoder's config), then tag 0x06. The whole is prefixed with four zero
    // bytes.
    std::vector<uint8_t> decoderConfig = {0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> specific =
        Descriptor(0x05, std::vector<uint8_t>(config, config + configSize));
    decoderConfig.insert(decoderConfig.end(), specific.begin(), specific.end());
    std::vector<uint8_t> stream = {0, 0, 0};
    const std::vector<uint8_t> decoder = Descriptor(0x04, decoderConfig);
    const std::vector<uint8_t> layer = Descriptor(0x06, {0x02});
    stream.insert(stream.end(), decoder.begin(), decoder.end());
    stream.insert(stream.end(), layer.begin(), layer.end());
    std::vector<uint8_t> cookie = {0, 0, 0, 0}; // version and flags
    const std::vector<uint8_t> elementary = Descriptor(0x03, stream);
    cookie.insert(cookie.end(), elementary.begin(), elementary.end());
    return cookie;
}

// A packet size in the packet table: 7 bits a byte, high bits first.
void PutVariableLength(std::vector<uint8_t>& out, uint64_t value)
{
    // Ten 7-bit groups cover any 64-bit value. For example, 300 splits into 0x2C and 0x02 and is
    // written as 0x82 0x2C, the continuation bit set on all but the last byte.
    uint8_t bytes[10];
    int count = 0;
    do
    {
        bytes[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(uint8_t(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

} // namespace

bool WriteAacCafClip(const std::string& path, int sampleRate, int channels,
                     const std::vector<int16_t>& samples, int& primingFrames)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return Failed("find encoder", 0);
    EncodeSession session;
    session.encoder = avcodec_alloc_context3(codec);
    session.packet = av_packet_alloc();
    if (!session.encoder || !session.packet)
        return Failed("allocation", 0);
    session.encoder->sample_rate = sampleRate;
    av_channel_layout_default(&session.encoder->ch_layout, channels);
    // Planar floats are requested, and EncodeAll converts the 16-bit input to match.
    session.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    session.encoder->bit_rate = 128000;
    session.encoder->time_base = AVRational{1, sampleRate};
    // The AudioSpecificConfig goes into the magic cookie, not in front of each packet.
    session.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(session.encoder, codec, nullptr);
    if (status < 0)
        return Failed("open encoder", status);
    // frame_size is read after avcodec_open2, which is where the encoder sets it. Every packet is
    // taken to decode to this many frames.
    const int frameSize = session.encoder->frame_size;

    std::vector<std::vector<uint8_t>> packets;
    // Each packet's bytes are copied before av_packet_unref, so the one packet can be reused for
    // the next receive.
    const auto collect = [&session, &packets]() {
        for (;;)
        {
            const int received = avcodec_receive_packet(session.encoder, session.packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return 0;
            if (received < 0)
                return received;
            packets.emplace_back(session.packet->data, session.packet->data + session.packet->size);
            av_packet_unref(session.packet);
        }
    };
    if (const char* failedStep = EncodeAll(session, samples, channels, collect, status))
        return Failed(failedStep, status);
    const int frames = int(samples.size()) / channels;

    // initial_padding is the encoder's priming delay in frames. The remainder is how many decoded
    // frames fall past the input's end. For example, 7 packets of 1024 with 1024 priming and 4800
    // input frames leave 1344. A negative value would mean the packets cover less than priming
    // plus input, and is reported as a failure.
    primingFrames = session.encoder->initial_padding;
    const int64_t decodedFrames = int64_t(packets.size()) * frameSize;
    const int64_t remainder = decodedFrames - primingFrames - frames;
    if (remainder < 0)
        return Failed("packet count", int(remainder));

    // The file header is 'caff', version 1, and flags 0.
    std::vector<uint8_t> file = {'c', 'a', 'f', 'f', 0, 1, 0, 0};
    std::vector<uint8_t> description;
    const double rate = sampleRate;
    uint64_t rateBits;
    // CAF stores the sample rate as the raw bits of an IEEE double, written big-endian.
    std::memcpy(&rateBits, &rate, sizeof(rateBits));
    PutBig(description, rateBits, 8);
    description.insert(description.end(), {'a', 'a', 'c', ' '});
    PutBig(description, 2, 4); // format flags: AAC LC
    PutBig(description, 0, 4); // bytes per packet: they vary
    PutBig(description, uint64_t(frameSize), 4);
    PutBig(description, uint64_t(channels), 4);
    PutBig(description, 0, 4); // bits per channel: compressed
    PutChunk(file, "desc", description);
    PutChunk(file, "kuki", AacCookie(session.encoder->extradata, session.encoder->extradata_size));
    // The pakt body holds the packet count, the valid frames, the priming and the remainder,
    // followed by each packet's size in variable-length form.
    std::vector<uint8_t> table;
    PutBig(table, packets.size(), 8);
    PutBig(table, uint64_t(frames), 8);
    PutBig(table, uint64_t(primingFrames), 4);
    PutBig(table, uint64_t(remainder), 4);
    // The data chunk's body opens with a 4-byte edit count ahead of the packets, which are
    // concatenated in the order of the table.
    std::vector<uint8_t> data = {0, 0, 0, 0}; // edit count
    for (const std::vector<uint8_t>& packet : packets)
    {
        PutVariableLength(table, packet.size());
        data.insert(data.end(), packet.begin(), packet.end());
    }
    PutChunk(file, "pakt", table);
    PutChunk(file, "data", data);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    // The stream is closed before it is checked, so a failure while flushing also counts.
    if (!out)
        return Failed("write file", 0);
    return true;
}

// Overwrites valid, priming and remainder frames in the first pakt chunk, which sit 8 bytes into
// its body after the packet count. The packet count and sizes are left as they were. It returns
// false when the file is empty or unreadable, when there is no pakt chunk, when the body is under
// 24 bytes, or when a chunk size runs past the end.
bool SetCafPacketTableFrames(const std::string& path, int64_t validFrames, int32_t primingFrames,
                             int32_t remainderFrames)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Chunks follow the 8-byte file header: type, 8-byte size, body.
    for (size_t at = 8; at + 12 <= bytes.size();)
    {
        uint64_t size = 0;
        for (int index = 0; index < 8; ++index)
            size = size << 8 | uint8_t(bytes[at + 4 + index]);
        if (bytes.compare(at, 4, "pakt") == 0)
        {
            if (size < 24 || at + 12 + 24 > bytes.size())
                return false;
            std::vector<uint8_t> counts;
            PutBig(counts, uint64_t(validFrames), 8);
            PutBig(counts, uint32_t(primingFrames), 4);
            PutBig(counts, uint32_t(remainderFrames), 4);
            std::copy(counts.begin(), counts.end(), bytes.begin() + long(at + 12 + 8));
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
            return bool(out);
        }
        // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap.
        // Comparing this way also avoids summing a huge declared size.
        if (size > bytes.size() - at - 12)
            return false;
        at += 12 + size;
    }
    return false;
}

bool WriteCafClip(const std::string& path, const char* codecName, int sampleRate, int channels,
                  const std::vector<int16_t>& samples)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec)
        return Failed("find encoder", 0);

    EncodeSession session;
    // The muxer is chosen by the name "caf", not guessed from the path's extension.
    int status = avformat_alloc_output_context2(&session.muxer, nullptr, "caf", path.c_str());
    if (status < 0)
        return Failed("output context", status);
    session.stream = avformat_new_stream(session.muxer, nullptr);
    session.encoder = avcodec_alloc_context3(codec);
    session.packet = av_packet_alloc();
    if (!session.stream || !session.encoder || !session.packet)
        return Failed("allocation", 0);

    session.encoder->sample_rate = sampleRate;
    av_channel_layout_default(&session.encoder->ch_layout, channels);
    // The samples are 16-bit: take the encoder's 16-bit format, packed or planar.
    session.encoder->sample_fmt = AV_SAMPLE_FMT_NONE;
    // The last 16-bit entry in the codec's list wins. A codec whose list is null or has no 16-bit
    // entry is rejected.
    for (const AVSampleFormat* format = codec->sample_fmts; format && *format != AV_SAMPLE_FMT_NONE;
         ++format)
    {
        if (av_get_packed_sample_fmt(*format) == AV_SAMPLE_FMT_S16)
            session.encoder->sample_fmt = *format;
    }
    if (session.encoder->sample_fmt == AV_SAMPLE_FMT_NONE)
        return Failed("16-bit sample format", 0);
    session.encoder->time_base = AVRational{1, sampleRate};
    if ((status = avcodec_open2(session.encoder, codec, nullptr)) < 0)
        return Failed("open encoder", status);
    // The stream's parameters are copied from the opened encoder, so the header written below
    // describes exactly what it produces.
    if ((status = avcodec_parameters_from_context(session.stream->codecpar, session.encoder)) < 0)
        return Failed("stream parameters", status);
    session.stream->time_base = session.encoder->time_base;
    if ((status = avio_open(&session.muxer->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Failed("open file", status);
    if ((status = avformat_write_header(session.muxer, nullptr)) < 0)
        return Failed("write header", status);

    const char* failedStep = EncodeAll(
        session, samples, channels, [&session] { return WritePackets(session); }, status);
    if (failedStep)
        return Failed(failedStep, status);
    if ((status = av_write_trailer(session.muxer)) < 0)
        return Failed("write trailer", status);
    return true;
}

std::vector<int16_t> MakeTone(int sampleRate, int frames, double frequency,
                              const std::vector<double>& peaks)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * peaks.size());
    // Phase starts at 0, and each frame uses one sine value scaled by each channel's peak. At 440
    // Hz and 16000 Hz the step is about 0.173 rad. 0.3 s gives 4800 frames, exactly 132 periods. A
    // peak of 0 leaves that channel silent.
    const double step = 2 * M_PI * frequency / sampleRate;
    for (int frame = 0; frame < frames; ++frame)
    {
        const double wave = std::sin(step * frame);
        for (double peak : peaks)
            samples.push_back(int16_t(std::lround(peak * wave)));
    }
    return samples;
}

} // namespace Mox
