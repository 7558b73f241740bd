#include "support/CafWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Mox {

namespace {

// Every FFmpeg object of one written clip, freed on any path out.
struct EncodeSession
{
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
        int status = avcodec_receive_packet(session.encoder, session.packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return 0;
        if (status < 0)
            return status;
        av_packet_rescale_ts(session.packet, session.encoder->time_base, session.stream->time_base);
        session.packet->stream_index = session.stream->index;
        status = av_interleaved_write_frame(session.muxer, session.packet);
        if (status < 0)
            return status;
    }
}

} // namespace

bool WriteCafClip(const std::string& path, const char* codecName, int sampleRate, int channels,
                  const std::vector<int16_t>& samples)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec)
        return Failed("find encoder", 0);

    EncodeSession session;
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
    if ((status = avcodec_parameters_from_context(session.stream->codecpar, session.encoder)) < 0)
        return Failed("stream parameters", status);
    session.stream->time_base = session.encoder->time_base;
    if ((status = avio_open(&session.muxer->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Failed("open file", status);
    if ((status = avformat_write_header(session.muxer, nullptr)) < 0)
        return Failed("write header", status);

    // Encoders with a fixed frame size take exactly that many (the last one
    // padded by FFmpeg); the others take any count.
    const int frameSize = session.encoder->frame_size > 0 ? session.encoder->frame_size : 1024;
    const bool planar = av_sample_fmt_is_planar(session.encoder->sample_fmt);
    const int frames = int(samples.size()) / channels;
    for (int start = 0; start < frames; start += frameSize)
    {
        const int count = std::min(frameSize, frames - start);
        av_frame_free(&session.frame);
        session.frame = av_frame_alloc();
        if (!session.frame)
            return Failed("allocation", 0);
        session.frame->nb_samples = count;
        session.frame->format = session.encoder->sample_fmt;
        session.frame->sample_rate = sampleRate;
        session.frame->pts = start;
        av_channel_layout_copy(&session.frame->ch_layout, &session.encoder->ch_layout);
        if ((status = av_frame_get_buffer(session.frame, 0)) < 0)
            return Failed("frame buffer", status);
        for (int index = 0; index < count; ++index)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                const int16_t value = samples[size_t(start + index) * channels + channel];
                if (planar)
                    reinterpret_cast<int16_t*>(session.frame->data[channel])[index] = value;
                else
                    reinterpret_cast<int16_t*>(session.frame->data[0])[index * channels + channel] =
                        value;
            }
        }
        if ((status = avcodec_send_frame(session.encoder, session.frame)) < 0)
            return Failed("encode", status);
        if ((status = WritePackets(session)) < 0)
            return Failed("write packet", status);
    }
    if ((status = avcodec_send_frame(session.encoder, nullptr)) < 0)
        return Failed("flush encoder", status);
    if ((status = WritePackets(session)) < 0)
        return Failed("write packet", status);
    if ((status = av_write_trailer(session.muxer)) < 0)
        return Failed("write trailer", status);
    return true;
}

std::vector<int16_t> MakeTone(int sampleRate, int frames, double frequency,
                              const std::vector<double>& peaks)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * peaks.size());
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
