"""The five pieces, written out note by note.

Every piece is a function `(start_beat) -> list of Track` that writes one pass of the music from
`start_beat`; a looping piece is written three times in a row by the renderer so the middle pass carries
the reverb tails of the pass before it. Instruments (General MIDI, 0-based programs): koto 107 stands in for
the guzheng, shamisen 106 for the pipa, flute 73 for the dizi, shakuhachi 77 for the xiao, taiko 116 and the
drum kit for the war drums and gongs, slow strings 49 for the bowed drone.
"""

import random

from midi import Track, note_number

KOTO, SHAMISEN, FLUTE, SHAKUHACHI, TAIKO, STRINGS, WARM_PAD, TIMPANI = 107, 106, 73, 77, 116, 49, 89, 47
DRUMS = 9  # the General MIDI percussion channel
BASS_DRUM, FLOOR_TOM, HIGH_TOM, CRASH, CHINA, RIDE_BELL, WOOD_HI, WOOD_LO = 35, 41, 43, 49, 52, 53, 76, 77


class Scale:
    """A pentatonic mode over every octave, for stepping along the scale."""

    def __init__(self, names):
        pcs = sorted({note_number(n + "4") % 12 for n in names})
        self.notes = [12 * o + pc for o in range(0, 10) for pc in pcs]

    def step(self, note, steps):
        i = self.notes.index(note)
        return self.notes[i + steps]


D_GONG = Scale(["D", "E", "F#", "A", "B"])
E_YU = Scale(["E", "G", "A", "B", "D"])
A_YU = Scale(["A", "C", "D", "E", "G"])


def _humane(seed):
    """Small velocity differences, the same on every pass of a loop."""
    rnd = random.Random(seed)
    return lambda beat: rnd.randint(-6, 6) + (8 if abs(beat - round(beat)) < 1e-6 and int(round(beat)) % 4 == 0 else 0)


def _melody(track, text, start, velocity, seed, scale, grace_every=3, vibrato=True):
    """A wind melody with a grace note from the scale step above before some longer notes and a slow vibrato
    on the held ones."""
    from midi import parse_line

    rnd = random.Random(seed)
    events, end = parse_line(text, start)
    for i, (beat, length, notes) in enumerate(events):
        v = velocity + rnd.randint(-5, 5)
        if length >= 1 and i % grace_every == 0 and beat - 0.12 >= start:
            track.note(beat - 0.12, 0.12, [scale.step(notes[0], 1)], v - 12, gate=1.0)
        track.note(beat, length, notes, v, gate=0.97)
        if vibrato and length >= 2:
            track.cc(beat, 1, 0)
            track.cc(beat + 0.8, 1, 40)
            track.cc(beat + length - 0.1, 1, 0)
    return end


def _arpeggio(track, roots, start, scale, pattern, beats_per_bar=4, step=0.5, velocity=64, seed=0, octave_root=None):
    """One bar per root: the pattern's scale steps above the root, one note every `step` beats."""
    rnd = random.Random(seed)
    beat = start
    for root in roots:
        r = note_number(root)
        b = beat
        for k in pattern:
            track.note(b, step * 2.5, [scale.step(r, k)], velocity + rnd.randint(-7, 7) + (10 if b == beat else 0), gate=1.0)
            b += step
        beat += beats_per_bar
    return beat


# ---------------------------------------------------------------------------------------------- prelude

PRELUDE_BPM = 75
PRELUDE_BARS = 24
PRELUDE_ROOTS = ["D3", "B2", "E3", "A2"] * 5 + ["D3", "B2", "E3", "A2"]

PRELUDE_A = (
    "A5:1.5 B5:.5 A5:1 F#5:1  E5:1 F#5:.5 E5:.5 D5:2  B4:1 D5:1 E5:1.5 F#5:.5  A5:4 "
    "B5:1 A5:.5 F#5:.5 E5:1 F#5:1  A5:1.5 F#5:.5 E5:1 D5:1  E5:1 F#5:.5 E5:.5 B4:1 A4:1  D5:4"
)
PRELUDE_B = (
    "D6:1.5 B5:.5 A5:1 B5:1  A5:1 F#5:1 E5:2  F#5:.5 A5:.5 B5:1 A5:1 F#5:1  E5:3 r:1 "
    "D5:1 E5:.5 F#5:.5 A5:1 B5:1  D6:2 B5:1 A5:1  F#5:1 E5:.5 D5:.5 E5:1 F#5:.5 E5:.5  D5:4"
)


