#include "sound/FfmpegSoundDecoder.h"

#include "scene/RecordLimits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <climits>
#include <cstdint>
#include <cstdio>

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

// Converts one decoded frame into `out`, never past `framesLeft`; what does
// not fit is dropped. False on a conversion error, with its code in `status`.
bool Convert(DecodeSession& session, uint8_t*& out, int64_t& framesLeft, int bytesPerFrame,
             int& status)
{
    // The converter reads the planes, format and rate it was set up for,
    // whatever a frame holds: a decoder that follows a change part-way
    // through the stream would send it past the frame's planes.
    const AVFrame* frame = session.frame;
    if (frame->ch_layout.nb_channels != session.channels || frame->format != session.inputFormat ||
        frame->sample_rate != session.inputRate)
    {
        status = AVERROR_INPUT_CHANGED;
        return false;
    }
    const uint8_t** input = const_cast<const uint8_t**>(frame->extended_data);
    const int converted =
        swr_convert(session.resampler, &out, int(framesLeft), input, frame->nb_samples);
    if (converted < 0)
    {
        status = converted;
        return false;
    }
    out += int64_t(converted) * bytesPerFrame;
    framesLeft -= converted;
    return true;
}

// Takes every frame the decoder has ready. False on a decoding error.
bool Drain(DecodeSession& session, uint8_t*& out, int64_t& framesLeft, int bytesPerFrame,
           int& status)
{
    while (framesLeft > 0)
    {
        status = avcodec_receive_frame(session.codec, session.frame);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0)
            return false;
        const bool converted = Convert(session, out, framesLeft, bytesPerFrame, status);
        av_frame_unref(session.frame);
        if (!converted)
            return false;
    }
    return true;
}

// Decodes packets until the clip is full or the file ends. False on a read or
// decoding error, with its code in `status`.
bool ReadAll(DecodeSession& session, uint8_t* out, int64_t frames, int bytesPerFrame, int& status)
{
    int64_t framesLeft = frames;
    while (framesLeft > 0)
    {
        status = av_read_frame(session.file, session.packet);
        if (status == AVERROR_EOF)
        {
            status = avcodec_send_packet(session.codec, nullptr);
            if (status < 0 || !Drain(session, out, framesLeft, bytesPerFrame, status))
                return false;
            // Whatever the converter still holds.
            status = swr_convert(session.resampler, &out, int(framesLeft), nullptr, 0);
            return status >= 0;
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
        if (status < 0 || !Drain(session, out, framesLeft, bytesPerFrame, status))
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
    const int64_t frames = DeclaredFrames(stream, rate);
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

    const int size = int(frames) * bytesPerFrame;
    // Zeroed, so a file that holds less than it declares ends in silence.
    SampleBlock samples(std::calloc(size_t(size), 1));
    session.packet = av_packet_alloc();
    session.frame = av_frame_alloc();
    if (!samples || !session.packet || !session.frame)
        return nullptr;

    if (!ReadAll(session, static_cast<uint8_t*>(samples.get()), frames, bytesPerFrame, status))
    {
        samples.reset();
        PrintFailure(kReadStep, status);
        return nullptr;
    }

    dataSize = size;
    format = channels == 1 ? kFormatMono16 : kFormatStereo16;
    sampleRate = rate;
    return samples;
}

} // namespace Mox
