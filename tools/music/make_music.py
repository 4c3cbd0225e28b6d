#!/usr/bin/env python3
"""Writes the game's music and its battle sound into assets/audio/.

    python3 tools/music/make_music.py [--out assets/audio] [--keep build/music]

Each piece of scores.py is written as a MIDI file, rendered with fluidsynth and a General MIDI soundfont
(32-bit float, so no dither noise), then shaped with numpy: a looping piece keeps the middle of three passes,
so its start already holds the reverb of its own end, and the first samples are cross-faded with what follows
the end, so the join is sample-continuous. Every piece is brought to the same loudness (EBU R128, measured by
ffmpeg) under a soft peak ceiling, then encoded with lame (mp3) or ffmpeg's AAC (m4a) with pinned flags.
"""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scores  # noqa: E402
from midi import Track, write_midi  # noqa: E402

RATE = 44100
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
TARGET_LUFS = -16.0
PEAK_CEILING = 0.89  # about -1 dBFS
LOOP_XFADE = 4096

# name, score, tempo, bars of one pass, looping, longest length in seconds (once pieces), file
PIECES = [
    ("prefixbgm", scores.prelude, scores.PRELUDE_BPM, scores.PRELUDE_BARS, True, None, "prefixbgm.mp3"),
    ("openbgm", scores.campaign, scores.CAMPAIGN_BPM, scores.CAMPAIGN_BARS, True, None, "openbgm.mp3"),
    ("endbgm", scores.victory, scores.VICTORY_BPM, scores.VICTORY_BARS, False, 40, "endbgm.m4a"),
    ("overbgm", scores.defeat, scores.DEFEAT_BPM, scores.DEFEAT_BARS, False, 40, "overbgm.mp3"),
    # an effect heard in every battle, often several at once: short
    ("battle", scores.battle, scores.BATTLE_BPM, 1, False, 2.6, "battle.mp3"),
]


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def render(score, bpm, bars, looping, work):
    """Renders the score (three passes when looping) and returns float32 stereo samples and the pass length."""
    beats = bars * 4
    passes = 3 if looping else 1
    tracks = []
    for p in range(passes):
        tracks += score(p * beats)
    # a silent controller change well after the end keeps the renderer going through the last reverb tail
    tail = Track(15, None, volume=0, name="tail")
    tail.cc(passes * beats + bpm / 60 * 4, 7, 0)
    tracks.append(tail)
    mid = os.path.join(work, "piece.mid")
    raw = os.path.join(work, "piece.raw")
    write_midi(mid, bpm, tracks)
    run(["fluidsynth", "-q", "-n", "-i", "-g", "0.6", "-r", str(RATE), "-T", "raw", "-O", "float", "-E", "little",
         "-o", "synth.cpu-cores=1", "-F", raw, SOUNDFONT, mid])
    data = np.fromfile(raw, dtype="<f4").reshape(-1, 2).astype(np.float64)
    samples_per_pass = RATE * 60 * beats // bpm
    assert RATE * 60 * beats % bpm == 0, "one pass must be a whole number of samples"
    return data, samples_per_pass


def make_loop(data, length):
    """The middle pass; its first samples fade from what follows its end into its own start."""
    seg = data[length:2 * length].copy()
    after = data[2 * length:2 * length + LOOP_XFADE]
    n = min(LOOP_XFADE, len(after))
    w = 0.5 - 0.5 * np.cos(np.linspace(0, np.pi, n))[:, None]  # 0 -> 1
    seg[:n] = after[:n] * (1 - w) + seg[:n] * w
    return seg


