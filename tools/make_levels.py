#!/usr/bin/env python3
"""Writes the story levels Level2..Level20 and the ending scene into content/scenes/.

Each level is drawn by hand below as rows of characters; this script only adds what every
level scene holds (the player with its portal numbers, the joystick, the view with its level
number, the HUD, the door gate, the level title) and writes the scene JSON. Run it again after
changing a map and commit the script with its output. Standard library only; the output is the
same on every run.

Map characters (one cell = one world unit; row 0 is the top):
  #  wall            O  pillar (wall)      .  floor           ,  path floor
  P  player start    E  exit portal        M  market portal   D  door gate cell
  X  closed to enemies (danger zone)       T  floor spikes (trap)
  s z r d b  slime, zombie, robot, drone, brute (walkers)
  c  police gunner   u  aiming turret      f  fixed turret    w  saw
  A  ambush group (its sensor and hidden walkers)
  W  the chapter's boss (its last level's boss room)
  g  gem   k  gun-part box   1 2 3  move-speed, fire-speed, damage power-ups
  Y B R C N K  yellow, blue, red, cyan, sniper, bouncing special guns
  t  the tutorial gun (level 1 only)
  h  bush   x  card box   o  wood box   q  beach ball

A character whose template does not exist in content/templates/ is laid as plain floor, and
the script says so: features land one by one and the maps already say where they go.

Levels in TILED are drawn in Tiled instead (content/maps/LevelN.tmx, see README.md): their
rows are read back from the map's Floor, Things and Door layers and its PlayerStart point, and
their scenes name the map in their tile-map blocks. `--to-tiled N` writes level N's drawing as
such a map (add N to TILED and drop its rows after); `--tileset` writes the tileset
content/maps/autogun.tsx, one tile per map template, and its images from the game's own
sprites (rsvg-convert, Debian's librsvg2-bin).

Usage: tools/make_levels.py [--content DIR] [--check] [--to-tiled N] [--tileset]
"""

import argparse
import base64
import json
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

ENDING_INDEX = 25

# Per chapter (five levels each): floor, path floor, wall and pillar templates, and the view's
# background colour.
CHAPTERS = [
    {"name": "Meadow", "floor": "FloorTile", "path": "FloorTile2", "wall": "WallTile", "pillar": "WallTileTop",
     "bg": [0.09, 0.12, 0.09, 1]},
    {"name": "Old Town", "floor": "FloorTown", "path": "FloorTown2", "wall": "WallTown", "pillar": "WallTownTop",
     "bg": [0.11, 0.10, 0.09, 1]},
    {"name": "Factory", "floor": "FloorFactory", "path": "FloorFactory2", "wall": "WallFactory", "pillar": "WallFactoryTop",
     "bg": [0.08, 0.09, 0.12, 1]},
    {"name": "Core", "floor": "FloorCore", "path": "FloorCore2", "wall": "WallCore", "pillar": "WallCoreTop",
     "bg": [0.12, 0.06, 0.07, 1]},
]

# Character -> the templates that may stand for it, first existing one wins.
THINGS = {
    "E": ["PortalLevel"],
    "M": ["PortalMarket"],
    "X": ["DangerZone"],
    "T": ["Trap1"],
    "s": ["Enemy_Slime"], "z": ["Enemy_Zombie"], "r": ["Enemy_Robot"], "d": ["Enemy_Drone"], "b": ["Enemy_Brute"],
    "c": ["Cop_Officer"],  # chapters 3 and 4 send the sheriff and the swat (see COPS)
    "u": ["Turret_Aim"],
    "f": ["Turret_Fixed"],
    "w": ["Saw"],          # with its rail and end markers, as entities
    "A": ["AmbushArea"],   # with its hidden group, as entities
    "W": ["Boss_KingSlime"],  # each chapter's own boss (see BOSSES)
    "g": ["Gem"],
    "k": ["GunPartBox"],
    "1": ["PuMoveSpeed"], "2": ["PuFireSpeed"], "3": ["PuDamageUp"],
    "Y": ["YellowGunPickup"], "B": ["BlueGunPickup"], "R": ["RedGunPickup"], "C": ["CyanGunPickup"],
    "N": ["SniperGunPickup"], "K": ["SekenGunPickup"],
    "h": ["Bush"], "x": ["CardBox"], "o": ["WoodBox"], "q": ["BeachBall"],
    "t": ["TutGunObj"],
}

COPS = {0: "Cop_Officer", 1: "Cop_Officer", 2: "Cop_Sheriff", 3: "Cop_Swat"}
BOSSES = {0: "Boss_KingSlime", 1: "Boss_Gravedigger", 2: "Boss_FoundryTitan", 3: "Boss_CoreOverlord"}
# The walkers an ambush hides, by chapter.
AMBUSHERS = {0: ["Enemy_Slime", "Enemy_Zombie"], 1: ["Enemy_Zombie", "Enemy_ZombieBlue", "Enemy_Slime"],
             2: ["Enemy_Robot", "Enemy_Drone", "Enemy_Robot"], 3: ["Enemy_Brute", "Enemy_Drone", "Enemy_RobotGold"]}
# Characters laid as entities beside the tile map rather than in it.
ENTITY_CHARS = "wAcW"  # gunners and bosses must be root entities
SOLID_CHARS = "#O"

