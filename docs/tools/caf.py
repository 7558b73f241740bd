#!/usr/bin/env python3
"""Writes a sound clip for MoxEngine: a 16-bit PCM Core Audio Format (.caf) file.

Needs nothing but Python 3's own library, so a game can have its sounds without FFmpeg.

  caf.py OUT.caf tone FREQ SECONDS [FREQ SECONDS ...] [--rate HZ] [--volume V] [--stereo]
      Notes played one after another, each a sine of FREQ Hz (0 is a rest) that fades
      out over its SECONDS, so it ends without a click: 660 0.12 880 0.3 is a two-note
      chime, 90 0.15 a dull knock. Mono, or with --stereo the same on both channels.
  caf.py OUT.caf wav IN.wav [--mono]
      The samples of an uncompressed 16-bit WAV file, at its own rate and with its own
      channels; --mono mixes a stereo file down to one channel.

The engine places a mono clip in the world, where it fades with the distance from the
camera (collision sounds, a sound on a node); it plays a stereo clip as it is, at the
same loudness wherever the camera goes (music, a sound queue).

The engine loads OUT.caf with Mox:AddSoundResource("OUT"), the name without ".caf".
"""

import argparse
import math
import struct
import sys
import wave


def tone_samples(notes, rate, volume):
    """16-bit mono samples of the notes, (frequency, seconds) pairs, each fading out linearly."""
    samples = []
    for frequency, seconds in notes:
        frames = int(round(seconds * rate))
        for frame in range(frames):
            fade = 1.0 - frame / frames
            value = volume * fade * math.sin(2.0 * math.pi * frequency * frame / rate)
            samples.append(int(round(value * 32767)))
    return samples, rate


def wav_samples(path):
    """The interleaved samples of a 16-bit PCM WAV file, its channel count and its rate."""
    with wave.open(path, "rb") as source:
        if source.getsampwidth() != 2:
            sys.exit("caf.py: %s: %d-bit samples; only 16-bit WAV files are read"
                     % (path, 8 * source.getsampwidth()))
        channels = source.getnchannels()
        rate = source.getframerate()
        data = source.readframes(source.getnframes())
    values = list(struct.unpack("<%dh" % (len(data) // 2), data))
    return values, channels, rate


def mixed_to_mono(samples, channels):
    """One channel, the average of each frame's channels."""
    # Rounded towards zero, as integer division of the sum would not be for negatives.
    return [int(sum(samples[at:at + channels]) / channels)
            for at in range(0, len(samples), channels)]


def caf_bytes(samples, rate, channels):
    """A CAF file of 16-bit little-endian linear PCM, the channels' samples interleaved."""
    little_endian = 2  # the CAF format flag; without it PCM is big-endian
    frame_bytes = 2 * channels
    description = struct.pack(">dIIIIII", float(rate), 0x6C70636D,  # "lpcm"
                              little_endian, frame_bytes, 1, channels, 16)
    pcm = struct.pack("<%dh" % len(samples), *samples)
    edit_count = struct.pack(">I", 0)
    return (b"caff" + struct.pack(">HH", 1, 0)
            + b"desc" + struct.pack(">q", len(description)) + description
            + b"data" + struct.pack(">q", len(edit_count) + len(pcm)) + edit_count + pcm)


def main():
    parser = argparse.ArgumentParser(description="Writes a 16-bit PCM .caf clip.")
    parser.add_argument("out", help="the .caf file to write")
    kinds = parser.add_subparsers(dest="kind", required=True)
    tone = kinds.add_parser("tone", help="notes, each FREQ SECONDS, fading out")
    tone.add_argument("notes", nargs="+", type=float, metavar="FREQ SECONDS")
    tone.add_argument("--rate", type=int, default=22050, help="samples per second")
    tone.add_argument("--volume", type=float, default=0.8, help="peak, 0 to 1")
    tone.add_argument("--stereo", action="store_true",
                      help="two channels, played as they are wherever the camera is")
    wav = kinds.add_parser("wav", help="the samples of a 16-bit WAV file, mono or stereo")
    wav.add_argument("wav", help="the WAV file to read")
    wav.add_argument("--mono", action="store_true",
                     help="mix a stereo file down to one channel, so the clip can be placed")
    arguments = parser.parse_args()

    if arguments.kind == "tone":
        if len(arguments.notes) % 2:
            parser.error("tone takes pairs: FREQ SECONDS ...")
        if not 0 < arguments.volume <= 1:
            parser.error("--volume is from 0 to 1")
        if arguments.rate <= 0:
            parser.error("--rate is a number of samples per second")
        notes = list(zip(arguments.notes[0::2], arguments.notes[1::2]))
        if any(seconds <= 0 or frequency < 0 for frequency, seconds in notes):
            parser.error("each note needs a frequency of 0 or more and a length above 0")
        samples, rate = tone_samples(notes, arguments.rate, arguments.volume)
        channels = 1
        if arguments.stereo:
            samples = [value for value in samples for _ in range(2)]
            channels = 2
    else:
        samples, channels, rate = wav_samples(arguments.wav)
        if arguments.mono and channels > 1:
            samples = mixed_to_mono(samples, channels)
            channels = 1
        if channels > 2:
            sys.exit("caf.py: %s: %d channels; the engine plays mono and stereo clips only"
                     " (--mono mixes them down)" % (arguments.wav, channels))
    with open(arguments.out, "wb") as out:
        out.write(caf_bytes(samples, rate, channels))


if __name__ == "__main__":
    main()