def make_once(data, longest):
    """Trims the silence around the piece, cuts it to `longest` seconds and fades its very end."""
    level = np.abs(data).max(axis=1)
    loud = np.nonzero(level > 10 ** (-66 / 20))[0]
    first, last = int(loud[0]), int(loud[-1]) + 1
    first = max(0, first - 32)
    seg = data[first:min(last, first + int(longest * RATE))].copy()
    fade = min(len(seg) // 4, int(0.4 * RATE))
    seg[-fade:] *= np.linspace(1, 0, fade)[:, None] ** 2
    seg[:32] *= np.linspace(0, 1, 32)[:, None]
    return seg


def write_wav(path, data):
    pcm = np.clip(np.round(data * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def loudness(data, work):
    path = os.path.join(work, "measure.wav")
    write_wav(path, np.clip(data, -1, 1))
    out = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af", "ebur128", "-f", "null", "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stderr
    return float(re.findall(r"I:\s+(-?[\d.]+) LUFS", out)[-1])


def soft_ceiling(data, knee=0.75, ceiling=PEAK_CEILING):
    """A memoryless soft limiter: sample-wise, so it cannot break a loop's join."""
    mag = np.abs(data)
    over = mag > knee
    span = ceiling - knee
    out = data.copy()
    out[over] = np.sign(data[over]) * (knee + span * np.tanh((mag[over] - knee) / span))
    return out


def normalise(data, work):
    """Two passes of gain toward the target loudness, the soft ceiling after each."""
    for _ in range(2):
        lufs = loudness(data, work)
        data = soft_ceiling(data * 10 ** ((TARGET_LUFS - lufs) / 20))
    return data, loudness(data, work)


def encode(wav, out, work):
    if out.endswith(".mp3"):
        run(["lame", "-S", "--noreplaygain", "--cbr", "-b", "112", "-q", "2", "-m", "j", wav, out])
    else:
        run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-threads", "1", "-i", wav, "-c:a", "aac",
             "-b:a", "128k", "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact",
             "-movflags", "+faststart", out])


def decode(path, work):
    raw = os.path.join(work, "decoded.raw")
    run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", path, "-f", "f32le", "-ac", "2", "-ar", str(RATE), raw])
    return np.fromfile(raw, dtype="<f4").reshape(-1, 2)


def join_jump(data):
    """How far the step from the last sample to the first stands out from the ordinary steps."""
    steps = np.abs(np.diff(data, axis=0)).max(axis=1)
    return float(np.abs(data[0] - data[-1]).max() / (np.percentile(steps, 99) + 1e-9))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=os.path.join(root, "assets", "audio"))
    ap.add_argument("--keep", help="also keep the MIDI and WAV files in this folder")
    args = ap.parse_args()
    for tool in ("fluidsynth", "lame", "ffmpeg"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install fluidsynth fluid-soundfont-gm lame ffmpeg")
    if not os.path.exists(SOUNDFONT):
        sys.exit(f"{SOUNDFONT} is missing: apt-get install fluid-soundfont-gm")
    os.makedirs(args.out, exist_ok=True)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, score, bpm, bars, looping, longest, file in PIECES:
            data, length = render(score, bpm, bars, looping, work)
            data = make_loop(data, length) if looping else make_once(data, longest)
            data, lufs = normalise(data, work)
            wav = os.path.join(work, name + ".wav")
            write_wav(wav, data)
            out = os.path.join(args.out, file)
            encode(wav, out, work)
            dec = decode(out, work)
            if args.keep:
                shutil.copy(wav, os.path.join(args.keep, name + ".wav"))
                shutil.copy(os.path.join(work, "piece.mid"), os.path.join(args.keep, name + ".mid"))
            digest = hashlib.sha256(open(out, "rb").read()).hexdigest()[:12]
            note = f"join {join_jump(dec):.2f}" if looping else ""
            print(f"{file:15s} {len(data) / RATE:6.2f} s  decoded {len(dec) / RATE:6.2f} s  {lufs:6.1f} LUFS  "
                  f"peak {np.abs(data).max():.2f}  {os.path.getsize(out) / 1024:6.0f} KiB  {note}  {digest}")
            if looping and len(dec) != len(data):
                sys.exit(f"{file}: the decoder gives {len(dec)} samples for {len(data)}: the loop would not be gapless")


if __name__ == "__main__":
    main()