# name, reklamOynat, then the map.
LEVELS = {
    1: ("First Steps", False, [
        "#############       ################",
        "#...........#       #..............#",
        "#...........#       #....s.........#",
        "#..P...t....X,,,,,,,,.........s....#",
        "#...........X,,,,,,,,...OO.........#",
        "#...........#       #...OO....z....#",
        "#############       #..............#",
        "                    #######,,#######",
        "                          #,,       ",
        "   ########################,,#####  ",
        "   #..........................g..#  ",
        "   #..g..h....Y........s......g..#  ",
        "   #..g...................s...g..#  ",
        "   ####,,#########################  ",
        "      #DD                           ",
        "      #,,                           ",
        "      #E,                           ",
        "      ###                           ",
    ]),
    2: ("Gem Garden", False, None),  # drawn in Tiled: content/maps/Level2.tmx
    3: ("Box Room", False, [
        "##############################",
        "#....#...............#.......#",
        "#.P..X,,,.....s......X...k...#",
        "#....X..,...OO...OO..X.......#",
        "######..,.....z......#...z...#",
        "     #..,k..........T#.......#",
        "     #..,...OO...OO..##,,#####",
        "     #..,......s.......,#     ",
        "     #..,,,,,,,,,,,,,,,,#     ",
        "     ##########DD########     ",
        "              #,,             ",
        "          #####,,####         ",
        "          #....,....#         ",
        "          #.g..E..g.#         ",
        "          ###########         ",
    ]),
    4: ("Power Up", False, [
        "################################",
        "#......#.......................#",
        "#..P...X..1....z.........2.....#",
        "#......X...........OOO.........#",
        "###XX###....z......OOO....z....#",
        "  #,,   ...........OOO.........#",
        "  #,,   #..3...............Y...#",
        "  #,,   #.........z............#",
        "  #,,   ###########,,###########",
        "  #,,             #,,           ",
        "  #,,,,,,,,,,,,,,,,,,           ",
        "  #,,,,,,,,,,,,,,,,,#           ",
        "  #######DD##########           ",
        "        #,,                     ",
        "        #E,                     ",
        "        ###                     ",
    ]),
    5: ("Gatehouse", False, [
        "####################################",
        "#.......#..........#...............#",
        "#...P...X,,,,,,,,,,,,,,,...s.......#",
        "#.......X....s.....,..........W....#",
        "#########..........#.....OO........#",
        "        #...g...z..#.....OO...k....#",
        "        #..........#...z...........#",
        "        #########,,#############DD##",
        "                #,,            #,,  ",
        "      ##########,,,,,,,,,,,,,,,,,,  ",
        "      #M.........,,,,,,,,,,,,,,,,#  ",
        "      #..........,###DD###########  ",
        "      ############  #,,             ",
        "                    #E,             ",
        "                    ###             ",
    ]),
    6: ("Patrol", False, [
        "######################################",
        "#.......#....................#.......#",
        "#...P...X,,,,,,,....c........X...g...#",
        "#.......X.....,..........s...X.......#",
        "#########.....,....OOOO......###,,####",
        "        #..c..,....OOOO..........,#   ",
        "        #.....,..............c...,#   ",
        "        #.....,,,,,,,,,,,,,,,,,,,,#   ",
        "        ###########DD##############   ",
        "                  #,,                 ",
        "                  #E,                 ",
        "                  ###                 ",
    ]),
    7: ("Turret Alley", True, [
        "########################################",
        "#......#...............................#",
        "#..P...X,,,,,,,,,,,,,,,,,,,,,,,,,,,,...#",
        "#......X..u.......................u....#",
        "########...........z........z..........#",
        "       ####,,#########..#########,,#####",
        "          #,,        #..        #,,     ",
        "          #,,   #####...#####   #,,     ",
        "          #,,   #...........#   ,,,     ",
        "          #,,,,,,...f...k...,,,,,,#     ",
        "          ##,,,,,...........,,,,,##     ",
        "                #####DD######           ",
        "                    #,,                 ",
        "                    #E,                 ",
        "                    ###                 ",
    ]),
    8: ("Saw Mill", False, [
        "######################################",
        "#......#.............#...............#",
        "#..P...X,,,,,,,,.....X...w.......g...#",
        "#......X......,..w...X...............#",
        "########......,......#.....z.....s...#",
        "       #..s...,......#...............#",
        "       #......,......#######,,########",
        "       #...g..,..z...#     #,,        ",
        "       ########,,#####     #,,        ",
        "              #,,,,,,,,,,,,,,,        ",
        "              #,,,,,,,,,,,,,,#        ",
        "              ######DD########        ",
        "                   #,,                ",
        "                   #E,                ",
        "                   ###                ",
    ]),
    9: ("Ambush", False, [
        "####################################",
        "#.......#..........................#",
        "#...P...X,,,,,,,,,,,,,,,,,,,,,,,...#",
        "#.......X.......A..........A...,...#",
        "#########..........z...........,...#",
        "        #....OO.......OO.......,...#",
        "        #....OO.......OO.......,.s.#",
        "        #...............k......,...#",
        "        ###########DD###############",
        "                  #,,               ",
        "          #########,,########       ",
        "          #.......A.........#       ",
        "          #..g.........g....#       ",
        "          ######DD###########       ",
        "               #,,                  ",
        "               #E,                  ",
        "               ###                  ",
    ]),
    10: ("Blockade", True, [
        "##########################################",
        "#.......#................#...............#",
        "#...P...X,,,,,,,,,,,,....X...........u...#",
        "#.......X..........,.....X........W......#",
        "#########...s......,..z..#..........z....#",
        "        #..........,.....#...............#",
        "        #...OO.....,.....#####,,##########",
        "        #...OO..k..,...c.#   #,,          ",
        "        ######,,#######,,#   #,,          ",
        "        #M.....,#     #,,,,,,,,,          ",
        "        #......,#     #,,,,,,,,#          ",
        "        ########      ####DD####          ",
        "                         #,,              ",
        "                         #E,              ",
        "                         ###              ",
    ]),
    11: ("Conveyor", False, [
        "############################################",
        "#......#...................................#",
        "#..P...X,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,...#",
        "#......X...r....d......r.....w......d..,...#",
        "########...............................,...#",
        "       #OOOOOOOOOOOOOOOOOOOOOOOOOOOO...,...#",
        "       #...w...........................,...#",
        "       #..........r.......k......d.....,...#",
        "       #...,,,,,,,,,,,,,,,,,,,,,,,,,,,,,...#",
        "       ####,,###############################",
        "          #DD#                              ",
        "          #E,#                              ",
        "          ####                              ",
    ]),
    12: ("Foundry", False, [
        "######################################",
        "#......#.........#..........#........#",
        "#..P...X,,,,,,,,,X,,,,,,,,,,X,,,.....#",
        "#......X....r....X....c.....X...,.d..#",
        "########..T......#..........#...,....#",
        "       #.....d...#..........#...,....#",
        "       #..g......#......r...#...,..g.#",
        "       ########,,######,,####...,....#",
        "              #,,     #,,   #...,..k.#",
        "               ,,,,,,,,,,   #####,,###",
        "               ,,,,,,,,,#       #,,   ",
        "               ####DD####       #DD   ",
        "                  #,,###########,,,   ",
        "                  #,,,,,,,,,,,,,,,,   ",
        "                  #E,,,,,,,,,,,,,##   ",
        "                  ###                 ",
    ]),
    13: ("Drone Hangar", True, [
        "##########################################",
        "#.......#................................#",
        "#...P...X,,,,,,,,...d.........d..........#",
        "#.......X.......,..........OO........d...#",
        "#########.......,.....d....OO............#",
        "        #...OO..,..............OO....M...#",
        "        #...OO..,...A..........OO........#",
        "        #.......,.......d...........k....#",
        "        #.......,,,,,,,,,,,,,,,,,,,,,,...#",
        "        ##########################DD######",
        "                                 #,,      ",
        "                                 #E,      ",
        "                                 ###      ",
    ]),
    14: ("Crossfire", False, [
        "########################################",
        "#......#.......#.........#.............#",
        "#..P...X,,,,,,,,,,,,,,,,,,,,,,,,,,,....#",
        "#......X...c...,...u...c.,...r....,....#",
        "########.......#.........#....c...,....#",
        "       #..f....#....w....#.......f,....#",
        "       #.......#.........#....k...,....#",
        "       #########################DD######",
        "                               #,,      ",
        "                               #E,      ",
        "                               ###      ",
    ]),
    15: ("Overseer", True, [
        "############################################",
        "#.......#..................................#",
        "#...P...X,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,....#",
        "#.......X.......,........................,.#",
        "#########..r....,.....OO.......OO...d....,.#",
        "        #.......,.....OO...W...OO........,.#",
        "        #.......,.........................,#",
        "        #.......,.....OO.......OO..u.....,.#",
        "        #..T....,.....OO...r...OO........,.#",
        "        #.......,..k.....................,.#",
        "        ########,,##################DD######",
        "               #M,                 #,,      ",
        "               ###                 #E,      ",
        "                                   ###      ",
    ]),
    16: ("Ember Steps", False, [
        "##########################################",
        "#.......#.....................#..........#",
        "#...P...X,,,,,,,,,,,,,,,,,....X....b.....#",
        "#.......X...T.......z....,....X..........#",
        "#########......b.........,....#..r...d...#",
        "        #.............w..,....#..........#",
        "        ##########,,######,,###....c.....#",
        "                 #,,     #,,,,X..........#",
        "                 #,,     ##,,,X.....k....#",
        "           #######,,######    ###DD#######",
        "           #...........,.#      #,,       ",
        "           #..r.....z..,.#      #E,       ",
        "           #...........,.#      ###       ",
        "           ############,,#                ",
        "                      #,,                 ",
        "                      #N.                 ",
        "                      ###                 ",
    ]),
    17: ("Magma Ring", False, [
        "##############################################",
        "#.......#....................................#",
        "#...P...X,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,...#",
        "#.......X...,..........................,.....#",
        "#########...,...##############.........,.....#",
        "        #...,...#............#...c.....,.....#",
        "        #.d.,...#..k..g..M...#.........,..u..#",
        "        #...,...#............#.........,.....#",
        "        #...,...#####DD#######...w.....,.....#",
        "        #...,........,.................,.....#",
        "        #...,,,,,,,,,,,,,,,,,,,,,,,,,,,,.....#",
        "        #.....z.........r.......A............#",
        "        ###############################DD#####",
        "                                      #,,     ",
        "                                      #E,     ",
        "                                      ###     ",
    ]),
    18: ("Furnace", True, [
        "########################################",
        "#.......#...........#..................#",
        "#...P...X,,,,,,,,,,,X,,,,,,,,,,,,,,,...#",
        "#.......X.....b.....X.....c.......,..d.#",
        "#########...........#.............,....#",
        "        #........d..#...w.........,....#",
        "        #...........#.............,..k.#",
        "        #####,,######......r......,....#",
        "            #,,     #.....T.......,....#",
        "      #######,,#########,,##########DD##",
        "      #........,.......,#          #,,  ",
        "      #..c.....,...z...,#          #,,  ",
        "      #..g.....,,,,,,,,,#          #,,  ",
        "      ######DD###########          #E,  ",
        "           #,,                     ###  ",
        "           #K.                          ",
        "           ###                          ",
    ]),
    19: ("Last Line", False, [
        "##############################################",
        "#.......#....................#...............#",
        "#...P...X,,,,,,,,,,,,,,,,,,,,X,,,,,,,,,,,....#",
        "#.......X.......c.......d....X.........,.....#",
        "#########....................#.........,..u..#",
        "        #..OO......OO....A...#...b.....,.....#",
        "        #..OO..k...OO........#.........,.....#",
        "        #.............w......#....r....,.....#",
        "        #########,,###########.........,.....#",
        "                #,,          #....d....,..M..#",
        "                #,,###########################",
        "                #,,,,,,,,,,,,,,,D,,,,,,,#     ",
        "                #,,,,,,,,,,,,,,,D,,,,,E,#     ",
        "                                     ###      ",
    ]),
    20: ("The Core", True, [
        "################################################",
        "#.......#......................................#",
        "#...P...X,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,...#",
        "#.......X...,.............................,....#",
        "#########...,...b.........................,....#",
        "        #...,......OO.........OO......u...,....#",
        "        #...,......OO....W....OO..........,....#",
        "        #...,..............................,...#",
        "        #.u.,......OO.........OO.....d.....,...#",
        "        #...,......OO....k....OO...........,...#",
        "        #...,..............................,...#",
        "        #...,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,...#",
        "        #####################DD#################",
        "                            #,,                 ",
        "                            #E,                 ",
        "                            ###                 ",
    ]),
}