def prelude(start):
    koto = Track(0, KOTO, volume=118, pan=44, reverb=70, name="guzheng")
    flute = Track(1, FLUTE, volume=68, pan=80, reverb=80, name="dizi")
    pad = Track(2, STRINGS, volume=58, pan=64, reverb=90, name="drone")
    pipa = Track(3, SHAMISEN, volume=104, pan=30, reverb=60, name="pipa")
    drum = Track(DRUMS, None, volume=96, pan=64, reverb=60, name="drum")
    bar = 4
    _arpeggio(koto, PRELUDE_ROOTS, start, D_GONG, [0, 3, 5, 6, 7, 8, 7, 6], velocity=58, seed=11)
    for i, root in enumerate(PRELUDE_ROOTS):
        r = note_number(root)
        pad.note(start + i * bar, bar, [r, D_GONG.step(r, 3)], 44, gate=1.0)
    _melody(flute, PRELUDE_A, start + 4 * bar, 84, seed=21, scale=D_GONG)
    _melody(flute, PRELUDE_B, start + 12 * bar, 88, seed=22, scale=D_GONG)
    # the closing bars echo the first phrase an octave down, quietly, and leave the guzheng alone again
    _melody(flute, "A4:1.5 B4:.5 A4:1 F#4:1  E4:1 F#4:.5 E4:.5 D4:2", start + 20 * bar, 62, seed=23, scale=D_GONG)
    # a sparse pipa answer under the second phrase
    pipa.line("r:2 A4:.5 B4:.5 A4:1  r:4  r:2 E4:.5 F#4:.5 E4:1  r:4  r:2 B4:.5 D5:.5 B4:1  r:4  r:2 F#4:.5 E4:.5 D4:1 r:4",
              start + 12 * bar, velocity=62, gate=0.6, accent=_humane(31))
    for b in range(12, 20):
        drum.note(start + b * bar, 1, [BASS_DRUM], 52 if b % 2 else 66)
        drum.note(start + b * bar + 2.5, 0.5, [FLOOR_TOM], 38)
    for b in (0, 8, 16):
        drum.note(start + b * bar, 4, [RIDE_BELL], 40)
    return [koto, flute, pad, pipa, drum]


# ---------------------------------------------------------------------------------------------- campaign

CAMPAIGN_BPM = 100
CAMPAIGN_BARS = 40
CAMPAIGN_ROOTS8 = ["E3", "D3", "G3", "B2", "A2", "E3", "D3", "E3"]

CAMPAIGN_A = (
    "E5:1 G5:.5 A5:.5 B5:1.5 A5:.5  G5:1 E5:1 D5:2  E5:.5 G5:.5 A5:1 B5:1 D6:1  B5:3 r:1 "
    "D6:1 B5:.5 A5:.5 G5:1 A5:1  B5:1.5 A5:.5 G5:1 E5:1  D5:1 E5:.5 G5:.5 A5:1 G5:.5 D5:.5  E5:3 r:1"
)
CAMPAIGN_B = (
    "B4:.5 D5:.5 E5:1 B4:.5 D5:.5 E5:1  G5:1 A5:1 B5:2  A5:.5 G5:.5 E5:1 D5:.5 E5:.5 G5:1  A5:4 "
    "B5:.5 A5:.5 G5:1 A5:.5 G5:.5 E5:1  D5:1 E5:1 G5:2  A5:1 G5:.5 E5:.5 D5:1 B4:1  E5:4"
)
CAMPAIGN_C = "B4:2 D5:2  E5:3 D5:1  B4:2 A4:1 G4:1  A4:4  G4:2 A4:1 B4:1  D5:3 E5:1  D5:1 B4:1 A4:2  B4:4"


