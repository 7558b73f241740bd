#include "sound/FfmpegSoundDecoder.h"

#include "scene/RecordLimits.h"
#include "sound/CafPacketTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace Mox {

namespace {

// Every FFmpeg object of one decode, freed on whichever path leaves it.
struct DecodeSession
{
    ~DecodeSession()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&file);
    }

    AVFormatContext* file = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    // What the converter was set up to read.
    int channels = 0;
    AVSampleFormat inputFormat = AV_SAMPLE_FMT_NONE;
    int inputRate = 0;
};

// The step names are those of the clip service the engine first ran on;
// tools and players read these lines, so they stay as they are.
void PrintFailure(const char* step, int status)
{
    std::printf("GetOpenALAudioData: %s FAILED, Error = %ld\n", step, long(status));
}

const char kOpenStep[] = "ExtAudioFileOpenURL";
const char kDataFormatStep[] = "ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat)";
const char kClientFormatStep[] = "ExtAudioFileSetProperty(kExtAudioFileProperty_ClientDataFormat)";
const char kLengthStep[] = "ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames)";
const char kReadStep[] = "ExtAudioFileRead";

// The length in sample frames that the file declares; 0 when unknown.
int64_t DeclaredFrames(const AVStream* stream, int sampleRate)
{
    // The CAF reader reports the header's frame count as the stream's frame
    // count, while its duration is only estimated from the bit rate; that
    // estimate serves only a header without a count.
    if (stream->nb_frames > 0)
        return stream->nb_frames;
    if (stream->duration == AV_NOPTS_VALUE)
        return 0;
    return av_rescale_q(stream->duration, stream->time_base, AVRational{1, sampleRate});
}

// The decoded clip, grown with the frames really decoded. The header's count
// only caps it: a few bytes of file that declare a long clip cost no more
// memory than they hold.
struct ClipBuffer
{
    // Room for `frames` more frames, never past `limit`; false when out of memory.
    bool Reserve(int64_t frames)
    {
        const int64_t wanted = std::min(written + frames, limit);
        if (wanted <= capacity)
            return true;
        const int64_t grown = std::min(limit, std::max(wanted, 2 * capacity));
        void* bigger = std::realloc(block.get(), size_t(grown) * size_t(bytesPerFrame));
        if (!bigger)
            return false;
        (void)block.release();
        block.reset(bigger);
        capacity = grown;
        return true;
    }
    uint8_t* End() { return static_cast<uint8_t*>(block.get()) + written * bytesPerFrame; }
    int64_t Room() const { return capacity - written; }
    bool Full() const { return written >= limit; }

    SampleBlock block;
    int64_t capacity = 0; // frames
    int64_t written = 0;  // frames
    int64_t limit = 0;    // frames: the declared count, within the block limit
    int bytesPerFrame = 0;
};

// Converts what the converter holds, and `frame` when given, into `clip`, never
// past its limit; what does not fit is dropped. False on a conversion error,
// with its code in `status`.
bool Convert(DecodeSession& session, const AVFrame* frame, ClipBuffer& clip, int& status)
{
    const int inputFrames = frame ? frame->nb_samples : 0;
    const int most = swr_get_out_samples(session.resampler, inputFrames);
    if (most < 0)
    {
        status = most;
        return false;
    }
    if (!clip.Reserve(most))
    {
        status = AVERROR(ENOMEM);
        return false;
    }
    uint8_t* out = clip.End();
    const uint8_t** input = frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr;
    const int converted =
        swr_convert(session.resampler, &out, int(clip.Room()), input, inputFrames);
    if (converted < 0)
    {
        status = converted;
        return false;
    }
    clip.written += converted;
    return true;
}

// Takes every frame the decoder has ready. False on a decoding error.
bool Drain(DecodeSession& session, ClipBuffer& clip, int& status)
{
    while (!clip.Full())
    {
        status = avcodec_receive_frame(session.codec, session.frame);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0)
            return false;
        // The converter reads the planes, format and rate it was set up for,
        // whatever a frame holds: a decoder that follows a change part-way
        // through the stream would send it past the frame's planes.
        const AVFrame* frame = session.frame;
        bool converted = false;
        if (frame->ch_layout.nb_channels != session.channels ||
            frame->format != session.inputFormat || frame->sample_rate != session.inputRate)
            status = AVERROR_INPUT_CHANGED;
        else
            converted = Convert(session, frame, clip, status);
        av_frame_unref(session.frame);
        if (!converted)
            return false;
    }
    return true;
}

// Decodes packets until the clip is full or the file ends. False on a read or
// decoding error, with its code in `status`.
bool ReadAll(DecodeSession& session, ClipBuffer& clip, int& status)
{
    while (!clip.Full())
    {
        status = av_read_frame(session.file, session.packet);
        if (status == AVERROR_EOF)
        {
            status = avcodec_send_packet(session.codec, nullptr);
            if (status < 0 || !Drain(session, clip, status))
                return false;
            // Whatever the converter still holds.
            return clip.Full() || Convert(session, nullptr, clip, status);
        }
        if (status < 0)
            return false;
        if (session.packet->stream_index != session.streamIndex)
        {
            av_packet_unref(session.packet);
            continue;
        }
        status = avcodec_send_packet(session.codec, session.packet);
        av_packet_unref(session.packet);
        if (status < 0 || !Drain(session, clip, status))
            return false;
    }
    return true;
}

} // namespace

