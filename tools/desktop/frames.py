#!/usr/bin/env python3
"""Answers questions about window signatures recorded by xwatch (a grid of mean colours per line; a watch
file holds "T SIG" lines and "# T NAME" marks).

Usage: frames.py flash WATCH CHAPTER FACTION
           exit 1 when a sample between the faction page and the next screen shows the chapter screen
       frames.py stays WATCH CHAPTER FACTION FROM_MS
           exit 1 when a sample from FROM_MS on is not the chapter screen; with "reached" for FROM_MS, from
           the first sample that shows it on (a busy machine stretches a fade), and when none does
       frames.py distance SIG SIG
           prints the mean difference of two signatures (0..255), rounded
       frames.py intro SIG
           exit 0 when SIG shows the introduction (a wide window): the chronicle's area, the right 5/7 below
           the title bar, is nearly black, and the chapter's picture fills the left 2/7; prints both
CHAPTER and FACTION are signatures of those screens at rest. A sample shows the chapter screen when it is
nearer to it than half the distance between the chapter screen and the faction page: a fade between the
faction page and another screen never comes that near.
"""
import sys


def parse(sig):
    return bytes.fromhex(sig.split()[-1])


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def samples(path):
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                t, sig = line.split()
                yield float(t), parse(sig)


COLS, ROWS = 32, 20


def brightness(sig, cols, rows):
    cells = [sig[(r * COLS + c) * 3:(r * COLS + c) * 3 + 3] for r in rows for c in cols]
    return sum(sum(cell) / 3 for cell in cells) / len(cells)


def intro(sig):
    # Rows 2-17 leave out the title bar and the Skip button; the chronicle's text is thin gold on black,
    # where the map and the entry pages are bright all over.
    text = brightness(sig, range(10, COLS), range(2, 18))
    picture = brightness(sig, range(1, 8), range(3, 17))
    shown = text < 24 and picture > 2 * text + 15
    print(f"chronicle area {text:.1f}, picture {picture:.1f} of 255: {'the introduction' if shown else 'not the introduction'}")
    return 0 if shown else 1


def main():
    if sys.argv[1:2] == ["intro"]:
        return intro(parse(sys.argv[2]))
    if sys.argv[1:2] == ["distance"]:
        print(round(distance(parse(sys.argv[2]), parse(sys.argv[3]))))
        return 0
    what, watch, chapter, faction = sys.argv[1:5]
    chapter, faction = parse(chapter), parse(faction)
    near = distance(chapter, faction) / 2
    rows = list(samples(watch))
    if not rows:
        print("no samples")
        return 1
    if what == "flash":
        shown = [(t, distance(s, chapter)) for t, s in rows if distance(s, chapter) < near]
        last = rows[-1][1]
        if shown:
            print(f"the chapter screen showed from {shown[0][0]:.0f} to {shown[-1][0]:.0f} ms "
                  f"({len(shown)} of {len(rows)} samples)")
            return 1
        closest = min(distance(s, chapter) for _, s in rows)
        print(f"never nearer to the chapter screen than {closest:.1f} (threshold {near:.1f}, {len(rows)} samples); "
              f"ended {distance(last, faction):.1f} from the faction page")
        return 0
    if what == "stays":
        if sys.argv[5] == "reached":
            reached = [t for t, s in rows if distance(s, chapter) < near]
            if not reached:
                print(f"never the chapter screen ({len(rows)} samples, nearest "
                      f"{min(distance(s, chapter) for _, s in rows):.1f}, threshold {near:.1f})")
                return 1
            start = reached[0]
        else:
            start = float(sys.argv[5])
        late = [(t, s) for t, s in rows if t >= start]
        away = [(t, distance(s, chapter)) for t, s in late if distance(s, chapter) >= near]
        if not late:
            print("no samples that late")
            return 1
        if away:
            print(f"not the chapter screen at {away[0][0]:.0f} ms (distance {away[0][1]:.1f}, threshold {near:.1f})")
            return 1
        print(f"the chapter screen from {start:.0f} ms on ({len(late)} samples)")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
