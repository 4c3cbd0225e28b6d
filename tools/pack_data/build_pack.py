#!/usr/bin/env python3
"""Builds officers.json and scenarios.json of the asset pack.

Sources (all in this folder): officers.tsv (master table), notes.tsv (biographies),
script_forms.tsv (traditional/Japanese forms, refreshed by update_script_forms.py) and
chapters.py (chapter factions and their cities); the places come from
tools/map_projection/places.tsv. Python standard library only.

Usage: python3 tools/pack_data/build_pack.py [output folder]
"""
import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, 'tools', 'map_projection'))
from chapters import CHAPTERS, RUINED  # noqa: E402
from generate_map_data import load_places  # noqa: E402

DEFAULT_OUT = os.path.join(REPO, 'assets', 'packs', 'veltrim', 'pack_v1', 'data')
SCENARIO_VERSION = 1

# The game's own alias groups: names that stand for one faction.
ALIAS_GROUPS = [
    ['蜀汉', '刘备', '刘禅'],
    ['曹魏', '曹操', '曹丕'],
    ['孙吴', '孙策', '孙权'],
    ['东汉朝廷', '东汉'],
]
# Successor of a lord and the year the successor took over; an officer who served the lord past
# that year served the successor as well.
SUCCESSORS = {'曹操': ('曹丕', 220), '刘备': ('刘禅', 223), '孙策': ('孙权', 200)}
# An officer whose first service under a chapter faction lies further ahead than this is left out
# of the chapter (not yet appeared) instead of being scheduled decades later.
MAX_WAIT_YEARS = 30


def read_rows(path):
    with open(path, encoding='utf-8') as f:
        return [line.rstrip('\n').split('\t') for line in f if line.strip() and not line.startswith('#')]


def parse_year(text):
    """'208' -> (208, None); '208.8' -> (208, 8)."""
    if '.' in text:
        y, m = text.split('.')
        return int(y), int(m)
    return int(text), None


def load_officers():
    officers = []
    for i, r in enumerate(read_rows(os.path.join(HERE, 'officers.tsv'))):
        name, appear, death, wu, tong, zhi, zheng, lords = r
        timeline = []
        for part in lords.split(','):
            lord, year = part.split(':')
            timeline.append((lord.strip(), int(year)))
        officers.append({
            'id': i + 1, 'name': name, 'appear': int(appear), 'death': parse_year(death),
            'wu': int(wu), 'tong': int(tong), 'zhi': int(zhi), 'zheng': int(zheng), 'timeline': timeline,
        })
    return officers


def load_script_forms():
    names, notes = {}, {}
    for r in read_rows(os.path.join(HERE, 'script_forms.tsv')):
        kind, simp, trad = r[0], r[1], r[2]
        ja = r[3] if len(r) > 3 else ''
        if kind == 'name':
            names[simp] = (trad, ja)
        else:
            notes[simp] = trad
    return names, notes


def load_notes():
    return {r[0]: (r[1], r[2], r[3]) for r in read_rows(os.path.join(HERE, 'notes.tsv'))}


def known_faction_names():
    names = set()
    for ch in CHAPTERS:
        names.update(leader for _, leader, _ in ch['factions'])
    for group in ALIAS_GROUPS:
        names.update(group)
    return names


def faction_chain(officer, known):
    """The officer's lords in order, as names the faction-name rules understand."""
    chain = []
    tl = officer['timeline']
    death = officer['death'][0]
    for k, (lord, start) in enumerate(tl):
        end = tl[k + 1][1] if k + 1 < len(tl) else death
        names = [lord]
        if lord in SUCCESSORS:
            succ, year = SUCCESSORS[lord]
            if end > year and not any(l == succ for l, _ in tl[k + 1:]):
                names.append(succ)
        for n in names:
            if n in known and (not chain or chain[-1] != n):
                chain.append(n)
    return '→'.join(chain)