FfmpegSoundDecoder::FfmpegSoundDecoder()
{
    av_log_set_level(AV_LOG_QUIET);
}

SampleBlock FfmpegSoundDecoder::GetOpenALAudioData(const char* path, int& dataSize, int& format,
                                                   int& sampleRate)
{
    DecodeSession session;
    // Only a CAF file itself: FFmpeg would otherwise take a playlist in a
    // clip's place and follow it to other files or over the network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "caf", 0);
    int status = avformat_open_input(&session.file, path, nullptr, &options);
    av_dict_free(&options);
    if (status < 0)
    {
        PrintFailure(kOpenStep, status);
        return nullptr;
    }

    status = avformat_find_stream_info(session.file, nullptr);
    const AVCodec* decoder = nullptr;
    if (status >= 0)
        status = av_find_best_stream(session.file, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (status < 0)
    {
        PrintFailure(kDataFormatStep, status);
        return nullptr;
    }
    session.streamIndex = status;
    const AVStream* stream = session.file->streams[session.streamIndex];
    const int channels = stream->codecpar->ch_layout.nb_channels;
    const int rate = stream->codecpar->sample_rate;
    if (channels < 1 || rate <= 0)
    {
        PrintFailure(kDataFormatStep, AVERROR_INVALIDDATA);
        return nullptr;
    }
    if (channels > 2)
    {
        std::printf("GetOpenALAudioData - Unsupported Format, channel count is greater than "
                    "stereo\n");
        return nullptr;
    }

    // The output: 16-bit signed, interleaved, at the file's own rate and
    // channel count. Channels are never remixed, so both sides take the
    // default layout of that count.
    session.codec = avcodec_alloc_context3(decoder);
    if (!session.codec)
        return nullptr;
    status = avcodec_parameters_to_context(session.codec, stream->codecpar);
    if (status >= 0)
        status = avcodec_open2(session.codec, decoder, nullptr);
    if (status >= 0)
    {
        session.channels = channels;
        session.inputFormat = session.codec->sample_fmt;
        session.inputRate = session.codec->sample_rate;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        status = swr_alloc_set_opts2(&session.resampler, &layout, AV_SAMPLE_FMT_S16, rate, &layout,
                                     session.inputFormat, session.inputRate, 0, nullptr);
        if (status >= 0)
            status = swr_init(session.resampler);
    }
    if (status < 0)
    {
        PrintFailure(kClientFormatStep, status);
        return nullptr;
    }

    const int bytesPerFrame = 2 * channels;
    int64_t frames = DeclaredFrames(stream, rate);
    // A packet table says which decoded frames are the clip: the encoder's priming frames
    // come first and are skipped, the remainder that pads the last packet is cut, so a clip
    // starts on its first sample and loops without a gap.
    CafPacketTable table;
    std::ifstream tableFile(path, std::ios::binary);
    if (ReadCafPacketTable(tableFile, table))
    {
        frames = table.validFrames;
        if (table.primingFrames > 0)
            status = swr_drop_output(session.resampler, table.primingFrames);
        if (status < 0)
        {
            PrintFailure(kClientFormatStep, status);
            return nullptr;
        }
    }
    if (frames <= 0)
    {
        PrintFailure(kLengthStep, AVERROR_INVALIDDATA);
        return nullptr;
    }
    // The same cap as any other block a file's header sizes: a few bytes of
    // header must not buy gigabytes of silence. It also keeps the size within
    // the int that OpenAL takes.
    static_assert(MaxBlockBytes <= INT_MAX, "a clip's size must fit an int");
    if (uint64_t(frames) > MaxBlockBytes / uint64_t(bytesPerFrame))
    {
        PrintFailure(kLengthStep, AVERROR(ERANGE));
        return nullptr;
    }

    session.packet = av_packet_alloc();
    session.frame = av_frame_alloc();
    if (!session.packet || !session.frame)
        return nullptr;

    ClipBuffer clip;
    clip.limit = frames;
    clip.bytesPerFrame = bytesPerFrame;
    if (!ReadAll(session, clip, status))
    {
        PrintFailure(kReadStep, status);
        return nullptr;
    }
    if (clip.written == 0)
    {
        PrintFailure(kReadStep, AVERROR_INVALIDDATA);
        return nullptr;
    }
    // A file cut short keeps its declared length, the rest silent, as long as
    // the silence is no longer than what it held: beyond that the declared
    // count is taken for what it is, a claim.
    const int64_t missing = frames - clip.written;
    if (missing > 0 && missing <= clip.written)
    {
        if (!clip.Reserve(missing))
            return nullptr;
        std::memset(clip.End(), 0, size_t(missing) * size_t(bytesPerFrame));
        clip.written = frames;
    }
    const int size = int(clip.written) * bytesPerFrame;
    // Growth by doubling leaves spare room; the buffer keeps only the clip.
    if (clip.capacity > clip.written)
    {
        if (void* fitted = std::realloc(clip.block.get(), size_t(size)))
        {
            (void)clip.block.release();
            clip.block.reset(fitted);
        }
    }
    SampleBlock samples = std::move(clip.block);

    dataSize = size;
    format = channels == 1 ? kFormatMono16 : kFormatStereo16;
    sampleRate = rate;
    return samples;
}

} // namespace Mox
