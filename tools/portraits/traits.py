"""What each portrait shows: role, age, headgear, beard, colours, from the pack's data and a table of the
features the stories give the best-known men.

The pack gives the four abilities, the first year of service, the year of death and the chain of lords. From
them: the role (ruler, warrior in full armour, general, strategist, official), the age the portrait shows,
the faction colour of the trim and the backdrop. `FAMOUS` adds what the novels and plays fix for a face
(a red face and a long beard, a dark bristling one, an eye patch, a feather fan, pheasant plumes).
"""

import hashlib
import json
import os
import re
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OFFICERS_JSON = os.path.join(ROOT, "assets", "packs", "veltrim", "pack_v1", "data", "officers.json")
OFFICERS_TSV = os.path.join(ROOT, "tools", "pack_data", "officers.tsv")
DATA_SERVICE = os.path.join(ROOT, "src", "pack", "data_service.cpp")

# faction colours by leader name (the game's own table), the backdrop and trim of his men
FACTION_COLOURS = {
    "曹操": 0x1565C0, "曹丕": 0x1565C0, "刘备": 0xC62828, "刘禅": 0xC62828, "孙策": 0x2E7D32, "孙权": 0x2E7D32,
    "袁绍": 0x6A1B9A, "刘表": 0x880E4F, "刘琦": 0x880E4F, "吕布": 0xEF6C00, "韩玄": 0x00796B, "孟获": 0x33691E,
    "赵范": 0xFF7043, "袁术": 0xF9A825, "金旋": 0x9E9D24, "刘璋": 0x283593, "马腾": 0x5D4037, "公孙瓒": 0x00838F,
    "王朗": 0x78909C, "张鲁": 0x757575, "严白虎": 0x455A64, "刘繇": 0xD81B60, "刘度": 0xBF360C, "孔融": 0x689F38,
}

RULERS = {"曹操", "曹丕", "曹叡", "刘备", "刘禅", "孙策", "孙权", "袁绍", "袁术", "刘表", "刘璋", "马腾", "公孙瓒",
          "张鲁", "孟获", "刘繇", "孔融", "王朗", "严白虎", "刘度", "韩玄", "金旋", "吕布", "刘琦", "韩遂"}
EMPERORS = {"曹丕", "曹叡", "刘备", "刘禅", "孙权"}