def resolve(name, factions):
    """Faction (id, leader) of a lord name in a chapter: exact leader, else through an alias group."""
    for fid, leader in factions:
        if leader == name:
            return fid, leader
    for group in ALIAS_GROUPS:
        if name in group:
            for fid, leader in factions:
                if leader in group:
                    return fid, leader
    return None


def officer_entry(officer, chapter, factions, leaders, start_year, start_month):
    entry = {'name': officer['name'], 'officer_id': officer['id']}
    name = officer['name']
    if name in leaders:
        entry.update(status='initial', faction_id=leaders[name])
        return entry
    dy, dm = officer['death']
    if dy < start_year or (dy == start_year and dm is not None and dm < start_month):
        entry['status'] = 'deceased'
        return entry
    tl = officer['timeline']
    if officer['appear'] <= start_year:
        current = None
        for lord, year in tl:
            if year <= start_year:
                current = lord
        found = resolve(current, factions) if current else None
        if found:
            entry.update(status='initial', faction_id=found[0])
            return entry
    for lord, year in tl:
        effective = max(year, officer['appear'])
        if effective <= start_year or effective > dy:
            continue
        found = resolve(lord, factions)
        if not found:
            continue
        if effective - start_year > MAX_WAIT_YEARS:
            break
        entry.update(status='can_join_mid_chapter', scheduled_faction_id=found[0],
                     scheduled_faction_name=found[1], appear_year=effective)
        return entry
    entry['status'] = 'not_yet_appeared' if officer['appear'] > start_year else 'unavailable'
    return entry


def region_of(place):
    if place['y'] >= 120:
        return 'southeast' if place['x'] >= 191 else 'southwest'
    return 'north'


REGION_SHARES = {'north': (0.4, 0.3), 'southwest': (0.3, 0.4), 'southeast': (0.3, 0.3)}


def round_to(v, step):
    return int(v / step + 0.5) * step


def build_chapter(ch, places, by_name, officers):
    start_year, start_month = int(ch['start_date'].split('-')[0]), int(ch['start_date'].split('-')[1])
    rng = random.Random(1000 + ch['chapter'])
    owner = {}
    capitals = {}
    for fid, leader, cities in ch['factions']:
        for c in cities:
            if c not in by_name:
                raise SystemExit(f'chapter {ch["chapter"]}: unknown city {c}')
            if c in owner:
                raise SystemExit(f'chapter {ch["chapter"]}: {c} owned twice')
            owner[c] = fid
        capitals[fid] = by_name[cities[0]]
    ruined = RUINED.get(ch['chapter'], {})

    city_entries = []
    strength = {fid: 0 for fid, _, _ in ch['factions']}
    capital_names = {p['name'] for p in capitals.values()}
    for p in places:
        fid = owner.get(p['name'])
        share = ruined.get(p['name'], rng.uniform(0.45, 0.65) + 0.02 * (ch['chapter'] - 1))
        production = round_to(p['prod'] * min(share, 0.9), 10)
        if fid is None:
            soldiers = round_to(p['troops'] * rng.uniform(0.15, 0.25), 100)
            rise = rng.randint(5, 20)
        else:
            soldiers = round_to(p['troops'] * (rng.uniform(0.35, 0.5) + (0.15 if p['name'] in capital_names else 0)), 100)
            rise = rng.randint(20, 50)
            strength[fid] += production
        city_entries.append({
            'idx': p['idx'], 'name': p['name'], 'owner_id': fid, 'production_init': production,
            'city_soldiers_init': soldiers, 'disaster': rng.randint(30, 70), 'rise_rate': rise,
        })

    faction_list = [(fid, leader) for fid, leader, _ in ch['factions']]
    leaders = {leader: fid for fid, leader in faction_list}
    officer_entries = [officer_entry(o, ch['chapter'], faction_list, leaders, start_year, start_month) for o in officers]
    officer_counts = {fid: 0 for fid, _ in faction_list}
    for e in officer_entries:
        if e['status'] == 'initial':
            officer_counts[e['faction_id']] += 1

    faction_entries = []
    for fid, leader, cities in ch['factions']:
        cap = capitals[fid]
        s = strength[fid]
        # A treasury worth about two years of income and reserves for a few armies, both by strength.
        funds = round_to(min(5000 + 2 * s, 150000), 100)
        reserve = round_to(min(2000 + 1.5 * s, 60000), 100)
        cav_share, arch_share = REGION_SHARES[region_of(cap)]
        cav = round_to(reserve * cav_share, 100)
        arch = round_to(reserve * arch_share, 100)
        faction_entries.append({
            'id': fid, 'name': leader, 'capital_city_idx': cap['idx'], 'capital_name': cap['name'],
            'city_count': len(cities), 'officer_count': officer_counts[fid], 'funds_init': funds,
            'reserve_cavalry_init': cav, 'reserve_archer_init': arch, 'reserve_spearman_init': reserve - cav - arch,
        })
    title, title_trad, title_ja = ch['title']
    return {
        'chapter': ch['chapter'], 'title': title, 'title_trad': title_trad, 'title_ja': title_ja,
        'start_date': ch['start_date'], 'factions': faction_entries, 'cities': city_entries,
        'officers': officer_entries,
    }