def campaign(start):
    pipa = Track(0, SHAMISEN, volume=112, pan=40, reverb=45, name="pipa")
    koto = Track(1, KOTO, volume=114, pan=88, reverb=60, name="guzheng")
    flute = Track(2, FLUTE, volume=70, pan=70, reverb=70, name="dizi")
    xiao = Track(3, SHAKUHACHI, volume=78, pan=58, reverb=85, name="xiao")
    strings = Track(4, STRINGS, volume=56, pan=64, reverb=90, name="drone")
    taiko = Track(5, TAIKO, volume=110, pan=64, reverb=40, name="taiko")
    drum = Track(DRUMS, None, volume=112, pan=64, reverb=50, name="drums")
    bar = 4
    roots = CAMPAIGN_ROOTS8 * 5
    # the pipa ostinato drives every bar but the calm section, where it thins to one pluck a beat
    for i, root in enumerate(roots):
        r = note_number(root)
        b = start + i * bar
        if 28 <= i < 36:
            for k in range(4):
                pipa.note(b + k, 1, [E_YU.step(r, 5 if k % 2 else 0)], 50, gate=0.5)
            continue
        pattern = [0, 0, 5, 0, 6, 0, 5, 3]
        for k, s in enumerate(pattern):
            pipa.note(b + k * 0.5, 0.5, [E_YU.step(r, s)], (72 if k % 2 == 0 else 58) + (8 if k == 0 else 0), gate=0.55)
        strings.note(b, bar, [r, E_YU.step(r, 3), E_YU.step(r, 5)], 46 if i < 36 else 40, gate=1.0)
    # war drums: the big drum on the beat, the taiko answering, a gong at each section
    for i in range(CAMPAIGN_BARS):
        b = start + i * bar
        calm = 28 <= i < 36
        drum.note(b, 1, [BASS_DRUM], 92 if not calm else 56)
        if not calm:
            drum.note(b + 2, 1, [BASS_DRUM], 74)
            drum.note(b + 1.5, 0.5, [WOOD_LO], 46)
            drum.note(b + 3.5, 0.5, [WOOD_HI], 50)
            taiko.note(b + 1, 1, [note_number("C3")], 82)
            taiko.note(b + 3, 0.5, [note_number("C3")], 70)
            taiko.note(b + 3.5, 0.5, [note_number("G3")], 76)
        else:
            taiko.note(b + 2, 1, [note_number("C3")], 48)
        if i % 8 == 4:
            drum.note(b, 4, [CHINA], 70)
    # a drum roll leads back to the top of the loop
    for k in range(8):
        taiko.note(start + 39 * bar + 2 + k * 0.25, 0.25, [note_number("C3")], 60 + k * 6)
    _melody(flute, CAMPAIGN_A, start + 4 * bar, 92, seed=41, scale=E_YU)
    _melody(koto, CAMPAIGN_B, start + 12 * bar, 86, seed=42, scale=E_YU, vibrato=False)
    _melody(flute, CAMPAIGN_A, start + 20 * bar, 96, seed=43, scale=E_YU)
    _melody(koto, CAMPAIGN_A.replace("5:", "4:").replace("6:", "5:"), start + 20 * bar, 70, seed=44, scale=E_YU,
            vibrato=False)
    _melody(xiao, CAMPAIGN_C, start + 28 * bar, 84, seed=45, scale=E_YU)
    _arpeggio(koto, CAMPAIGN_ROOTS8, start + 28 * bar, E_YU, [5, 6, 7, 8, 7, 6, 5, 3], velocity=52, seed=46)
    return [pipa, koto, flute, xiao, strings, taiko, drum]


# ---------------------------------------------------------------------------------------------- victory

VICTORY_BPM = 100
VICTORY_BARS = 13  # twelve bars and one of ringing

VICTORY_MELODY = (
    "r:2 A4:.5 B4:.5 D5:1  E5:1.5 D5:.5 E5:1 A5:1  F#5:1 E5:.5 D5:.5 B4:1 D5:1  E5:4 "
    "A5:1.5 B5:.5 A5:1 F#5:1  E5:1 F#5:1 A5:2  B5:1 D6:1 B5:.5 A5:.5 F#5:1  A5:4 "
    "D6:1.5 B5:.5 A5:1 B5:1  A5:1 F#5:.5 E5:.5 D5:1 E5:1  F#5:1 A5:1 E5:1 F#5:1  D5:6"
)