# Level 1's hints: where each shows (cell), within what radius (0: anywhere), and what ends it.
HINTS = [
    ("HintMove", "DRAG ANYWHERE TO MOVE", (3, 3), 0, None, 2.5, 0),
    ("HintPickUp", "WALK OVER THE GUN TO PICK IT UP", (7, 3), 3.5, "Map/TutGunObj", 0, 0),
    ("HintFire", "YOUR GUN FIRES BY ITSELF AT THE NEAREST ENEMY", (22, 3), 6, None, 0, 5),
    ("HintTake", "STAND ON A GUN TO TAKE IT", (14, 11), 3, "Map/YellowGunPickup", 0, 0),
    ("HintGate", "CLEAR THE ENEMIES TO OPEN THE GATE", (7, 12), 4, "Door", 0, 0),
]
# Where turrets first stand: they cannot be shot and do not count as enemies.
TURRET_HINTS = [
    ("HintTurret", "TURRETS CAN'T BE SHOT: AVOID THE RED RINGS", (3, 2), 3, None, 0, 6),
]
HINTS_BY_LEVEL = {1: HINTS, 7: TURRET_HINTS}


def hint_entities(hints_of_level):
    labels = []
    hints = []
    for name, text, (x, y), radius, watch, move, seconds in hints_of_level:
        labels.append({"name": name, "active": False, "components": [
            {"type": "ui.rect", "anchor": [0.5, 0], "pivot": [0.5, 0], "position": [0, 150], "size": [980, 64]},
            {"type": "ui.image", "color": [0, 0, 0, 0.55], "raycast": False}],
            "children": [{"name": "Text", "components": [
                {"type": "ui.text", "text": text, "fontSize": 34, "color": [1, 0.95, 0.6, 1], "raycast": False}]}]})
        fields = {"player": "Player1", "label": "Hints/" + name, "radius": radius, "moveToFinish": move, "showSeconds": seconds}
        if watch:
            fields["watch"] = watch
        hints.append({"name": name + "Spot", "position": [x, -y, 0],
                      "behaviours": [{"class": "TutorialHint", "fields": fields}]})
    canvas = {"name": "Hints", "components": [{"type": "canvas", "reference": [1280, 720], "match": 0.5, "order": -1}],
              "children": labels}
    return [canvas] + hints


