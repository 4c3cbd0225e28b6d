#!/usr/bin/env python3
"""Paints the officer portraits into assets/officers/: one per name of the program's portrait table, plus
default.png (the stand-in for officers without one) and guider.png (the tutorial's advisor).

    python3 tools/portraits/make_portraits.py [--out assets/officers] [--sheet build/portraits_sheet.png] [NAME ...]

Names on the command line paint only those (for trying out a change). The pictures are 160 x 160: twice the
largest size the screens draw a portrait at (80 x 80 in the recruitment notice).
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import painter  # noqa: E402
import traits  # noqa: E402

SIZE = 160
FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


def special_looks(officers, years):
    """The stand-in and the advisor, built like an officer's look and then changed."""
    base = traits.look_for("default", None, years)
    base.role, base.body, base.hat, base.beard, base.extras = "silhouette", "armour", "helmet", "none", set()
    base.turn, base.face_w, base.jaw = 0.0, 0.148, 0.5
    base.backdrop = (170, 150, 120)
    guide = traits.look_for("guider", None, years)
    guide.role, guide.body, guide.hat, guide.beard, guide.age = "official", "robe", "lunjin", "long", 66
    guide.hair = guide.beard_colour = traits.HAIR["white"]
    guide.robe, guide.trim, guide.backdrop = traits.PIGMENTS["ochre"], (60, 90, 110), (150, 160, 140)
    guide.skin, guide.extras, guide.turn, guide.brow_tilt = traits.SKINS["normal"], {"white_brows"}, -0.5, -0.2
    return {"default": base, "guider": guide}


def contact_sheet(images, path):
    cols = 14
    cell = 96
    rows = (len(images) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * cell, rows * (cell + 18)), (40, 34, 30))
    font = ImageFont.truetype(FONT, 13) if os.path.exists(FONT) else ImageFont.load_default()
    d = ImageDraw.Draw(sheet)
    for i, (name, img) in enumerate(images):
        x, y = (i % cols) * cell, (i // cols) * (cell + 18)
        sheet.paste(img.resize((cell - 4, cell - 4), Image.LANCZOS), (x + 2, y + 2))
        d.text((x + cell // 2, y + cell + 8), name, fill=(230, 210, 170), font=font, anchor="mm")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    sheet.save(path)


def main():
    root = traits.ROOT
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=os.path.join(root, "assets", "officers"))
    ap.add_argument("--sheet", help="also write a contact sheet of every portrait to this PNG")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    officers, years = traits.load_records()
    names = traits.portrait_names()
    missing = [n for n in names if n not in officers]
    if missing:
        sys.exit(f"no officer record for {missing}")
    looks = {n: traits.look_for(n, officers[n], years) for n in names}
    looks.update(special_looks(officers, years))
    wanted = args.names or list(looks)
    os.makedirs(args.out, exist_ok=True)
    painted = []
    for name in wanted:
        img = painter.paint(looks[name], SIZE)
        img.save(os.path.join(args.out, name + ".png"), optimize=True)
        painted.append((name, img))
    if args.sheet:
        contact_sheet(painted, args.sheet)
    print(f"{len(painted)} portraits in {args.out}")


if __name__ == "__main__":
    main()
