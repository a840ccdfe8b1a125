#!/usr/bin/env python3
"""Writes the Tiled tileset content/maps/autogun.tsx that every level's map is drawn over, and
its tile images content/maps/tiles/NAME.png from the game's own sprites (rsvg-convert, Debian's
librsvg2-bin): one tile per chapter floor, path floor, wall and pillar, the door gate, and the
things a map lays as tiles (portals, danger zones, spikes, walkers, turrets, pickups, props).
Each tile's custom property "template" names what it lays; walls, pillars and the gate are
"solid". Saws, ambushes, gunners and bosses are placed as objects of a map's "Objects" layer,
not as tiles (see README.md, "Drawing a level in Tiled").

The levels themselves are drawn in Tiled (content/maps/LevelN.tmx) and their scenes
(content/scenes/LevelN.json) are edited by hand; nothing here writes either. Tile ids are a
map's data: a new template goes at the end of its list below, so the ids of the tiles already
drawn stay as they are. Standard library only; the same tileset text on every run.

Usage: tools/make_tileset.py [--content DIR]
"""

import argparse
import json
import os
import subprocess
import sys

# Tile ids are positions in this order: every chapter's floor, path floor, wall and pillar, the
# door gate, then the things. Append, never insert: a map's data is its tiles' ids.
CHAPTERS = [
    ("FloorTile", "FloorTile2", "WallTile", "WallTileTop"),              # Meadow
    ("FloorTown", "FloorTown2", "WallTown", "WallTownTop"),              # Old Town
    ("FloorFactory", "FloorFactory2", "WallFactory", "WallFactoryTop"),  # Factory
    ("FloorCore", "FloorCore2", "WallCore", "WallCoreTop"),              # Core
]
THINGS = [
    "PortalLevel", "PortalMarket", "DangerZone", "Trap1",
    "Enemy_Slime", "Enemy_Zombie", "Enemy_Robot", "Enemy_Drone", "Enemy_Brute",
    "Turret_Aim", "Turret_Fixed",
    "Gem", "GunPartBox", "PuMoveSpeed", "PuFireSpeed", "PuDamageUp",
    "YellowGunPickup", "BlueGunPickup", "RedGunPickup", "CyanGunPickup", "SniperGunPickup", "SekenGunPickup",
    "Bush", "CardBox", "WoodBox", "BeachBall",
    "TutGunObj",
]

TILE_PIXELS = 64
TILESET = "autogun.tsx"


def palette(templates):
    """The templates of the tileset, in tile id order (those the content holds)."""
    names = [t for ch in CHAPTERS for t in ch] + ["GateTile"] + THINGS
    seen, out = set(), []
    for n in names:
        if n in templates and n not in seen:
            seen.add(n)
            out.append(n)
    return out


def solid_templates():
    return {t for ch in CHAPTERS for t in ch[2:]} | {"GateTile"}


def sprite_of(content, name, depth=0):
    """The first sprite in a template's tree (its own, its children's, its base template's)."""
    if depth > 8:
        return None
    path = os.path.join(content, "templates", name + ".json")
    if not os.path.exists(path):
        return None
    spec = json.load(open(path, encoding="utf-8"))

    def walk(e, d):
        for c in e.get("components", []):
            if c.get("type") == "sprite" and c.get("sprite"):
                return c["sprite"]
        for ch in e.get("children", []):
            found = walk(ch, d + 1) if "template" not in ch else sprite_of(content, ch["template"], d + 1)
            if found:
                return found
        if "template" in e:
            return sprite_of(content, e["template"], d + 1)
        return None
    return walk(spec, depth)


def write_tileset(content, templates):
    names = palette(templates)
    tiles_dir = os.path.join(content, "maps", "tiles")
    os.makedirs(tiles_dir, exist_ok=True)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<tileset version="1.8" tiledversion="1.8.2" name="autogun" tilewidth="%d" tileheight="%d" tilecount="%d" columns="0">'
           % (TILE_PIXELS, TILE_PIXELS, len(names)),
           ' <grid orientation="orthogonal" width="1" height="1"/>']
    solid = solid_templates()
    for i, name in enumerate(names):
        sprite = sprite_of(content, name)
        png = os.path.join(tiles_dir, name + ".png")
        if sprite:
            subprocess.run(["rsvg-convert", "-w", str(TILE_PIXELS), "-h", str(TILE_PIXELS), "--keep-aspect-ratio",
                            "-o", png, os.path.join(content, "sprites", sprite + ".svg")], check=True)
        else:
            # Nothing to draw (a sensor): a plain labelled square.
            with open(os.path.join(tiles_dir, name + ".svg.tmp"), "w") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="100%%" height="100%%" '
                        'fill="#8040c0" fill-opacity="0.5"/><text x="4" y="36" font-size="14" fill="white">%s</text></svg>'
                        % (TILE_PIXELS, TILE_PIXELS, name[:8]))
            subprocess.run(["rsvg-convert", "-o", png, os.path.join(tiles_dir, name + ".svg.tmp")], check=True)
            os.remove(os.path.join(tiles_dir, name + ".svg.tmp"))
        props = ['    <property name="template" value="%s"/>' % name]
        if name in solid:
            props.insert(0, '    <property name="solid" type="bool" value="true"/>')
        out += [' <tile id="%d" type="%s">' % (i, name), '  <properties>'] + props + [
            '  </properties>', '  <image width="%d" height="%d" source="tiles/%s.png"/>' % (TILE_PIXELS, TILE_PIXELS, name),
            ' </tile>']
    out.append('</tileset>')
    with open(os.path.join(content, "maps", TILESET), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return names


def load_templates(content):
    names = set()
    tdir = os.path.join(content, "templates")
    for f in os.listdir(tdir):
        if f.endswith(".json"):
            names.add(f[:-5])
    return names


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--content", default=os.path.join(here, "..", "content"))
    a = ap.parse_args()
    print("tileset: %d tiles" % len(write_tileset(a.content, load_templates(a.content))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