# Levels drawn in Tiled: content/maps/LevelN.tmx.
TILED = {2}
TILE_PIXELS = 64
TILESET = "autogun.tsx"


def tiled_path(n):
    return "maps/Level%d.tmx" % n


def palette(templates):
    """The templates a map may lay, in tileset order: every chapter's floors and walls, the door
    gate, then the things laid as tiles. (Saws, ambushes and gunners are entities.)"""
    names = []
    for ch in CHAPTERS:
        for k in ("floor", "path", "wall", "pillar"):
            names.append(ch[k])
    names.append("GateTile")
    for c, ts in THINGS.items():
        if c not in ENTITY_CHARS:
            names += ts
    seen, out = set(), []
    for n in names:
        if n in templates and n not in seen:
            seen.add(n)
            out.append(n)
    return out


def solid_templates():
    return {ch[k] for ch in CHAPTERS for k in ("wall", "pillar")} | {"GateTile"}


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


def read_tileset_names(content):
    root = ET.parse(os.path.join(content, "maps", TILESET)).getroot()
    names = {}
    for t in root.findall("tile"):
        for p in t.findall("properties/property"):
            if p.get("name") == "template":
                names[int(t.get("id"))] = p.get("value")
    return names


def layer_gids(layer, w, h):
    data = layer.find("data")
    enc, comp = data.get("encoding"), data.get("compression")
    if enc == "csv":
        gids = [int(v) for v in data.text.replace("\n", "").split(",") if v.strip()]
    elif enc == "base64":
        raw = base64.b64decode(data.text.strip())
        if comp in ("zlib", "gzip"):
            raw = zlib.decompress(raw, 47)
        gids = list(struct.unpack("<%dI" % (w * h), raw))
    else:
        gids = [int(t.get("gid", 0)) for t in data.findall("tile")]
    return [g & 0x0FFFFFFF for g in gids]


