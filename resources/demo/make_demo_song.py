#!/usr/bin/env python3
"""Writes demo.mid, the short demo song rendered by tools/demo.sh.

A format 1 Standard MIDI File of about half a minute in A minor: a
conductor track (tempo 100, slowing down over the last two bars), chords
on channel 1, bass on channel 2 and a melody on channel 3. The writer uses
running status, so the file also exercises that part of a reader.

    python3 resources/demo/make_demo_song.py   # rewrites demo.mid beside it
"""
import os
import struct

PPQ = 480
BEAT = PPQ
BAR = 4 * BEAT

NOTE = {name: number for number, name in enumerate(
    ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def note(name):
    """'A3' -> 57, 'C#4' -> 61 (middle C is C4 = 60)."""
    return NOTE[name[:-1]] + 12 * (int(name[-1]) + 1)


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def track_chunk(events):
    """events: (tick, order, bytes); note-offs sort before note-ons at a tick."""
    data = bytearray()
    tick = 0
    running = None
    for at, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += variable_length(at - tick)
        tick = at
        status = message[0]
        if status < 0xF0 and status == running:
            data += message[1:]
        else:
            data += message
            running = status if status < 0xF0 else None  # meta events cancel it
    data += variable_length(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def meta(kind, payload):
    return bytes([0xFF, kind]) + variable_length(len(payload)) + payload


def tempo(bpm):
    return meta(0x51, struct.pack(">I", round(60_000_000 / bpm))[1:])


def notes(channel, start, length, keys, velocity):
    """Note-on and note-off events (the off as a note-on of velocity 0)."""
    events = []
    for key in keys:
        events.append((start, 1, bytes([0x90 | channel, key, velocity])))
        events.append((start + length, 0, bytes([0x90 | channel, key, 0])))
    return events


CHORDS = [  # one chord per bar
    ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["C4", "E4", "G4"], ["G3", "B3", "D4"],
    ["A3", "C4", "E4"], ["F3", "A3", "C4"], ["C4", "E4", "G4"], ["E3", "G#3", "B3"],
    ["F3", "A3", "C4"], ["G3", "B3", "D4"], ["A3", "C4", "E4"], ["A3", "C4", "E4"],
]
BASS_ROOTS = ["A2", "F2", "C3", "G2", "A2", "F2", "C3", "E2", "F2", "G2", "A2", "A1"]

# Melody from bar 3 on: (bar, beat, length in beats, note).
MELODY = [
    (2, 0, 1, "E5"), (2, 1, 0.5, "D5"), (2, 1.5, 0.5, "C5"), (2, 2, 1.5, "D5"), (2, 3.5, 0.5, "E5"),
    (3, 0, 2, "D5"), (3, 2, 1, "B4"), (3, 3, 1, "G4"),
    (4, 0, 1.5, "A4"), (4, 1.5, 0.5, "C5"), (4, 2, 1, "E5"), (4, 3, 1, "A5"),
    (5, 0, 2, "F5"), (5, 2, 1, "E5"), (5, 3, 1, "C5"),
    (6, 0, 1, "E5"), (6, 1, 1, "G5"), (6, 2, 1, "E5"), (6, 3, 1, "C5"),
    (7, 0, 3, "B4"), (7, 3, 1, "G#4"),
    (8, 0, 1, "A4"), (8, 1, 1, "C5"), (8, 2, 2, "F5"),
    (9, 0, 1, "D5"), (9, 1, 1, "G5"), (9, 2, 1.5, "F5"), (9, 3.5, 0.5, "D5"),
    (10, 0, 2, "E5"), (10, 2, 1, "C5"), (10, 3, 1, "B4"),
    (11, 0, 4, "A4"),
]


def build():
    conductor = [
        (0, 0, meta(0x03, b"Quillmont demo")),
        (0, 0, meta(0x58, bytes([4, 2, 24, 8]))),  # 4/4
        (0, 0, tempo(100)),
    ]
    # A ritardando over the last two bars, a step each beat.
    for step, bpm in enumerate([96, 92, 88, 84, 80, 76, 72, 68]):
        conductor.append((10 * BAR + step * BEAT, 0, tempo(bpm)))

    chords = [(0, 0, meta(0x03, b"Chords"))]
    for bar, chord in enumerate(CHORDS):
        keys = [note(k) for k in chord]
        if bar == len(CHORDS) - 1:
            chords += notes(0, bar * BAR, BAR, keys + [note("A4")], 72)
        else:
            chords += notes(0, bar * BAR, 2 * BEAT - 30, keys, 70)
            chords += notes(0, bar * BAR + 2 * BEAT, 2 * BEAT - 30, keys, 62)

    bass = [(0, 0, meta(0x03, b"Bass"))]
    for bar, root_name in enumerate(BASS_ROOTS):
        root = note(root_name)
        if bar == len(BASS_ROOTS) - 1:
            bass += notes(1, bar * BAR, BAR, [root], 96)
            continue
        pattern = [(0, root), (1.5, root), (2, root + 7), (3, root + 12), (3.5, root + 7)]
        for beat, key in pattern:
            bass += notes(1, bar * BAR + int(beat * BEAT), BEAT // 2 - 20, [key], 92)

    melody = [(0, 0, meta(0x03, b"Melody"))]
    for bar, beat, length, name in MELODY:
        start = bar * BAR + int(beat * BEAT)
        melody += notes(2, start, int(length * BEAT) - 24, [note(name)], 100)

    tracks = [conductor, chords, bass, melody]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    return header + b"".join(track_chunk(t) for t in tracks)


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo.mid")
    with open(path, "wb") as out:
        out.write(build())
    print(path)