# name -> features. Keys: age, face (red, dark, pale, tan), beard (none, moustache, goatee, three, long,
# full, bristle), beard_colour (black, grey, white, purple), hat (helmet, plume_helmet, lion_helmet,
# feather_crown, crown, mian, guan, lunjin, scarf, topknot, feathers, bald), body (armour, robe, nanman),
# metal (iron, silver, gold, bronze), robe colour name, extras (eyepatch, fan, big_ears, green_eyes,
# scar, bells, earrings, female, broad, brows, narrow_eyes, wide_eyes).
FAMOUS = {
    "关羽": dict(weapon="blade", age=48, face="red", beard="long", hat="scarf", robe="malachite", body="armour", metal="bronze",
               extras={"narrow_eyes", "brows"}),
    "张飞": dict(weapon="spear", age=42, face="dark", beard="bristle", hat="helmet", metal="iron", extras={"wide_eyes", "broad", "brows"}),
    "刘备": dict(age=44, beard="three", hat="mian", robe="cinnabar", extras={"big_ears"}),
    "曹操": dict(age=50, beard="goatee", hat="crown", robe="indigo", extras={"narrow_eyes"}),
    "孙权": dict(age=30, beard="full", beard_colour="purple", hat="crown", robe="malachite", extras={"green_eyes", "broad"}),
    "孙策": dict(weapon="spear", age=24, beard="moustache", hat="plume_helmet", metal="bronze", extras={"brows"}),
    "吕布": dict(weapon="halberd", age=34, beard="none", hat="feather_crown", metal="gold", robe="cinnabar", extras={"brows"}),
    "赵云": dict(weapon="spear", age=30, beard="none", hat="plume_helmet", metal="silver", robe="white"),
    "马超": dict(weapon="spear", age=28, beard="none", hat="lion_helmet", metal="silver", robe="white", extras={"brows"}),
    "黄忠": dict(weapon="blade", age=70, beard="long", beard_colour="white", hat="helmet", metal="bronze", extras={"brows"}),
    "严颜": dict(age=68, beard="full", beard_colour="white", hat="helmet", metal="iron"),
    "程普": dict(age=60, beard="full", beard_colour="grey", hat="helmet", metal="iron"),
    "黄盖": dict(age=60, beard="full", beard_colour="grey", hat="helmet", metal="bronze", extras={"scar"}),
    "张昭": dict(age=64, beard="long", beard_colour="white", hat="guan", robe="ochre"),
    "诸葛亮": dict(age=36, beard="three", hat="lunjin", robe="white", body="robe", extras={"fan"}),
    "庞统": dict(age=34, beard="full", hat="lunjin", robe="umber", body="robe", extras={"broad", "brows"}),
    "司马懿": dict(age=52, beard="three", hat="guan", robe="indigo", extras={"narrow_eyes"}),
    "周瑜": dict(age=30, beard="none", hat="guan", robe="cinnabar", body="robe"),
    "陆逊": dict(age=32, beard="moustache", hat="guan", robe="azurite", body="robe"),
    "夏侯惇": dict(age=44, beard="full", hat="helmet", metal="iron", extras={"eyepatch", "brows"}),
    "典韦": dict(weapon="halberd", age=36, face="dark", beard="bristle", hat="scarf", robe="umber", metal="iron",
               extras={"broad", "wide_eyes", "brows"}),
    "许褚": dict(weapon="blade", age=38, beard="full", hat="bald", metal="iron", extras={"broad", "wide_eyes"}),
    "甘宁": dict(weapon="blade", age=34, beard="moustache", hat="feathers", metal="bronze", extras={"bells", "brows"}),
    "太史慈": dict(weapon="spear", age=32, beard="goatee", hat="plume_helmet", metal="iron"),
    "孟获": dict(age=40, face="tan", beard="full", hat="feathers", body="nanman", extras={"earrings", "broad"}),
    "祝融": dict(age=30, face="tan", beard="none", hat="feathers", body="nanman", extras={"female", "earrings"}),
    "关平": dict(age=26, beard="none", hat="scarf", robe="malachite", metal="bronze"),
    "关兴": dict(age=22, beard="none", hat="scarf", robe="malachite", metal="bronze"),
    "关索": dict(age=20, beard="none", hat="topknot", robe="malachite", metal="silver"),
    "张苞": dict(age=22, face="dark", beard="none", hat="helmet", metal="iron", extras={"wide_eyes", "brows"}),
    "周仓": dict(age=38, face="dark", beard="bristle", hat="scarf", robe="umber", extras={"broad", "wide_eyes"}),
    "袁绍": dict(age=46, beard="three", hat="crown", robe="purple"),
    "袁术": dict(age=44, beard="goatee", hat="mian", robe="gamboge", extras={"narrow_eyes"}),
    "曹丕": dict(age=34, beard="moustache", hat="mian", robe="indigo"),
    "曹叡": dict(age=24, beard="none", hat="mian", robe="indigo"),
    "刘禅": dict(age=22, beard="none", hat="mian", robe="cinnabar", extras={"broad"}),
    "曹植": dict(age=24, beard="none", hat="guan", robe="azurite", body="robe"),
    "郭嘉": dict(age=32, beard="moustache", face="pale", hat="lunjin", robe="white", body="robe"),
    "贾诩": dict(age=58, beard="three", beard_colour="grey", hat="guan", robe="umber", extras={"narrow_eyes"}),
    "孔融": dict(age=56, beard="long", beard_colour="grey", hat="guan", robe="ochre"),
    "刘表": dict(age=60, beard="long", beard_colour="grey", hat="crown", robe="purple"),
    "马腾": dict(age=56, beard="full", beard_colour="grey", hat="helmet", metal="bronze"),
    "姜维": dict(weapon="spear", age=32, beard="moustache", hat="plume_helmet", metal="silver"),
    "邓艾": dict(age=50, beard="goatee", hat="helmet", metal="iron"),
    "魏延": dict(age=40, face="dark", beard="full", hat="helmet", metal="iron", extras={"brows", "narrow_eyes"}),
    "张辽": dict(weapon="blade", age=38, beard="goatee", hat="plume_helmet", metal="iron", extras={"brows"}),
    "颜良": dict(age=40, face="red", beard="full", hat="helmet", metal="bronze", extras={"wide_eyes"}),
    "文丑": dict(age=40, face="dark", beard="bristle", hat="helmet", metal="iron", extras={"broad"}),
    "高顺": dict(age=38, beard="goatee", hat="helmet", metal="iron", extras={"narrow_eyes"}),
    "庞德": dict(age=42, beard="full", hat="helmet", metal="iron", extras={"brows"}),
    "王平": dict(age=40, beard="goatee", hat="helmet", metal="iron"),
    "廖化": dict(age=56, beard="full", beard_colour="grey", hat="helmet", metal="iron"),
    "司马师": dict(age=32, beard="moustache", hat="guan", robe="indigo", extras={"scar", "narrow_eyes"}),
    "司马昭": dict(age=32, beard="goatee", hat="guan", robe="indigo"),
    "诸葛瑾": dict(age=48, beard="long", hat="guan", robe="azurite", extras={"broad"}),
    "诸葛恪": dict(age=30, beard="moustache", hat="guan", robe="azurite"),
    "鲁肃": dict(age=38, beard="three", hat="guan", robe="malachite", body="robe"),
    "吕蒙": dict(age=34, beard="goatee", hat="helmet", metal="bronze"),
    "徐庶": dict(age=34, beard="moustache", hat="scarf", robe="umber", body="robe"),
    "法正": dict(age=40, beard="goatee", hat="guan", robe="indigo", extras={"narrow_eyes"}),
    "马谡": dict(age=34, beard="moustache", hat="lunjin", robe="azurite", body="robe"),
    "马良": dict(age=32, beard="moustache", beard_colour="black", hat="lunjin", robe="white", body="robe",
               extras={"white_brows"}),
    "荀彧": dict(age=44, beard="three", hat="guan", robe="malachite", body="robe"),
    "荀攸": dict(age=50, beard="three", hat="guan", robe="umber", body="robe"),
    "程昱": dict(age=60, beard="long", beard_colour="grey", hat="guan", robe="indigo"),
    "陈宫": dict(age=42, beard="three", hat="guan", robe="umber", body="robe"),
    "田丰": dict(age=52, beard="three", beard_colour="grey", hat="guan", robe="purple", body="robe"),
    "张角": dict(age=50),
    "夏侯渊": dict(age=44, beard="full", hat="plume_helmet", metal="iron", extras={"brows"}),
    "徐晃": dict(age=42, beard="full", hat="helmet", metal="iron"),
    "张郃": dict(age=42, beard="goatee", hat="plume_helmet", metal="iron"),
    "曹仁": dict(age=44, beard="full", hat="helmet", metal="bronze"),
    "周泰": dict(age=36, beard="full", hat="helmet", metal="iron", extras={"scar"}),
    "丁奉": dict(age=40, beard="goatee", hat="helmet", metal="iron"),
    "公孙瓒": dict(age=40, beard="moustache", hat="plume_helmet", metal="silver", robe="white"),
}

