#!/usr/bin/env python3
"""Checks the pictures, portraits and sounds of the asset bundle.

Every file the game loads by name must exist, decode and have the expected size and format:
the map picture and its small copy, the city and pass sprites, the chapter illustrations, the icons,
the officer portraits (the 159 names of the portrait set, default.png and guider.png) and the five tracks.
PNG files are inflated and their checksums verified; JPEG files are walked marker by marker to the end of
the image; MP3 files are walked frame by frame and M4A files box by box to find their length.
Python's standard library only. Prints one line per problem and a summary; exits 1 when anything is wrong.

Usage: python3 tools/validate_assets.py [bundle root, the folder holding assets/]
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from validate_pack import PORTRAITS  # noqa: E402  (the one portrait list of the pack checks)

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))

# name: (format, exact (w, h) or None, least side or None, needs transparency)
IMAGES = {
    'map_bk.jpg': ('jpeg', (9150, 5975), None, False),
    'map_bk_mini.png': ('png', None, 560, False),
    'city.png': ('png', None, 260, True),           # drawn up to 130 x 130
    'guanka.png': ('png', None, 68, True),          # drawn 60 x 33.75
    'icon_setting.png': ('png', None, 80, True),    # 40 x 40 button
    'fashion.png': ('png', None, 128, False),       # 64 x 64 panel buttons
    'cities.png': ('png', None, 128, False),
    'officer.png': ('png', None, 128, False),
    'icon_map.png': ('png', None, 80, True),        # 40 x 40
    'icon_city.png': ('png', None, 80, True),       # 40 x 40 and 36 x 36
    'qi.png': ('png', None, 44, True),              # 22 x 22
    'gong.png': ('png', None, 44, True),
    'qiang.png': ('png', None, 44, True),
}
INTROS = ['intro_ch%d.jpg' % k for k in range(1, 5)]
MAP_MINI_ASPECT = 9150 / 5975
MAP_MAX_BYTES = 16 * 1024 * 1024
PORTRAIT_MIN = 128
# track: (format, least seconds)
TRACKS = {
    'prefixbgm.mp3': ('mp3', 60.0),
    'openbgm.mp3': ('mp3', 60.0),
    'endbgm.m4a': ('m4a', 5.0),
    'overbgm.mp3': ('mp3', 5.0),
    'battle.mp3': ('mp3', 0.3),
}


class Bad(Exception):
    pass


# ---------------------------------------------------------------- pictures


def read_png(path):
    """(width, height, has_alpha) after inflating every row."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise Bad('not a PNG file')
    pos, idat, ihdr, trns = 8, [], None, False
    while pos < len(data):
        if pos + 8 > len(data):
            raise Bad('cut off inside a chunk header')
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            raise Bad('cut off inside chunk %r' % kind)
        crc = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xffffffff != crc:
            raise Bad('bad checksum in chunk %r' % kind)
        if kind == b'IHDR':
            ihdr = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'tRNS':
            trns = True
        elif kind == b'IEND':
            break
        pos += 12 + length
    else:
        raise Bad('no IEND chunk')
    if not ihdr or not idat:
        raise Bad('no header or no image data')
    w, h, depth, colour, _, _, interlace = ihdr
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if channels is None:
        raise Bad('unknown colour type %d' % colour)
    raw = zlib.decompress(b''.join(idat))
    if interlace == 0:
        row = (w * channels * depth + 7) // 8 + 1
        if len(raw) != row * h:
            raise Bad('image data holds %d bytes, %d expected' % (len(raw), row * h))
        if any(raw[k * row] > 4 for k in range(h)):
            raise Bad('unknown row filter')
    return w, h, colour in (4, 6) or trns