def build_officers_json(officers, forms, note_forms, notes):
    known = known_faction_names()
    records = []
    for o in officers:
        rec = {'id': o['id'], 'name_simp': o['name']}
        trad, ja = forms[o['name']]
        if trad and trad != o['name']:
            rec['name_trad'] = trad
        if ja and ja != o['name']:
            rec['name_ja'] = ja
        rec.update(wu=o['wu'], tong=o['tong'], zhi=o['zhi'], zheng=o['zheng'])
        if o['name'] in notes:
            zh, ja_note, en = notes[o['name']]
            rec['note'] = zh
            rec['note_trad'] = note_forms[o['name']]
            rec['note_ja'] = ja_note
            rec['note_en'] = en
        chain = faction_chain(o, known)
        if chain:
            rec['faction'] = chain
        records.append(rec)
    return {'officers': records}


def dump(obj, indent=0):
    """JSON with one flat object per line inside lists: readable and diff-friendly."""
    pad = '  ' * indent
    if isinstance(obj, dict):
        if all(not isinstance(v, (dict, list)) for v in obj.values()):
            return json.dumps(obj, ensure_ascii=False)
        items = [f'{pad}  {json.dumps(k, ensure_ascii=False)}: {dump(v, indent + 1)}' for k, v in obj.items()]
        return '{\n' + ',\n'.join(items) + '\n' + pad + '}'
    if isinstance(obj, list):
        if not obj:
            return '[]'
        items = [f'{pad}  {dump(v, indent + 1)}' for v in obj]
        return '[\n' + ',\n'.join(items) + '\n' + pad + ']'
    return json.dumps(obj, ensure_ascii=False)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    places = load_places()
    by_name = {p['name']: p for p in places}
    officers = load_officers()
    names = [o['name'] for o in officers]
    if len(set(names)) != len(names):
        raise SystemExit('duplicate officer name')
    forms, note_forms = load_script_forms()
    missing = [n for n in names if n not in forms]
    notes = load_notes()
    missing += [n for n in notes if n not in note_forms or n not in forms]
    if missing:
        raise SystemExit(f'script forms missing for {missing}: run update_script_forms.py')

    officers_json = build_officers_json(officers, forms, note_forms, notes)
    scenarios = {'version': SCENARIO_VERSION,
                 'scenarios': [build_chapter(ch, places, by_name, officers) for ch in CHAPTERS]}
    os.makedirs(out, exist_ok=True)
    for name, data in (('officers.json', officers_json), ('scenarios.json', scenarios)):
        with open(os.path.join(out, name), 'w', encoding='utf-8') as f:
            f.write(dump(data) + '\n')
    for ch in scenarios['scenarios']:
        statuses = {}
        for e in ch['officers']:
            statuses[e['status']] = statuses.get(e['status'], 0) + 1
        print(f"chapter {ch['chapter']}: {len(ch['factions'])} factions, {statuses}")
    print(f'{len(officers)} officers -> {out}')


if __name__ == '__main__':
    main()
