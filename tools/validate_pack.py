#!/usr/bin/env python3
"""Checks the static data of the asset pack (cities, roads, officers, scenarios).

Reads the four files the way the game reads them and checks that they agree with each other:
formats and key order, unique ids and names, links against roads, a connected road graph,
every reference resolving, capitals, counts, the portrait set and the chapter leaders, and every
check of the scenario reader. Prints a summary; exits with status 1 when anything is wrong.

Usage: python3 tools/validate_pack.py [data folder]
"""
import json
import math
import os
import re
import sys
from collections import Counter, deque

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
DEFAULT_DATA = os.path.join(REPO, 'assets', 'packs', 'veltrim', 'pack_v1', 'data')

GRID_X = (4, 370)
GRID_Y = (9, 248)
CITY_TYPES = {0, 1, 2, 3, 4}
ROAD_TYPES = ('官道', '一般道路', '小道', '大江水路', '水路', '小河水路')
ALIAS_GROUPS = [
    ['蜀汉', '刘备', '刘禅'],
    ['曹魏', '曹操', '曹丕'],
    ['孙吴', '孙策', '孙权'],
    ['东汉朝廷', '东汉'],
]
COLOUR_TABLE_LEADERS = [
    '曹操', '曹丕', '刘备', '刘禅', '孙策', '孙权', '袁绍', '刘表', '刘琦', '吕布', '韩玄', '孟获',
    '赵范', '袁术', '金旋', '刘璋', '马腾', '公孙瓒', '王朗', '张鲁', '严白虎', '刘繇', '刘度', '孔融',
]
CHAPTER_TABLE = {
    1: ['曹操', '袁绍', '刘璋', '刘表', '孙策', '袁术', '马腾', '吕布', '刘勋', '刘备', '张鲁', '公孙瓒',
        '刘繇', '刘度', '金旋', '王朗', '韩玄', '孔融', '严白虎', '郭汜', '李傕', '张绣'],
    2: ['曹操', '孙权', '马腾', '刘璋', '刘备', '张鲁', '韩玄', '刘度', '金旋', '孟获', '刘琦'],
    3: ['曹操', '孙权', '刘备', '刘璋', '张鲁', '孟获'],
    4: ['曹丕', '孙权', '刘禅', '孟获'],
}
CHAPTER_YEARS = {1: 196, 2: 208, 3: 212, 4: 225}
PORTRAITS = (
    '丁奉 严白虎 乐进 于禁 公孙瓒 关平 关羽 凌统 刘勋 刘备 刘封 刘度 刘琦 刘璋 刘禅 刘繇 刘表 司马懿 吕布 吕蒙 '
    '周仓 周泰 周瑜 夏侯尚 夏侯惇 夏侯渊 孔融 孙乾 孙恒 孙权 孙瑜 孙策 孙韶 孟获 庞统 张昭 张纮 张绣 张辽 张郃 '
    '张飞 张鲁 徐庶 徐晃 徐盛 文聘 曹丕 曹仁 曹操 曹洪 曹纯 李傕 李典 满宠 牛金 王朗 甘宁 程昱 程普 糜竺 糜芳 '
    '荀彧 荀攸 蒋钦 蔡瑁 袁术 袁绍 许褚 诸葛亮 诸葛瑾 贾诩 赵云 郭汜 金旋 陆逊 陈宫 陈武 陈登 韩玄 马腾 马超 '
    '魏延 鲁肃 黄忠 黄盖 法正 关兴 雷铜 冷苞 李恢 马良 马谡 孟达 吴兰 严颜 张苞 张任 张松 黄祖 蒯越 蒯良 凌操 '
    '刘磐 韩遂 马岱 庞德 张卫 杨昂 阎圃 刘贤 刑道荣 巩志 太史慈 张英 笮融 武安国 高顺 颜良 文丑 公孙越 审配 '
    '田丰 郭图 袁尚 袁谭 纪灵 逢纪 袁胤 张勋 伍习 李别 李暹 严舆 周昕 曹叡 曹休 曹彰 曹真 曹植 邓艾 关索 郭淮 '
    '郝昭 姜维 廖化 司马师 司马昭 王双 夏侯霸 赵广 赵统 朱桓 诸葛恪 祝融 王平 孙桓 郭嘉 简雍 典韦'
).split()