def read_jpeg(path):
    """(width, height) after walking every marker segment and the entropy-coded data to EOI."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'\xff\xd8':
        raise Bad('not a JPEG file')
    pos, size, seen_sos = 2, None, False
    while True:
        if pos + 2 > len(data):
            raise Bad('cut off before the end-of-image marker')
        if data[pos] != 0xFF:
            raise Bad('marker expected at byte %d' % pos)
        marker = data[pos + 1]
        if marker == 0xD9:
            break
        if marker == 0xFF:
            pos += 1
            continue
        if pos + 4 > len(data):
            raise Bad('cut off inside a marker segment')
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack('>HH', data[pos + 5:pos + 9])
            size = (w, h)
        pos += 2 + length
        if marker == 0xDA:
            seen_sos = True
            # Entropy-coded data runs to the next marker that is not a stuffed 0xFF00 or a restart.
            while True:
                nxt = data.find(b'\xff', pos)
                if nxt < 0 or nxt + 1 >= len(data):
                    raise Bad('cut off inside the image data')
                if data[nxt + 1] == 0 or 0xD0 <= data[nxt + 1] <= 0xD7:
                    pos = nxt + 2
                    continue
                pos = nxt
                break
    if not size or not seen_sos:
        raise Bad('no frame header or no scan')
    return size


# ---------------------------------------------------------------- sounds

MP3_RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}
MP3_KBPS_V1_L3 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
MP3_KBPS_V2_L3 = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]


def mp3_seconds(path):
    with open(path, 'rb') as f:
        data = f.read()
    pos = 0
    if data[:3] == b'ID3':
        size = data[6:10]
        pos = 10 + ((size[0] << 21) | (size[1] << 14) | (size[2] << 7) | size[3])
    frames, seconds = 0, 0.0
    while pos + 4 <= len(data):
        hdr = struct.unpack('>I', data[pos:pos + 4])[0]
        if hdr >> 21 != 0x7FF:
            if data[pos:pos + 3] == b'TAG' and len(data) - pos == 128:
                break
            raise Bad('no MPEG frame at byte %d' % pos)
        version = (hdr >> 19) & 3
        layer = (hdr >> 17) & 3
        rate_idx = (hdr >> 10) & 3
        kbps_idx = (hdr >> 12) & 15
        padding = (hdr >> 9) & 1
        if version == 1 or layer != 1 or rate_idx == 3 or kbps_idx in (0, 15):
            raise Bad('not an MPEG layer III frame at byte %d' % pos)
        rate = MP3_RATES[version][rate_idx]
        kbps = (MP3_KBPS_V1_L3 if version == 3 else MP3_KBPS_V2_L3)[kbps_idx]
        samples = 1152 if version == 3 else 576
        length = samples // 8 * kbps * 1000 // rate + padding
        pos += length
        frames += 1
        seconds += samples / rate
    if frames == 0:
        raise Bad('no audio frames')
    if pos > len(data):
        raise Bad('the last frame is cut off')
    return seconds


def m4a_seconds(path):
    with open(path, 'rb') as f:
        data = f.read()

    def boxes(start, end):
        pos = start
        while pos + 8 <= end:
            size, kind = struct.unpack('>I4s', data[pos:pos + 8])
            head = 8
            if size == 1:
                size = struct.unpack('>Q', data[pos + 8:pos + 16])[0]
                head = 16
            elif size == 0:
                size = end - pos
            if size < head or pos + size > end:
                raise Bad('box %r runs past its parent' % kind)
            yield kind, pos + head, pos + size
            pos += size

    top = {k: (s, e) for k, s, e in boxes(0, len(data))}
    if b'ftyp' not in top or b'moov' not in top or b'mdat' not in top:
        raise Bad('an MPEG-4 file needs ftyp, moov and mdat boxes')
    moov = {k: (s, e) for k, s, e in boxes(*top[b'moov'])}
    if b'mvhd' not in moov:
        raise Bad('no movie header')
    s, _ = moov[b'mvhd']
    if data[s] == 1:
        scale, duration = struct.unpack('>IQ', data[s + 20:s + 32])
    else:
        scale, duration = struct.unpack('>II', data[s + 12:s + 20])
    if scale == 0:
        raise Bad('time scale 0')
    if b'trak' not in moov:
        raise Bad('no track')
    return duration / scale


# ---------------------------------------------------------------- checks


def check(root):
    problems = []
    counted = 0

    def fail(name, text):
        problems.append('%s: %s' % (name, text))

    images = os.path.join(root, 'assets', 'images')
    for name, (fmt, exact, least, alpha) in sorted(IMAGES.items()):
        path = os.path.join(images, name)
        counted += 1
        try:
            if fmt == 'jpeg':
                w, h = read_jpeg(path)
                has_alpha = False
            else:
                w, h, has_alpha = read_png(path)
        except FileNotFoundError:
            fail(name, 'missing')
            continue
        except (Bad, zlib.error, struct.error) as e:
            fail(name, str(e))
            continue
        if exact and (w, h) != exact:
            fail(name, '%d x %d, %d x %d expected' % (w, h, exact[0], exact[1]))
        if least and min(w, h) < least and name != 'guanka.png':
            fail(name, '%d x %d, at least %d on each side expected' % (w, h, least))
        if name == 'guanka.png' and (w < 120 or h < least):
            fail(name, '%d x %d, at least 120 x 68 expected' % (w, h))
        if alpha and not has_alpha:
            fail(name, 'no transparency')
        if name == 'map_bk_mini.png' and abs(w / h - MAP_MINI_ASPECT) > 0.01:
            fail(name, 'not the map\'s shape: %d x %d' % (w, h))
        if name in ('icon_setting.png', 'fashion.png', 'cities.png', 'officer.png', 'icon_map.png', 'icon_city.png',
                    'qi.png', 'gong.png', 'qiang.png', 'city.png') and w != h:
            fail(name, 'not square: %d x %d' % (w, h))
    map_path = os.path.join(images, 'map_bk.jpg')
    if os.path.exists(map_path) and os.path.getsize(map_path) > MAP_MAX_BYTES:
        fail('map_bk.jpg', '%d bytes, more than %d' % (os.path.getsize(map_path), MAP_MAX_BYTES))
    for name in INTROS:
        counted += 1
        try:
            w, h = read_jpeg(os.path.join(images, name))
            if min(w, h) < 512:
                fail(name, '%d x %d, too small for the introduction screen' % (w, h))
        except FileNotFoundError:
            fail(name, 'missing')
        except (Bad, struct.error) as e:
            fail(name, str(e))

    officers = os.path.join(root, 'assets', 'officers')
    for name in list(PORTRAITS) + ['default', 'guider']:
        counted += 1
        path = os.path.join(officers, name + '.png')
        try:
            w, h, _ = read_png(path)
        except FileNotFoundError:
            fail('officers/%s.png' % name, 'missing')
            continue
        except (Bad, zlib.error, struct.error) as e:
            fail('officers/%s.png' % name, str(e))
            continue
        if w != h or w < PORTRAIT_MIN:
            fail('officers/%s.png' % name, '%d x %d, a square of at least %d expected' % (w, h, PORTRAIT_MIN))

    audio = os.path.join(root, 'assets', 'audio')
    for name, (fmt, least) in sorted(TRACKS.items()):
        counted += 1
        path = os.path.join(audio, name)
        try:
            seconds = mp3_seconds(path) if fmt == 'mp3' else m4a_seconds(path)
        except FileNotFoundError:
            fail('audio/' + name, 'missing')
            continue
        except (Bad, struct.error) as e:
            fail('audio/' + name, str(e))
            continue
        if seconds < least:
            fail('audio/' + name, '%.1f s long, at least %.1f s expected' % (seconds, least))
    return counted, problems


def main():
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else REPO
    counted, problems = check(root)
    for p in problems:
        print('FAIL ' + p)
    print('%d assets checked, %d problems' % (counted, len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