def victory(start):
    flute = Track(0, FLUTE, volume=80, pan=70, reverb=70, name="dizi")
    koto = Track(1, KOTO, volume=120, pan=40, reverb=70, name="guzheng")
    pipa = Track(2, SHAMISEN, volume=112, pan=90, reverb=50, name="pipa")
    strings = Track(3, STRINGS, volume=66, pan=64, reverb=90, name="drone")
    taiko = Track(4, TAIKO, volume=104, pan=64, reverb=50, name="taiko")
    drum = Track(DRUMS, None, volume=116, pan=64, reverb=60, name="drums")
    bar = 4
    roots = ["D3", "A2", "B2", "E3", "D3", "B2", "E3", "A2", "B2", "D3", "A2", "D3"]
    _melody(flute, VICTORY_MELODY, start, 100, seed=61, scale=D_GONG)
    for i, root in enumerate(roots):
        r = note_number(root)
        b = start + i * bar
        strings.note(b, bar, [r, D_GONG.step(r, 3), D_GONG.step(r, 5)], 56, gate=1.0)
        for k, s in enumerate([0, 3, 5, 3, 6, 3, 5, 3]):
            pipa.note(b + k * 0.5, 0.5, [D_GONG.step(r, s)], 66 if k % 2 else 78, gate=0.5)
        drum.note(b, 1, [BASS_DRUM], 100)
        taiko.note(b + 2, 1, [note_number("C3")], 88)
        taiko.note(b + 3, 0.5, [note_number("C3")], 72)
        taiko.note(b + 3.5, 0.5, [note_number("G3")], 80)
    # guzheng sweeps up the scale into each four-bar phrase and at the end
    for b0 in (0, 16, 32, 44):
        n = note_number("D4")
        for k in range(12):
            koto.note(start + b0 + k * 0.125, 1.5, [D_GONG.step(n, k)], 60 + k * 3, gate=1.0)
    drum.note(start, 4, [CHINA], 100)
    drum.note(start, 4, [CRASH], 80)
    # the last chord: a gong, drums together, and the strings held while it rings
    end = start + 12 * bar
    for k in range(12):
        taiko.note(end - 2 + k * (2 / 12), 2 / 12, [note_number("C3")], 64 + k * 4)
    drum.note(end, 4, [CHINA], 110)
    drum.note(end, 4, [BASS_DRUM], 112)
    taiko.note(end, 2, [note_number("C3"), note_number("G3")], 110)
    strings.note(end, 4, [note_number("D3"), note_number("A3"), note_number("D4")], 64, gate=1.0)
    koto.note(end, 4, [note_number("D4"), note_number("A4"), note_number("D5")], 90, gate=1.0)
    return [flute, koto, pipa, strings, taiko, drum]


# ---------------------------------------------------------------------------------------------- defeat

DEFEAT_BPM = 60
DEFEAT_BARS = 9

DEFEAT_MELODY = (
    "r:1 E5:2 D5:1  C5:1.5 D5:.5 A4:2  G4:1 A4:1 C5:1.5 D5:.5  E5:4 "
    "G5:1.5 E5:.5 D5:1 C5:1  D5:1 C5:.5 A4:.5 G4:2  E4:1 G4:1 A4:1.5 G4:.5  A4:5"
)


def defeat(start):
    xiao = Track(0, SHAKUHACHI, volume=86, pan=64, reverb=90, name="xiao")
    koto = Track(1, KOTO, volume=124, pan=44, reverb=80, name="guzheng")
    pad = Track(2, WARM_PAD, volume=60, pan=64, reverb=100, name="drone")
    taiko = Track(3, TAIKO, volume=96, pan=64, reverb=70, name="taiko")
    drum = Track(DRUMS, None, volume=112, pan=64, reverb=80, name="gong")
    bar = 4
    roots = ["A2", "G2", "C3", "E3", "C3", "D3", "E3", "A2"]
    _melody(xiao, DEFEAT_MELODY, start, 92, seed=81, scale=A_YU)
    for i, root in enumerate(roots):
        r = note_number(root)
        b = start + i * bar
        pad.note(b, bar, [r, r + 7], 50, gate=1.0)
        koto.note(b, 2, [r + 12], 64, gate=1.0)
        koto.note(b + 2, 2, [A_YU.step(r + 12, 3)], 50, gate=1.0)
        # a slow heartbeat that falters toward the end
        taiko.note(b, 1, [note_number("C2")], 70 - i * 4)
        if i < 6:
            taiko.note(b + 0.5, 0.5, [note_number("C2")], 48 - i * 4)
    drum.note(start, 4, [CHINA], 70)
    end = start + 8 * bar
    drum.note(end, 4, [CHINA], 58)
    koto.note(end, 4, [note_number("A3"), note_number("E4"), note_number("A4")], 60, gate=1.0)
    pad.note(end, 4, [note_number("A2"), note_number("E3")], 44, gate=1.0)
    return [xiao, koto, pad, taiko, drum]


# ---------------------------------------------------------------------------------------------- battle

BATTLE_BPM = 120


def battle(start):
    """Three drum strokes, a cymbal clash and a last big stroke: under two seconds."""
    taiko = Track(0, TAIKO, volume=120, pan=64, reverb=40, name="taiko")
    drum = Track(DRUMS, None, volume=110, pan=64, reverb=40, name="drums")
    hits = [(0.0, 110), (0.5, 96), (1.0, 118)]
    for b, v in hits:
        taiko.note(start + b, 0.5, [note_number("C3")], v)
        drum.note(start + b, 0.5, [BASS_DRUM], v)
    drum.note(start + 1.0, 2, [CHINA], 118)
    drum.note(start + 1.0, 2, [CRASH], 96)
    taiko.note(start + 1.0, 1, [note_number("G2")], 100)
    return [taiko, drum]