PIGMENTS = {
    "cinnabar": (172, 58, 40), "vermilion": (196, 84, 52), "malachite": (58, 118, 88), "azurite": (48, 80, 134),
    "indigo": (44, 56, 86), "ochre": (178, 132, 64), "gamboge": (206, 164, 66), "umber": (112, 78, 52),
    "white": (226, 220, 204), "purple": (102, 62, 92), "teal": (48, 108, 112), "slate": (86, 92, 100),
}
METALS = {"iron": (82, 90, 98), "silver": (170, 176, 182), "gold": (196, 156, 64), "bronze": (150, 108, 58),
          "red_lacquer": (128, 44, 34), "black_lacquer": (52, 48, 50), "leather": (128, 92, 58),
          "steel": (116, 128, 140)}
TASSELS = [(184, 50, 36), (184, 50, 36), (40, 36, 34), (226, 220, 206), (206, 160, 60)]
WEAPONS = ["spear", "halberd", "blade", "sword", "spear", None]
SKINS = {"normal": (222, 184, 146), "pale": (232, 202, 170), "red": (178, 62, 44), "dark": (120, 86, 64),
         "tan": (176, 124, 84)}
HAIR = {"black": (34, 30, 28), "grey": (128, 124, 118), "white": (214, 210, 200), "purple": (92, 52, 76)}


