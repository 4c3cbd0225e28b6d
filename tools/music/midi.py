"""A small Standard MIDI File writer and a note-list notation for the scores.

Only what the scores need: one tempo, several tracks, program changes, notes, pan, volume,
reverb and chorus sends. Output is byte-stable: events are sorted by (time, order of insertion).
"""

import struct

PPQ = 480
NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_number(name):
    """'D5', 'F#4', 'Bb3' -> MIDI note number (C4 = 60)."""
    letter = name[0]
    rest = name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + NOTE_NAMES[letter] + shift


def parse_line(text, start=0.0):
    """'D5:1 E5:.5 r:1 [D4 A4]:2' -> [(beat, length, [notes])]; returns (events, end beat).

    A token is a pitch, a chord in brackets or 'r' (rest), a colon and a length in beats.
    A '~' after the length ties the note over into the next token's length (same pitches).
    """
    events = []
    beat = start
    tokens = text.replace("[ ", "[").replace(" ]", "]")
    # chords may hold spaces: split by hand
    parts, depth, cur = [], 0, ""
    for ch in tokens:
        if ch == "[":
            depth += 1
        elif ch == "]":
            depth -= 1
        if ch.isspace() and depth == 0:
            if cur:
                parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur:
        parts.append(cur)
    for part in parts:
        pitch, length = part.rsplit(":", 1)
        length = float(length)
        if pitch == "r":
            beat += length
            continue
        if pitch.startswith("["):
            notes = [note_number(p) for p in pitch[1:-1].split()]
        else:
            notes = [note_number(pitch)]
        events.append((beat, length, notes))
        beat += length
    return events, beat


class Track:
    """One MIDI channel's events, in beats."""

    def __init__(self, channel, program=None, volume=100, pan=64, reverb=40, chorus=0, name=""):
        self.channel = channel
        self.name = name
        self.events = []  # (tick, order, bytes)
        self._order = 0
        self._cc(0, 7, volume)
        self._cc(0, 10, pan)
        self._cc(0, 91, reverb)
        self._cc(0, 93, chorus)
        if program is not None:
            self._add(0, bytes([0xC0 | channel, program]))

    def _add(self, tick, data):
        self.events.append((int(round(tick)), self._order, data))
        self._order += 1

    def _cc(self, beat, control, value):
        self._add(beat * PPQ, bytes([0xB0 | self.channel, control, max(0, min(127, int(value)))]))

    def cc(self, beat, control, value):
        self._cc(beat, control, value)

    def note(self, beat, length, notes, velocity=80, gate=0.95):
        """Notes sounding from `beat` for `length * gate` beats."""
        if isinstance(notes, int):
            notes = [notes]
        on = beat * PPQ
        off = (beat + max(length * gate, 0.05)) * PPQ
        for n in notes:
            vel = max(1, min(127, int(velocity)))
            self._add(on, bytes([0x90 | self.channel, n, vel]))
            self._add(off, bytes([0x80 | self.channel, n, 0]))

    def line(self, text, start, velocity=80, gate=0.95, transpose=0, accent=None):
        """Plays a parse_line text from `start`; `accent(beat)` may add to the velocity. Returns the end beat."""
        events, end = parse_line(text, start)
        for beat, length, notes in events:
            v = velocity + (accent(beat) if accent else 0)
            self.note(beat, length, [n + transpose for n in notes], v, gate)
        return end

    def encode(self):
        out = bytearray()
        if self.name:
            name = self.name.encode("ascii")
            out += b"\x00\xff\x03" + _varlen(len(name)) + name
        last = 0
        # note-offs before note-ons at the same tick, so a repeated note is not cut short
        for tick, _order, data in sorted(self.events, key=lambda e: (e[0], 0 if (e[2][0] & 0xF0) == 0x80 else 1, e[1])):
            out += _varlen(tick - last) + data
            last = tick
        out += b"\x00\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(out)) + bytes(out)


def _varlen(value):
    buf = [value & 0x7F]
    value >>= 7
    while value:
        buf.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(buf))


def write_midi(path, bpm, tracks):
    """Writes a format-1 file: a tempo track, then one track per Track."""
    tempo = 60_000_000 // bpm
    assert tempo * bpm == 60_000_000, "the tempo must be a whole number of microseconds per beat"
    head = b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big") + b"\x00\xff\x58\x04\x04\x02\x18\x08" + b"\x00\xff\x2f\x00"
    chunks = [b"MTrk" + struct.pack(">I", len(head)) + head] + [t.encode() for t in tracks]
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), PPQ))
        for c in chunks:
            f.write(c)