CITY_KEYS = ['idx', 'name_simp', 'name_trad', 'name_ja', 'x', 'y', 'production_max', 'troops_max',
             'city_type', 'city_type_name', 'links']
ROAD_KEYS = ['from_city_idx', 'to_city_idx', 'road_type', 'waypoints', 'is_blocked', 'travel_cost']
WAYPOINT_KEYS = ['x', 'y', 'index']
MASTER_KEYS = ['id', 'name_simp', 'name_trad', 'name_ja', 'wu', 'tong', 'zhi', 'zheng', 'note', 'note_trad',
               'note_ja', 'note_en', 'faction']
CHAPTER_KEYS = ['chapter', 'title', 'title_trad', 'title_ja', 'start_date', 'factions', 'cities', 'officers']
FACTION_KEYS = ['id', 'name', 'capital_city_idx', 'capital_name', 'city_count', 'officer_count', 'funds_init',
                'reserve_cavalry_init', 'reserve_archer_init', 'reserve_spearman_init']
CITY_OWNERSHIP_KEYS = ['idx', 'name', 'owner_id', 'production_init', 'city_soldiers_init', 'disaster', 'rise_rate']
OFFICER_KEYS = ['name', 'officer_id', 'status', 'faction_id', 'scheduled_faction_id', 'scheduled_faction_name',
                'appear_year', 'preferred_faction_ids', 'preferred_faction_names', 'first_login_chapter',
                'join_event', 'fallback_rule', 'deceased_before_chapter', 'first_appear_chapter']
STATUS_TEXTS = {'initial': 'initial', 'can_join_mid_chapter': 'canJoinMidChapter', 'unavailable': 'unavailable',
                'deceased': 'unavailable', 'not_yet_appeared': 'notYetAppeared', 'available': 'available'}


class FormatError(Exception):
    """A fault that the scenario reader reports with one of its messages."""


def type_name(v):
    if v is None:
        return 'null'
    if isinstance(v, bool):
        return 'bool'
    if isinstance(v, (int, float)):
        return 'number'
    if isinstance(v, str):
        return 'string'
    if isinstance(v, list):
        return 'array'
    return 'object'


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def is_int(v):
    """A JSON integer (no fraction) that is not a truth value."""
    return isinstance(v, int) and not isinstance(v, bool)


def as_int(v):
    """The scenario reader's integer: a number, truncated toward zero; anything else is None."""
    if not is_number(v):
        return None
    if isinstance(v, float) and not math.isfinite(v):
        return None
    return int(v)