def _seed(name):
    return int.from_bytes(hashlib.sha256(name.encode("utf-8")).digest()[:8], "big")


def portrait_names():
    """The officers with a portrait, from the program's own table, in its order."""
    text = open(DATA_SERVICE, encoding="utf-8").read()
    block = re.search(r"knownOfficerAvatars\(\)\s*\{.*?\{(.*?)\};", text, re.S).group(1)
    return re.findall(r'"([^"]+)"', block)


def load_records():
    officers = {o["name_simp"]: o for o in json.load(open(OFFICERS_JSON, encoding="utf-8"))["officers"]}
    years = {}
    for line in open(OFFICERS_TSV, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        cols = line.rstrip("\n").split("\t")
        years[cols[0]] = (int(float(cols[1])), int(float(cols[2])))
    return officers, years


@dataclass
class Look:
    name: str
    seed: int
    role: str
    age: int
    skin: tuple
    hair: tuple
    beard: str
    beard_colour: tuple
    hat: str
    body: str
    metal: tuple
    robe: tuple
    trim: tuple
    backdrop: tuple
    extras: set = field(default_factory=set)
    force: int = 50
    intelligence: int = 50
    # face shape
    weapon: str = None
    tassel: tuple = (184, 50, 36)
    nose: float = 1.0
    eye_h: float = 1.0
    eye_lift: float = 0.0
    smile: float = 0.0
    moustache: str = "droop"
    mouth: float = 1.0
    face_w: float = 0.15
    face_h: float = 0.19
    jaw: float = 0.5
    eye_gap: float = 0.065
    brow_tilt: float = 0.0
    turn: float = 0.0


def _mute(rgb, amount=0.35):
    """A faction colour made into a mineral pigment: less saturated, a little warmer."""
    r, g, b = rgb
    grey = 0.3 * r + 0.59 * g + 0.11 * b
    warm = (150, 120, 80)
    return tuple(int(c * (1 - amount) + grey * amount * 0.7 + w * amount * 0.3) for c, w in zip((r, g, b), warm))


def _hex(c):
    return ((c >> 16) & 255, (c >> 8) & 255, c & 255)


def look_for(name, record, years):
    rnd = _Rand(_seed(name))
    famous = FAMOUS.get(name, {})
    force = int(record.get("wu", 50)) if record else 50
    command = int(record.get("tong", 50)) if record else 50
    intel = int(record.get("zhi", 50)) if record else 50
    politics = int(record.get("zheng", 50)) if record else 50
    chain = [p.strip() for p in (record or {}).get("faction", "").split("→") if p.strip()]
    lord = next((l for l in reversed(chain) if l in FACTION_COLOURS), None)
    colour = _hex(FACTION_COLOURS[lord]) if lord else (120 + rnd.int(0, 60), 110, 96)

    appear, death = years.get(name, (200, 230))
    age = famous.get("age", int(max(18, min(68, 21 + (death - appear) * 0.55 + rnd.int(-4, 4)))))

    if name in RULERS:
        role = "ruler"
    elif force >= 78 and force >= intel + 5:
        role = "warrior"
    elif intel >= 80 and force < 62:
        role = "strategist"
    elif force >= 62 or command >= 76:
        role = "general"
    else:
        role = "official"

    extras = set(famous.get("extras", set()))
    female = "female" in extras

    body = famous.get("body")
    if body is None:
        body = "armour" if role in ("warrior", "general") or (role == "ruler" and force >= 80) else "robe"
    hat = famous.get("hat")
    if hat is None:
        if role == "ruler":
            hat = "mian" if name in EMPERORS else "crown"
        elif role == "warrior":
            hat = rnd.pick(["helmet", "plume_helmet", "helmet", "scarf", "headband"])
        elif role == "general":
            hat = rnd.pick(["helmet", "topknot", "guan", "scarf", "plume_helmet", "headband", "cap"])
        elif role == "strategist":
            hat = rnd.pick(["lunjin", "guan", "guan", "scarf"])
        else:
            hat = rnd.pick(["guan", "guan", "scarf", "lunjin", "cap"])

    beard = famous.get("beard")
    if beard is None:
        if female or age < 24:
            beard = "none"
        elif age < 32:
            beard = rnd.pick(["none", "moustache", "moustache", "goatee"])
        elif body == "armour":
            beard = rnd.pick(["full", "goatee", "full", "bristle", "three"]) if age >= 40 else rnd.pick(["goatee", "moustache", "full"])
        else:
            beard = rnd.pick(["three", "long", "goatee", "three"]) if age >= 40 else rnd.pick(["moustache", "goatee", "three"])
    hair_name = "black" if age < 52 else ("grey" if age < 62 else "white")
    beard_colour = HAIR[famous.get("beard_colour", hair_name)]

    skin_name = famous.get("face")
    if skin_name is None:
        skin_name = "pale" if body == "robe" and rnd.int(0, 2) == 0 else "normal"
    skin = SKINS[skin_name]
    jitter = rnd.int(-10, 10)
    skin = tuple(max(0, min(255, c + jitter + d)) for c, d in zip(skin, (rnd.int(-6, 6), rnd.int(-6, 6), 0)))

    metal = METALS[famous.get("metal", rnd.pick(["iron", "bronze", "steel", "red_lacquer", "black_lacquer", "leather",
                                                  "iron", "silver"]) if role != "ruler" else "gold")]
    weapon = famous.get("weapon")
    if weapon is None and body == "armour":
        weapon = rnd.pick(WEAPONS) if role != "ruler" else "sword"
    robe_name = famous.get("robe") or rnd.pick(["cinnabar", "malachite", "azurite", "indigo", "ochre", "umber",
                                                   "purple", "teal", "slate", "white", "vermilion"])
    robe = PIGMENTS[robe_name]
    trim = _mute(colour, 0.25)
    backdrop = _mute(colour, 0.35)

    broad = "broad" in extras
    look = Look(
        name=name, seed=_seed(name), role=role, age=age, skin=skin, hair=HAIR[hair_name], beard=beard,
        beard_colour=beard_colour, hat=hat, body=body, metal=metal, robe=robe, trim=trim, backdrop=backdrop,
        extras=extras, force=force, intelligence=intel, weapon=weapon, tassel=rnd.pick(TASSELS),
        nose=rnd.real(0.85, 1.2), mouth=rnd.real(0.8, 1.2) * (1.1 if broad else 1.0),
        face_w=(0.158 if broad else 0.142) + rnd.real(-0.012, 0.014) - (0.012 if female else 0),
        face_h=0.185 + rnd.real(-0.014, 0.016) - (0.008 if female else 0),
        eye_h=rnd.real(0.8, 1.2), eye_lift=rnd.real(-0.002, 0.005),
        smile=(politics - force) / 100 * 0.6 + rnd.real(-0.3, 0.3),
        moustache=rnd.pick(["droop", "short", "curl", "droop"]),
        jaw=(0.75 if broad else 0.45) + rnd.real(-0.15, 0.15) + (0.1 if force > 85 else 0) - (0.25 if female else 0),
        eye_gap=0.063 + rnd.real(-0.005, 0.006),
        brow_tilt=(force - intel) / 100 * 0.9 + rnd.real(-0.15, 0.15) + (0.4 if "brows" in extras else 0),
        turn=rnd.real(-1, 1),
    )
    return look


class _Rand:
    """A small deterministic generator (the same on every Python version)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF or 1

    def next(self):
        # xorshift64*
        x = self.state
        x ^= (x >> 12) & 0xFFFFFFFFFFFFFFFF
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= (x >> 27) & 0xFFFFFFFFFFFFFFFF
        self.state = x
        return ((x * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF) >> 11

    def real(self, lo, hi):
        return lo + (hi - lo) * (self.next() / float(1 << 53))

    def int(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)

    def pick(self, options):
        return options[self.next() % len(options)]