def level_rows_from_tiled(n, content, templates):
    """Level n's rows of characters, read back from its Tiled map."""
    ch = chapter_of(n)
    path = os.path.join(content, tiled_path(n))
    root = ET.parse(path).getroot()
    w, h = int(root.get("width")), int(root.get("height"))
    first = int(root.find("tileset").get("firstgid"))
    names = read_tileset_names(content)
    floor_chars = {ch["floor"]: ".", ch["path"]: ",", ch["wall"]: "#", ch["pillar"]: "O"}
    thing_chars = {}
    for c, ts in THINGS.items():
        t = pick(ts, templates)
        if t and c not in ENTITY_CHARS:
            thing_chars.setdefault(t, c)
    rows = [[" "] * w for _ in range(h)]
    layers = {l.get("name"): layer_gids(l, w, h) for l in root.findall("layer")}
    for lname in ("Floor", "Things", "Door"):
        if lname not in layers:
            sys.exit("%s: no layer %r" % (path, lname))
    for i in range(w * h):
        x, y = i % w, i // w
        for lname, table in (("Floor", floor_chars), ("Things", thing_chars)):
            g = layers[lname][i]
            if not g:
                continue
            name = names.get(g - first)
            if name not in table:
                sys.exit("%s: layer %s cell (%d,%d): %s is not a %s tile of chapter %s" % (
                    path, lname, x, y, name, "floor or wall" if lname == "Floor" else "thing", ch["name"]))
            rows[y][x] = table[name]
        if layers["Door"][i]:
            rows[y][x] = "D"
    start = [o for o in root.iter("object") if o.get("name") == "PlayerStart"]
    if len(start) != 1:
        sys.exit("%s: needs one point object named PlayerStart" % path)
    sx = int(float(start[0].get("x")) // TILE_PIXELS)
    sy = int(float(start[0].get("y")) // TILE_PIXELS)
    rows[sy][sx] = "P"
    return ["".join(r).rstrip() for r in rows]


def write_tiled_map(n, rows, content, templates):
    """Writes level n's drawing as a Tiled map over the tileset."""
    width = max(len(r) for r in rows)
    rows = seal([" " + r.ljust(width) + " " for r in [" " * width] + rows + [" " * width]])
    rows = [r[1:-1] for r in rows[1:-1]]
    ch = chapter_of(n)
    index = {name: i + 1 for i, name in enumerate(palette(templates))}
    floor = {".": ch["floor"], ",": ch["path"], "#": ch["wall"], "O": ch["pillar"], "P": ch["floor"], "D": ch["path"]}
    fl, th, dr = [], [], []
    start = None
    for y, r in enumerate(rows):
        for x, c in enumerate(r):
            base = None if c == " " else floor.get(c, ch["path"] if c in "EXM" else ch["floor"])
            thing = None
            if c in THINGS and c not in ENTITY_CHARS:
                thing = COPS[chapter_index(n)] if c == "c" else pick(THINGS[c], templates)
            fl.append(index[base] if base else 0)
            th.append(index[thing] if thing else 0)
            dr.append(index["GateTile"] if c == "D" else 0)
            if c == "P":
                start = (x, y)

    def csv(g):
        return "\n" + ",\n".join(",".join(str(v) for v in g[y * width:(y + 1) * width]) for y in range(len(rows))) + "\n"
    h = len(rows)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" '
           'tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="5" nextobjectid="2">' % (width, h, TILE_PIXELS, TILE_PIXELS),
           ' <tileset firstgid="1" source="%s"/>' % TILESET]
    for i, (name, g) in enumerate((("Floor", fl), ("Things", th), ("Door", dr))):
        out += [' <layer id="%d" name="%s" width="%d" height="%d">' % (i + 1, name, width, h),
                '  <data encoding="csv">' + csv(g) + '</data>', ' </layer>']
    objects = tiled_objects(n, rows, templates)
    out[1] = out[1].replace('nextlayerid="5" nextobjectid="2"', 'nextlayerid="6" nextobjectid="%d"' % (len(objects) + 2))
    out += [' <objectgroup id="5" name="Objects">' if objects else ' <objectgroup id="5" name="Objects"/>']
    for i, (name, cls, (ox, oy), props) in enumerate(objects):
        head = '  <object id="%d"%s type="%s" x="%s" y="%s">' % (
            i + 2, ' name="%s"' % name if name else "", cls, pixels(ox), pixels(oy))
        out.append(head)
        if props:
            out.append('   <properties>')
            for pname, ptype, value in props:
                if ptype == "object":
                    value = next(j + 2 for j, o in enumerate(objects) if o[0] == value)
                out.append('    <property name="%s"%s value="%s"/>' % (
                    pname, "" if ptype == "string" else ' type="%s"' % ptype, value))
            out.append('   </properties>')
        out += ['   <point/>', '  </object>']
    if objects:
        out.append(' </objectgroup>')
    out += [' <objectgroup id="4" name="Start">',
            '  <object id="1" name="PlayerStart" x="%d" y="%d">' % (start[0] * TILE_PIXELS + TILE_PIXELS // 2,
                                                                   start[1] * TILE_PIXELS + TILE_PIXELS // 2),
            '   <point/>', '  </object>', ' </objectgroup>', '</map>']
    with open(os.path.join(content, tiled_path(n)), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def pixels(cell):
    """A cell's centre (column or row, possibly a half) in map pixels."""
    v = cell * TILE_PIXELS + TILE_PIXELS / 2
    return "%d" % v if v == int(v) else "%g" % v


def tiled_objects(n, rows, templates):
    """The entities the characters wAcW lay, as the point objects of a map's "Objects" layer:
    (name or None, template, (column, row), [(property, type, value)]); an object property's
    value is the name of the object it points at (a hidden walker's parent has no name clash)."""
    objects = []
    counts = {}
    for y, r in enumerate(rows):
        for x, c in enumerate(r):
            if c not in ENTITY_CHARS or not pick(THINGS[c], templates):
                continue
            counts[c] = counts.get(c, 0) + 1
            k = counts[c]
            if c == "c":
                objects.append(("Cop%d" % k, COPS[chapter_index(n)], (x, y), []))
            elif c == "W":
                objects.append(("Boss", BOSSES[chapter_index(n)], (x, y), []))
            elif c == "w":
                for e in saw_entities(n, k, x, y, rows):
                    at = (e["position"][0], -e["position"][1])
                    if "template" not in e:
                        objects.append((e["name"], "Marker", at, []))
                    elif e["template"] == "SawRail":
                        objects.append((e["name"], "SawRail", at, [("scale", "string", "[%d, 1]" % e["scale"][0])]))
                    else:
                        f = e["fields"]["cSawMove"]
                        objects.append((e["name"], "Saw", at, [("cSawMove.leftPoint", "object", f["leftPoint"]),
                                                               ("cSawMove.rightPoint", "object", f["rightPoint"])]))
            elif c == "A":
                group, area = ambush_entities(n, k, x, y, rows)
                objects.append((group["name"], "Marker", (x, y), [("active", "bool", "false")]))
                for child in group["children"]:
                    objects.append((None, child["template"], (x + child["position"][0], y - child["position"][1]),
                                    [("parent", "object", group["name"])]))
                objects.append((area["name"], "AmbushArea", (x, y),
                                [("SpawnTrapEnemies.spawnTrap", "object", group["name"])]))
    return objects


NOTES = {
    1: "The tutorial: the gun is handed over in the first room, hints show where they apply.",
    16: "N marks a sniper gun at the end of a side corridor.",
}


def load_templates(content):
    names = set()
    tdir = os.path.join(content, "templates")
    for f in os.listdir(tdir):
        if f.endswith(".json"):
            names.add(f[:-5])
    return names


def pick(chars, templates):
    for name in chars:
        if name in templates:
            return name
    return None


def chapter_index(n):
    return min(3, (n - 1) // 5)


def chapter_of(n):
    return CHAPTERS[chapter_index(n)]


def saw_entities(n, k, x, y, rows):
    """A saw in its groove across the open floor either side of it (at most three cells)."""
    def open_at(cx):
        return 0 <= cx < len(rows[y]) and rows[y][cx] not in SOLID_CHARS + " "
    left = x
    while left - 1 >= x - 3 and open_at(left - 1):
        left -= 1
    right = x
    while right + 1 <= x + 3 and open_at(right + 1):
        right += 1
    name = "Saw%d" % k
    mid = (left + right) / 2.0
    return [
        {"name": name + "A", "position": [left, -y, 0]},
        {"name": name + "B", "position": [right, -y, 0]},
        {"template": "SawRail", "name": name + "Rail", "position": [mid, -y, 0], "scale": [right - left + 1, 1, 1]},
        {"template": "Saw", "name": name, "position": [x, -y, 0],
         "fields": {"cSawMove": {"leftPoint": name + "A", "rightPoint": name + "B"}}},
    ]


def ambush_entities(n, k, x, y, rows):
    """An ambush: the 3 x 3 area that springs it, and its hidden walkers on floor around it."""
    walkers = AMBUSHERS[chapter_index(n)]
    spots = []
    for dx, dy in [(-2, -1), (2, 1), (0, 2), (-2, 2), (2, -1), (0, -2)]:
        cx, cy = x + dx, y + dy
        if 0 <= cy < len(rows) and 0 <= cx < len(rows[cy]) and rows[cy][cx] in ".,":
            spots.append((cx, cy))
    group = "Ambush%d" % k
    children = [{"template": walkers[i % len(walkers)], "position": [cx - x, -(cy - y), 0]}
                for i, (cx, cy) in enumerate(spots[:3])]
    return [
        {"name": group, "active": False, "position": [x, -y, 0], "children": children},
        {"template": "AmbushArea", "name": group + "Area", "position": [x, -y, 0],
         "fields": {"SpawnTrapEnemies": {"spawnTrap": group}}},
    ]


def seal(rows):
    """Walls every empty cell that touches a walkable one (corners too), so that the drawings
    can leave corridor sides blank and no one walks off the map."""
    h, w = len(rows), len(rows[0])
    out = [list(r) for r in rows]
    for y in range(h):
        for x in range(w):
            if rows[y][x] != " ":
                continue
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    ny, nx = y + dy, x + dx
                    if 0 <= ny < h and 0 <= nx < w and rows[ny][nx] not in " #O":
                        out[y][x] = "#"
    return ["".join(r) for r in out]


def level_scene(n, name, reklam, rows, templates, missing, tiled=None):
    width = max(len(r) for r in rows)
    rows = seal([" " + r.ljust(width) + " " for r in [" " * width] + rows + [" " * width]])
    rows = [r[1:-1] for r in rows[1:-1]]
    ch = chapter_of(n)
    floor = ch["floor"] if ch["floor"] in templates else "FloorTile"
    path = ch["path"] if ch["path"] in templates else "FloorTile2"
    wall = ch["wall"] if ch["wall"] in templates else "WallTile"
    pillar = ch["pillar"] if ch["pillar"] in templates else "WallTileTop"
    have_door = "OpenDoor" in behaviour_classes()

    legend = {" ": None, "#": {"template": wall, "solid": True}, "O": {"template": pillar, "solid": True},
              ".": floor, ",": path, "P": floor, "D": path}
    used = sorted(set("".join(rows)) - set(legend))
    for c in used:
        if c not in THINGS:
            sys.exit("Level%d: unknown map character %r" % (n, c))
        t = COPS[chapter_index(n)] if c == "c" else BOSSES[chapter_index(n)] if c == "W" else pick(THINGS[c], templates)
        base = path if c in "EXM" else floor
        if c in ENTITY_CHARS:
            legend[c] = floor
            if t is None:
                missing.setdefault(c, []).append(n)
            continue
        if t is None:
            missing.setdefault(c, []).append(n)
            legend[c] = base
        else:
            legend[c] = [base, t]

    start = None
    for y, r in enumerate(rows):
        x = r.find("P")
        if x >= 0:
            start = [x, -y, 0]
    if start is None:
        sys.exit("Level%d has no P" % n)

    tilemaps = [{"name": "Map", "origin": [0, 0], "cell": 1, "wallLayer": "Wall", "legend": legend, "rows": rows}]
    if tiled:
        # "Start" holds the player's start for this script; the game leaves it out.
        tilemaps = [{"name": "Map", "tiled": tiled, "layers": ["Floor", "Things", "Objects"], "unusedLayers": ["Start"],
                     "origin": [0, 0], "cell": 1, "wallLayer": "Wall"}]
    entities = []
    if have_door and "GateTile" in templates:
        door_rows = ["".join("D" if c == "D" else " " for c in r).rstrip() for r in rows]
        tilemaps.append({"name": "Door", "origin": [0, 0], "cell": 1, "wallLayer": "Wall",
                         "legend": {" ": None, "D": {"template": "GateTile", "solid": True}}, "rows": door_rows})
        if tiled:
            tilemaps[-1] = {"name": "Door", "tiled": tiled, "layers": ["Door"], "origin": [0, 0], "cell": 1, "wallLayer": "Wall"}
        entities.append({"name": "Gate", "behaviours": [{"class": "OpenDoor", "fields": {"traps": "Door", "traps2": "GateLatch"}}]})
        entities.append({"name": "GateLatch"})

    extra = []
    counts = {}
    for y, r in enumerate(rows):
        for x, c in enumerate(r):
            if c in ENTITY_CHARS and pick(THINGS[c], templates):
                counts[c] = counts.get(c, 0) + 1
                if c == "c":
                    extra.append({"template": COPS[chapter_index(n)], "name": "Cop%d" % counts[c], "position": [x, -y, 0]})
                    continue
                if c == "W":
                    extra.append({"template": BOSSES[chapter_index(n)], "name": "Boss", "position": [x, -y, 0]})
                    continue
                make = saw_entities if c == "w" else ambush_entities
                extra += make(n, counts[c], x, y, rows)
    entities = entities + extra

    next_index = n + 1 if n < 20 else ENDING_INDEX
    entities = [
        {"template": "Player1", "position": start,
         "fields": {"MovePlayer": {"sceneANumber": next_index, "reklamOynat": reklam, "tutorialFinish": n != 1}}},
        {"template": "Joystick", "position": [start[0], start[1] - 2, 0]},
        {"template": "CameraFollow", "position": start, "fields": {"CameraFollow": {"levelLoad": n}}},
        {"template": "HUD"},
    ] + entities
    if "MusicPlayer" in behaviour_classes():
        entities.append({"name": "Music", "behaviours": [{"class": "MusicPlayer", "fields": {"track": "chapter%d" % (chapter_index(n) + 1)}}]})
    if n in HINTS_BY_LEVEL and "TutorialHint" in behaviour_classes():
        entities += hint_entities(HINTS_BY_LEVEL[n])
    if "LevelTitle" in templates:
        entities.append({"template": "LevelTitle", "fields": {"LevelTitle": {"levelText": "LEVEL %d" % n, "nameText": name}}})
    if have_door and "WayOpenCue" in templates and "E" in used:
        entities.append({"template": "WayOpenCue", "fields": {"WayOpenCue": {"door": "Door", "exit": "Map/" + legend["E"][1]}}})
    comment = "Level %d, \"%s\" (%s). Drawn in %s; cell (column, row) sits at (column, -row)." % (
        n, name, ch["name"], "Tiled (content/%s), the rest by tools/make_levels.py" % tiled if tiled else "tools/make_levels.py")
    if tiled and len(TILED) == len(LEVELS):
        # The last run: from here on the scene is edited by hand and nothing writes it again.
        comment = ("Level %d, \"%s\" (%s). The map is drawn in Tiled (content/%s: floors, walls and things, the "
                   "door gate, and the objects: saws, ambushes, gunners, the boss); this file holds the rest (player, "
                   "joystick, view, HUD, gate, title, music) and is edited by hand. Cell (column, row) sits at "
                   "(column, -row)." % (n, name, ch["name"], tiled))
    if n in NOTES:
        comment += " " + NOTES[n]
    return {"comment": comment, "tilemaps": tilemaps, "entities": entities}


_classes = None


def behaviour_classes():
    """Behaviour classes the game registers, by the AUTOGUN_BEHAVIOUR lines of game/."""
    global _classes
    if _classes is None:
        _classes = set()
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game")
        for d, _, files in os.walk(root):
            for f in files:
                if f.endswith(".cpp"):
                    text = open(os.path.join(d, f), encoding="utf-8").read()
                    for line in text.splitlines():
                        line = line.strip()
                        if line.startswith("AUTOGUN_BEHAVIOUR("):
                            _classes.add(line[len("AUTOGUN_BEHAVIOUR("):].split(")")[0].split(",")[0].strip())
    return _classes


def dump(scene):
    """JSON with one map row per line, so that diffs of a map read as diffs of the drawing."""
    out = ["{"]
    out.append('  "comment": %s,' % json.dumps(scene["comment"]))
    out.append('  "tilemaps": [')
    for i, t in enumerate(scene["tilemaps"]):
        head = {k: v for k, v in t.items() if k != "rows"}
        comma = "," if i + 1 < len(scene["tilemaps"]) else ""
        if "rows" not in t:
            out.append("    " + json.dumps(head) + comma)
            continue
        body = json.dumps(head)[:-1]
        out.append("    " + body + ', "rows": [')
        out.append(",\n".join("      " + json.dumps(r) for r in t["rows"]))
        out.append("    ]}" + comma)
    out.append("  ],")
    out.append('  "entities": [')
    out.append(",\n".join("    " + json.dumps(e) for e in scene["entities"]))
    out.append("  ]")
    out.append("}")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--content", default=os.path.join(here, "..", "content"))
    ap.add_argument("--check", action="store_true", help="only say whether the files are up to date")
    ap.add_argument("--to-tiled", type=int, metavar="N", help="write level N's drawing as a Tiled map")
    ap.add_argument("--tileset", action="store_true", help="write the Tiled tileset and its images")
    a = ap.parse_args()
    templates = load_templates(a.content)
    if a.tileset:
        print("tileset: %d tiles" % len(write_tileset(a.content, templates)))
        return 0
    if a.to_tiled:
        rows = LEVELS[a.to_tiled][2]
        if rows is None:
            sys.exit("Level%d is drawn in Tiled already" % a.to_tiled)
        write_tiled_map(a.to_tiled, rows, a.content, templates)
        print("wrote content/%s: add %d to TILED and replace its rows by None" % (tiled_path(a.to_tiled), a.to_tiled))
        return 0
    missing = {}
    stale = []
    for n, (name, reklam, rows) in sorted(LEVELS.items()):
        tiled = None
        if n in TILED:
            tiled = tiled_path(n)
            rows = level_rows_from_tiled(n, a.content, templates)
        text = dump(level_scene(n, name, reklam, rows, templates, missing, tiled))
        path = os.path.join(a.content, "scenes", "Level%d.json" % n)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            stale.append(path)
            if not a.check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    for c, levels in sorted(missing.items()):
        print("note: no template yet for %r (%s); laid as floor in levels %s" %
              (c, "/".join(THINGS[c]), ", ".join(map(str, sorted(set(levels))))))
    if a.check and stale:
        print("out of date: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