class Checker:
    def __init__(self, data_dir):
        self.data_dir = data_dir
        self.errors = []
        self.notes = []

    def error(self, where, msg):
        self.errors.append(f'{where}: {msg}')

    def load(self, name):
        path = os.path.join(self.data_dir, name)
        try:
            with open(path, encoding='utf-8') as f:
                return json.load(f)
        except (OSError, ValueError) as e:
            self.error(name, f'cannot be read as JSON: {e}')
            return None

    def check_key_order(self, where, obj, order):
        known = [k for k in obj if k in order]
        if known != sorted(known, key=order.index):
            self.error(where, f'keys out of order: {list(obj)}')
        unknown = [k for k in obj if k not in order]
        if unknown:
            self.error(where, f'unknown keys {unknown}')

    # ---- cities.json --------------------------------------------------------------------------
    def check_cities(self, cities):
        if not isinstance(cities, list):
            self.error('cities.json', 'top level must be an array')
            return {}
        by_idx = {}
        names = Counter()
        for i, c in enumerate(cities):
            where = f'cities.json[{i}]'
            if not isinstance(c, dict):
                self.error(where, 'element must be an object')
                continue
            self.check_key_order(where, c, CITY_KEYS)
            ok = True
            for key, test, what in (('idx', is_int, 'an integer'), ('name_simp', lambda v: isinstance(v, str), 'a text'),
                                    ('x', is_int, 'an integer'), ('y', is_int, 'an integer'),
                                    ('production_max', is_int, 'an integer'), ('troops_max', is_number, 'a number'),
                                    ('city_type', is_int, 'an integer'),
                                    ('city_type_name', lambda v: isinstance(v, str), 'a text'),
                                    ('links', lambda v: isinstance(v, str), 'a text')):
                if not test(c.get(key)):
                    self.error(where, f'"{key}" must be {what}, got {type_name(c.get(key))}')
                    ok = False
            for key in ('name_trad', 'name_ja'):
                if key in c and c[key] is not None and not isinstance(c[key], str):
                    self.error(where, f'"{key}" must be a text')
            if not ok:
                continue
            where = f'city {c["idx"]} {c["name_simp"]}'
            if c['idx'] in by_idx:
                self.error(where, 'duplicate idx')
            by_idx[c['idx']] = c
            names[c['name_simp']] += 1
            if not c['name_simp'].strip():
                self.error(where, 'empty name')
            if not c.get('name_trad') or not c.get('name_ja'):
                self.error(where, 'traditional and Japanese names are expected')
            if not (GRID_X[0] <= c['x'] <= GRID_X[1] and GRID_Y[0] <= c['y'] <= GRID_Y[1]):
                self.error(where, f'position ({c["x"]}, {c["y"]}) outside the grid box')
            if c['city_type'] not in CITY_TYPES:
                self.error(where, f'city_type {c["city_type"]} not in 0..4')
            if c['production_max'] <= 0 or c['troops_max'] <= 0:
                self.error(where, 'production_max and troops_max must be positive')
            links = []
            for part in c['links'].split('|'):
                if part == '':
                    continue
                if not re.fullmatch(r'-?[0-9]+', part):
                    self.error(where, f'link "{part}" is not an integer')
                    continue
                links.append(int(part))
            c['_links'] = links
        for n, k in names.items():
            if k > 1:
                self.error('cities.json', f'simplified name {n} used {k} times')
        for c in by_idx.values():
            where = f'city {c["idx"]} {c["name_simp"]}'
            links = c.get('_links', [])
            if len(set(links)) != len(links):
                self.error(where, 'a link is listed twice')
            for l in links:
                if l == c['idx']:
                    self.error(where, 'links to itself')
                elif l not in by_idx:
                    self.error(where, f'link {l} names no city')
        return by_idx

    # ---- roads.json ---------------------------------------------------------------------------
    def check_roads(self, roads, cities):
        if not isinstance(roads, list):
            self.error('roads.json', 'top level must be an array')
            return []
        good = []
        pairs = Counter()
        for i, r in enumerate(roads):
            where = f'roads.json[{i}]'
            if not isinstance(r, dict):
                self.error(where, 'element must be an object')
                continue
            self.check_key_order(where, r, ROAD_KEYS)
            if not is_int(r.get('from_city_idx')) or not is_int(r.get('to_city_idx')):
                self.error(where, 'from_city_idx and to_city_idx must be integers')
                continue
            a, b = r['from_city_idx'], r['to_city_idx']
            where = f'road {a}-{b}'
            if a not in cities or b not in cities:
                self.error(where, 'an end names no city')
                continue
            if a == b:
                self.error(where, 'both ends are the same city')
            if r.get('road_type') not in ROAD_TYPES:
                self.error(where, f'road_type {r.get("road_type")!r} is not one of {ROAD_TYPES}')
            if not isinstance(r.get('is_blocked', False), bool):
                self.error(where, 'is_blocked must be a truth value')
            cost = r.get('travel_cost', 1.0)
            if not is_number(cost) or not cost > 0:
                self.error(where, 'travel_cost must be a positive number')
            wps = r.get('waypoints', [])
            if not isinstance(wps, list):
                self.error(where, 'waypoints must be a list')
                wps = []
            for k, w in enumerate(wps):
                if not isinstance(w, dict):
                    self.error(where, f'waypoint {k} must be an object')
                    continue
                self.check_key_order(f'{where} waypoint {k}', w, WAYPOINT_KEYS)
                if not is_number(w.get('x')) or not is_number(w.get('y')) or not is_int(w.get('index')):
                    self.error(where, f'waypoint {k} needs numbers x, y and an integer index')
                elif not (GRID_X[0] <= w['x'] <= GRID_X[1] and GRID_Y[0] <= w['y'] <= GRID_Y[1]):
                    self.error(where, f'waypoint {k} outside the grid box')
            pairs[frozenset((a, b))] += 1
            good.append(r)
        for pair, k in pairs.items():
            if k > 1:
                self.error('roads.json', f'{k} roads join {sorted(pair)}')
        return good

    def check_links_and_graph(self, cities, roads):
        neighbours = {i: set() for i in cities}
        open_graph = {i: set() for i in cities}
        for r in roads:
            a, b = r['from_city_idx'], r['to_city_idx']
            neighbours[a].add(b)
            neighbours[b].add(a)
            if not r.get('is_blocked', False):
                open_graph[a].add(b)
                open_graph[b].add(a)
        for idx, c in cities.items():
            links = set(c.get('_links', []))
            if links != neighbours[idx]:
                self.error(f'city {idx} {c["name_simp"]}',
                           f'links {sorted(links)} disagree with its roads {sorted(neighbours[idx])}')
            if not neighbours[idx]:
                self.error(f'city {idx} {c["name_simp"]}', 'has no road')
        components = []
        seen = set()
        for start in cities:
            if start in seen:
                continue
            part = [start]
            seen.add(start)
            queue = deque([start])
            while queue:
                for n in open_graph[queue.popleft()]:
                    if n not in seen:
                        seen.add(n)
                        part.append(n)
                        queue.append(n)
            components.append(part)
        components.sort(key=len, reverse=True)
        for part in components[1:]:
            self.error('roads.json', 'road graph not connected; cut off: '
                       + ', '.join(cities[i]['name_simp'] for i in part))

    # ---- officers.json ------------------------------------------------------------------------
    def check_officers(self, data, faction_names):
        if not isinstance(data, dict) or not isinstance(data.get('officers'), list):
            self.error('officers.json', 'must be an object whose "officers" is an array')
            return {}
        masters = {}
        names = Counter()
        for i, o in enumerate(data['officers']):
            where = f'officers.json[{i}]'
            if not isinstance(o, dict):
                self.error(where, 'element must be an object')
                continue
            self.check_key_order(where, o, MASTER_KEYS)
            if not is_int(o.get('id')):
                self.error(where, '"id" must be an integer (the game would skip this record)')
                continue
            where = f'officer {o["id"]}'
            if o['id'] in masters:
                self.error(where, 'duplicate id')
            masters[o['id']] = o
            if not isinstance(o.get('name_simp'), str) or not o['name_simp'].strip():
                self.error(where, '"name_simp" must be a non-empty text')
                continue
            where = f'officer {o["id"]} {o["name_simp"]}'
            names[o['name_simp']] += 1
            for key in ('wu', 'tong', 'zhi', 'zheng'):
                v = o.get(key)
                if not is_int(v):
                    self.error(where, f'"{key}" must be an integer, got {type_name(v)}')
                elif not 0 <= v <= 100:
                    self.error(where, f'"{key}" {v} outside 0..100')
            for key in ('name_trad', 'name_ja', 'note', 'note_trad', 'note_ja', 'note_en', 'faction'):
                if key in o and not isinstance(o[key], str):
                    self.error(where, f'"{key}" must be a text')
            notes = [k for k in ('note', 'note_trad', 'note_ja', 'note_en') if o.get(k)]
            if notes and len(notes) != 4:
                self.error(where, f'notes must come in all four languages, has {notes}')
            chain = o.get('faction')
            if isinstance(chain, str):
                parts = [p.strip() for p in chain.split('→') if p.strip()]
                if not parts:
                    self.error(where, 'empty "faction" chain')
                for p in parts:
                    if p not in faction_names:
                        self.error(where, f'lord "{p}" of the faction chain names no faction nor alias')
        for n, k in names.items():
            if k > 1:
                self.error('officers.json', f'simplified name {n} used {k} times')
        by_name = {o['name_simp']: o for o in masters.values() if isinstance(o.get('name_simp'), str)}
        for n in PORTRAITS:
            if n not in by_name:
                self.error('officers.json', f'portrait name {n} has no officer')
        for n in COLOUR_TABLE_LEADERS + [x for v in CHAPTER_TABLE.values() for x in v]:
            if n not in by_name:
                self.error('officers.json', f'leader {n} has no officer')
        return masters

    # ---- scenarios.json: the reader's own checks ----------------------------------------------
    def read_scenario_init(self, data):
        """Emulates the scenario reader: raises FormatError (or TypeError) at the first fault."""
        if not isinstance(data, dict):
            raise TypeError('scenarios.json top level must be an object')
        if as_int(data.get('version')) is None:
            raise FormatError('scenario_init.version must be an int, got ' + type_name(data.get('version')))
        if not isinstance(data.get('scenarios'), list):
            raise FormatError('scenario_init.scenarios must be a list')
        for ch in data['scenarios']:
            if not isinstance(ch, dict):
                raise TypeError('a scenario element is not an object')
            self.read_chapter(ch)

    def read_chapter(self, ch):
        for key, test, msg in (('chapter', lambda v: as_int(v) is not None, 'scenario.chapter must be an int, got '),
                               ('title', lambda v: isinstance(v, str), 'scenario.title must be a string, got '),
                               ('start_date', lambda v: isinstance(v, str), 'scenario.start_date must be a string, got ')):
            if not test(ch.get(key)):
                raise FormatError(msg + type_name(ch.get(key)))
        for key in ('factions', 'cities', 'officers'):
            if not isinstance(ch.get(key), list):
                raise FormatError(f'scenario.{key} must be a list')
        for key in ('title_trad', 'title_ja'):
            if key in ch and ch[key] is not None and not isinstance(ch[key], str):
                raise TypeError(f'scenario.{key} must be a string')
        for f in ch['factions']:
            if not isinstance(f, dict):
                raise TypeError('a faction element is not an object')
            for key in FACTION_KEYS:
                text = key in ('name', 'capital_name')
                v = f.get(key)
                if text and not isinstance(v, str):
                    raise FormatError(f'faction.{key} must be a string, got {type_name(v)}')
                if not text and as_int(v) is None:
                    raise FormatError(f'faction.{key} must be an int, got {type_name(v)}')
        for c in ch['cities']:
            if not isinstance(c, dict):
                raise TypeError('a city element is not an object')
            if as_int(c.get('idx')) is None:
                raise FormatError('city.idx must be an int, got ' + type_name(c.get('idx')))
            if not isinstance(c.get('name'), str):
                raise FormatError('city.name must be a string, got ' + type_name(c.get('name')))
            owner = c.get('owner_id')
            if owner == '':
                owner = None
            if owner is not None and as_int(owner) is None:
                raise FormatError('city.owner_id must be int or null, got ' + type_name(owner))
        for o in ch['officers']:
            if not isinstance(o, dict):
                raise TypeError('an officer element is not an object')
            self.read_officer(o)

    def read_officer(self, o):
        if not isinstance(o.get('name'), str):
            raise FormatError('officer.name must be a string, got ' + type_name(o.get('name')))
        if as_int(o.get('officer_id')) is None:
            raise FormatError('officer.officer_id must be an int, got ' + type_name(o.get('officer_id')))
        if not isinstance(o.get('status'), str):
            raise FormatError('officer.status must be a string, got ' + type_name(o.get('status')))
        if o['status'] not in STATUS_TEXTS:
            raise FormatError('Unknown officer status: ' + o['status'])
        status = STATUS_TEXTS[o['status']]
        if status == 'initial' and as_int(o.get('faction_id')) is None:
            raise FormatError('officer.faction_id is required when status is "initial", got '
                              + type_name(o.get('faction_id')))
        if status == 'canJoinMidChapter':
            if as_int(o.get('appear_year')) is None:
                raise FormatError('officer.appear_year is required when status is "can_join_mid_chapter"')
            name = o.get('scheduled_faction_name')
            if as_int(o.get('scheduled_faction_id')) is None and not (isinstance(name, str) and name != ''):
                raise FormatError('officer.scheduled_faction_id or officer.scheduled_faction_name is required '
                                  'when status is "can_join_mid_chapter"')
        if o.get('fallback_rule') is not None:
            rule = o['fallback_rule']
            if not isinstance(rule, dict):
                raise FormatError('officer.fallback_rule must be an object, got ' + type_name(rule))
            if not isinstance(rule.get('if_faction_destroyed'), str):
                raise FormatError('fallback_rule.if_faction_destroyed must be a string, got '
                                  + type_name(rule.get('if_faction_destroyed')))
        ids = o.get('preferred_faction_ids')
        if ids is not None:
            if not isinstance(ids, list):
                raise FormatError('officer.preferred_faction_ids must be a list, got ' + type_name(ids))
            for v in ids:
                if as_int(v) is None:
                    raise FormatError('officer.preferred_faction_ids elements must be int, got ' + type_name(v))
        names = o.get('preferred_faction_names')
        if names is not None:
            if not isinstance(names, list):
                raise FormatError('officer.preferred_faction_names must be a list, got ' + type_name(names))
            for v in names:
                if not isinstance(v, str):
                    raise FormatError('officer.preferred_faction_names elements must be string, got ' + type_name(v))
        for key in ('faction_id', 'scheduled_faction_id', 'appear_year', 'first_login_chapter',
                    'deceased_before_chapter', 'first_appear_chapter'):
            if o.get(key) is not None and as_int(o[key]) is None:
                raise TypeError(f'officer.{key} must be an integer')
        for key in ('scheduled_faction_name', 'join_event'):
            if o.get(key) is not None and not isinstance(o[key], str):
                raise TypeError(f'officer.{key} must be a string')

    # ---- scenarios.json: agreement with the other files ----------------------------------------
    def check_scenarios(self, data, cities, masters):
        summary = []
        try:
            self.read_scenario_init(data)
        except (FormatError, TypeError) as e:
            self.error('scenarios.json', f'the reader fails: {e}')
            return summary
        if not is_int(data['version']):
            self.error('scenarios.json', '"version" should be a whole number')
        numbers = [as_int(ch['chapter']) for ch in data['scenarios']]
        for n, k in Counter(numbers).items():
            if k > 1:
                self.error('scenarios.json', f'chapter {n} appears {k} times')
        for n, year in CHAPTER_YEARS.items():
            if n not in numbers:
                self.error('scenarios.json', f'chapter {n} ({year}) is missing')
        master_by_name = {o.get('name_simp'): o for o in masters.values()}
        for ch in data['scenarios']:
            summary.append(self.check_chapter(ch, cities, masters, master_by_name))
        leaders = {f['name'] for ch in data['scenarios'] for f in ch['factions']}
        noted = {o.get('name_simp') for o in masters.values() if o.get('note')}
        for name in sorted(leaders - noted):
            self.error('officers.json', f'faction leader {name} has no notes')
        if len(noted - leaders) < 60:
            self.error('officers.json', f'only {len(noted - leaders)} officers besides the leaders have notes')
        return summary

    def check_chapter(self, ch, cities, masters, master_by_name):
        n = as_int(ch['chapter'])
        where = f'chapter {n}'
        self.check_key_order(where, ch, CHAPTER_KEYS)
        for key in ('title_trad', 'title_ja'):
            if not ch.get(key):
                self.error(where, f'"{key}" is expected')
        m = re.fullmatch(r'(\d{1,4})-(\d{1,2})-(\d{1,2})', ch['start_date'])
        start = None
        if not m:
            self.error(where, f'start_date {ch["start_date"]!r} is not year-month-day')
        else:
            start = tuple(int(g) for g in m.groups())
            if not (1 <= start[1] <= 12 and 1 <= start[2] <= 31):
                self.error(where, f'start_date {ch["start_date"]!r} is not a date')
            if n in CHAPTER_YEARS and start[0] != CHAPTER_YEARS[n]:
                self.error(where, f'starts in {start[0]}, expected {CHAPTER_YEARS[n]}')

        factions = {}
        for f in ch['factions']:
            self.check_key_order(f'{where} faction {f.get("name")}', f, FACTION_KEYS)
            fid = as_int(f['id'])
            if fid in factions:
                self.error(where, f'faction id {fid} used twice')
            if not 0 < fid < 10000:
                self.error(where, f'faction id {fid} outside 1..9999')
            factions[fid] = f
        for name, k in Counter(f['name'] for f in ch['factions']).items():
            if k > 1:
                self.error(where, f'faction name {name} used twice')
        faction_names = {f['name'] for f in ch['factions']}
        for leader in CHAPTER_TABLE.get(n, []):
            if leader not in faction_names:
                self.error(where, f'leader {leader} of the chapter table has no faction')

        owned = Counter()
        listed = Counter()
        for c in ch['cities']:
            self.check_key_order(f'{where} city {c.get("name")}', c, CITY_OWNERSHIP_KEYS)
            idx = as_int(c['idx'])
            cw = f'{where} city {idx} {c["name"]}'
            listed[idx] += 1
            city = cities.get(idx)
            if city is None:
                self.error(cw, 'names no city of cities.json')
                continue
            if c['name'] != city['name_simp']:
                self.error(cw, f'name differs from cities.json ({city["name_simp"]})')
            owner = c.get('owner_id')
            if owner == '':
                owner = None
            if owner is not None:
                owner = as_int(owner)
                if owner not in factions:
                    self.error(cw, f'owner {owner} is no faction of the chapter')
                owned[owner] += 1
            for key, lo, hi in (('production_init', 0, city['production_max']),
                                ('city_soldiers_init', 0, city['troops_max']),
                                ('disaster', 0, 200), ('rise_rate', -99, 100)):
                v = c.get(key)
                if v is None:
                    continue
                if not is_int(v):
                    self.error(cw, f'"{key}" should be an integer')
                elif not lo <= v <= hi:
                    self.error(cw, f'"{key}" {v} outside {lo}..{hi}')
        for idx, k in listed.items():
            if k > 1:
                self.error(where, f'city {idx} listed {k} times')
        for idx, city in cities.items():
            if idx not in listed:
                self.error(where, f'city {idx} {city["name_simp"]} has no start state')

        initial = Counter()
        seen_ids = Counter()
        for o in ch['officers']:
            self.check_key_order(f'{where} officer {o.get("name")}', o, OFFICER_KEYS)
            oid = as_int(o['officer_id'])
            ow = f'{where} officer {oid} {o["name"]}'
            seen_ids[oid] += 1
            master = masters.get(oid)
            if master is None:
                self.error(ow, 'officer_id names no record of officers.json')
            elif master.get('name_simp') != o['name']:
                self.error(ow, f'name differs from officers.json ({master.get("name_simp")})')
            status = STATUS_TEXTS[o['status']]
            if status == 'initial':
                fid = as_int(o['faction_id'])
                if fid not in factions:
                    self.error(ow, f'faction {fid} is no faction of the chapter')
                initial[fid] += 1
            elif status == 'canJoinMidChapter':
                sid = as_int(o.get('scheduled_faction_id')) if o.get('scheduled_faction_id') is not None else None
                sname = o.get('scheduled_faction_name')
                if sid is None:
                    self.error(ow, 'a scheduled faction id is expected')
                elif sid not in factions:
                    self.error(ow, f'scheduled faction {sid} is no faction of the chapter')
                elif sname is not None and sname != factions[sid]['name']:
                    self.error(ow, f'scheduled faction name {sname} is not that of faction {sid}')
                year = as_int(o['appear_year'])
                if start and (year < start[0] or (year == start[0] and start[1:] != (1, 1))):
                    self.error(ow, f'appear year {year} may fall before the start date {ch["start_date"]}')
            elif o['status'] in ('unavailable', 'available') or status == 'notYetAppeared':
                pass
        for oid, k in seen_ids.items():
            if k > 1:
                self.error(where, f'officer {oid} listed {k} times')
        for oid, master in masters.items():
            if oid not in seen_ids:
                self.error(where, f'officer {oid} {master.get("name_simp")} has no entry')

        for fid, f in factions.items():
            fw = f'{where} faction {fid} {f["name"]}'
            cap = cities.get(as_int(f['capital_city_idx']))
            if cap is None:
                self.error(fw, 'capital_city_idx names no city')
            else:
                if f['capital_name'] != cap['name_simp']:
                    self.error(fw, f'capital_name {f["capital_name"]} is not the name of city {cap["idx"]}')
                state = next((c for c in ch['cities'] if as_int(c['idx']) == cap['idx']), None)
                cap_owner = as_int(state.get('owner_id')) if state and state.get('owner_id') not in (None, '') else None
                if cap_owner != fid:
                    self.error(fw, f'capital {cap["name_simp"]} is not owned by the faction')
                if cap['city_type'] > 2:
                    self.error(fw, f'capital {cap["name_simp"]} is a battlefield or a pass')
            first = next((c for c in cities.values() if c['name_simp'] == f['capital_name']), None)
            if cap is not None and first is not cap:
                self.error(fw, 'the first city bearing the capital name is not the capital')
            if as_int(f['city_count']) != owned[fid]:
                self.error(fw, f'city_count {f["city_count"]} but owns {owned[fid]}')
            if owned[fid] == 0:
                self.error(fw, 'owns no city')
            if as_int(f['officer_count']) != initial[fid]:
                self.error(fw, f'officer_count {f["officer_count"]} but has {initial[fid]} initial officers')
            for key in ('funds_init', 'reserve_cavalry_init', 'reserve_archer_init', 'reserve_spearman_init'):
                if not 0 <= as_int(f[key]) <= 999999999:
                    self.error(fw, f'{key} outside 0..999999999')
            leader = master_by_name.get(f['name'])
            if leader is None:
                self.error(fw, 'no officer record bears the leader name')
            else:
                entry = next((o for o in ch['officers'] if as_int(o['officer_id']) == leader['id']), None)
                if not entry or entry['status'] != 'initial' or as_int(entry.get('faction_id')) != fid:
                    self.error(fw, 'the leader is not an initial officer of his own faction')
        return (n, len(ch['factions']), len(ch['cities']), Counter(o['status'] for o in ch['officers']))

    def run(self):
        cities_raw = self.load('cities.json')
        roads_raw = self.load('roads.json')
        officers_raw = self.load('officers.json')
        scenarios_raw = self.load('scenarios.json')
        if None in (cities_raw, roads_raw, officers_raw, scenarios_raw):
            return self.report(None, None, None, [])
        cities = self.check_cities(cities_raw)
        roads = self.check_roads(roads_raw, cities)
        self.check_links_and_graph(cities, roads)
        faction_names = {n for group in ALIAS_GROUPS for n in group}
        if isinstance(scenarios_raw, dict) and isinstance(scenarios_raw.get('scenarios'), list):
            for ch in scenarios_raw['scenarios']:
                if isinstance(ch, dict) and isinstance(ch.get('factions'), list):
                    faction_names.update(f.get('name') for f in ch['factions'] if isinstance(f, dict))
        masters = self.check_officers(officers_raw, faction_names)
        summary = self.check_scenarios(scenarios_raw, cities, masters)
        return self.report(cities, roads, masters, summary)

    def report(self, cities, roads, masters, summary):
        if cities is not None:
            kinds = Counter(c['city_type'] for c in cities.values())
            print(f'places: {len(cities)} (small {kinds[0]}, medium {kinds[1]}, large {kinds[2]}, '
                  f'battlefield {kinds[3]}, pass {kinds[4]})')
            rk = Counter(r.get('road_type') for r in roads)
            print(f'roads: {len(roads)} (' + ', '.join(f'{t} {rk[t]}' for t in ROAD_TYPES) + ')')
            with_notes = sum(1 for o in masters.values() if o.get('note'))
            print(f'officers: {len(masters)} ({with_notes} with notes)')
            for n, nf, nc, statuses in summary:
                print(f'chapter {n}: {nf} factions, {nc} city states, officers ' +
                      ', '.join(f'{k} {v}' for k, v in sorted(statuses.items())))
        for e in self.errors:
            print('ERROR ' + e)
        print(f'{len(self.errors)} errors' if self.errors else 'pack OK')
        return 1 if self.errors else 0


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DATA
    sys.exit(Checker(data_dir).run())


if __name__ == '__main__':
    main()
