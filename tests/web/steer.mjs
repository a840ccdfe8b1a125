// Plays a story level to its way out as a person with one thumb would: it reads the level's tile
// maps (rows drawn in the scene file, or a Tiled map) to know where the walls, the gate and the
// portal are, asks the running game where the player and the enemies stand, and drags the
// floating joystick along the shortest way: to the tutorial gun while it lies there, to each
// enemy until the gun (which aims and fires on its own) has it in reach, then to the portal
// behind the gate that opens once the enemies are dead. Steering from positions, not from a
// fixed list of moves, keeps it working when a level's layout shifts a little.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Tile id -> { template, solid } of a Tiled tile set.
function readTileSet(file) {
  const tiles = new Map();
  for (const m of readFileSync(file, 'utf8').matchAll(/<tile id="(\d+)"[^>]*>([\s\S]*?)<\/tile>/g)) {
    const prop = (name) => new RegExp(`<property name="${name}"[^>]*value="([^"]*)"`).exec(m[2])?.[1];
    tiles.set(Number(m[1]), { template: prop('template'), solid: prop('solid') === 'true' });
  }
  return tiles;
}

// The cells of one tile map entry of a scene: [column, row, { template, solid }] each.
function tileMapCells(contentDir, map) {
  const cells = [];
  if (map.tiled) {
    const file = join(contentDir, map.tiled);
    const text = readFileSync(file, 'utf8');
    const sets = [...text.matchAll(/<tileset firstgid="(\d+)" source="([^"]+)"/g)]
      .map((s) => ({ first: Number(s[1]), tiles: readTileSet(join(dirname(file), s[2])) }))
      .sort((a, b) => b.first - a.first);
    for (const layer of text.matchAll(/<layer [^>]*name="([^"]+)"[^>]*>\s*<data encoding="csv">([\s\S]*?)<\/data>/g)) {
      if (!map.layers.includes(layer[1])) continue;
      layer[2].trim().split('\n').forEach((line, row) => line.split(',').forEach((v, column) => {
        const gid = Number(v) & 0x0fffffff;  // the high bits are Tiled's flip flags
        if (!gid) return;
        const set = sets.find((s) => gid >= s.first);
        const tile = set && set.tiles.get(gid - set.first);
        if (tile) cells.push([column, row, tile]);
      }));
    }
  } else {
    const entries = (v) => (v === null || v === undefined ? [] : Array.isArray(v) ? v.flatMap(entries)
      : typeof v === 'string' ? [{ template: v, solid: false }] : [{ template: v.template, solid: !!v.solid }]);
    map.rows.forEach((line, row) => [...line].forEach((ch, column) => {
      for (const tile of entries(map.legend[ch])) cells.push([column, row, tile]);
    }));
  }
  return cells;
}

export function readLevel(contentDir, scene) {
  const spec = JSON.parse(readFileSync(join(contentDir, 'scenes', `${scene}.json`), 'utf8'));
  const tags = new Map();
  const tagOf = (template) => {
    if (!tags.has(template)) {
      let tag = '';
      try { tag = JSON.parse(readFileSync(join(contentDir, 'templates', `${template}.json`), 'utf8')).tag || ''; } catch {}
      tags.set(template, tag);
    }
    return tags.get(template);
  };
  const gateMaps = new Set(spec.entities.flatMap((e) => (e.behaviours || [])
    .filter((b) => b.class === 'OpenDoor').map((b) => b.fields.traps)));
  const cells = new Map();  // "column,row" -> { solid, gate }
  const cell = (c, r) => cells.get(`${c},${r}`) || { solid: false, gate: false, floor: false };
  const level = { scene, cells, enemies: new Set(), exits: [], pickups: new Set(), origin: [0, 0], size: 1 };
  for (const map of spec.tilemaps) {
    // Every map of a level shares one grid here; the game places them all at one origin.
    level.origin = map.origin || [0, 0];
    level.size = map.cell || 1;
    for (const [c, r, tile] of tileMapCells(contentDir, map)) {
      const k = `${c},${r}`;
      const was = cell(c, r);
      const gate = gateMaps.has(map.name) && tile.solid;
      cells.set(k, { solid: was.solid || (tile.solid && !gate), gate: was.gate || gate, floor: true });
      if (!tile.template) continue;
      const tag = tagOf(tile.template);
      if (tag === 'Enemy' || tag === 'EnemyCop') level.enemies.add(`${map.name}/${tile.template}`);
      if (tag === 'TeleportLevel') level.exits.push([c, r]);
      if (tag === 'tutGunObj') level.pickups.add(`${map.name}/${tile.template}`);
    }
  }
  // The player's body, off its position.
  try {
    const player = JSON.parse(readFileSync(join(contentDir, 'templates', 'Player1.json'), 'utf8'));
    level.body = (player.components || []).find((c) => c.type === 'circleCollider')?.offset || [0, 0];
  } catch { level.body = [0, 0]; }
  level.open = (c, r) => { const x = cells.get(`${c},${r}`); return !!x && !x.solid; };
  level.cellOf = ([x, y]) => [Math.round((x - level.origin[0]) / level.size), Math.round((level.origin[1] - y) / level.size)];
  level.at = ([c, r]) => [level.origin[0] + c * level.size, level.origin[1] - r * level.size];
  return level;
}

// Distances (in cells) to `goal` over the open cells, stepping diagonally only past two open sides.
function distances(level, goal) {
  const dist = new Map([[`${goal[0]},${goal[1]}`, 0]]);
  const queue = [[goal, 0]];
  const steps = [[1, 0, 1], [-1, 0, 1], [0, 1, 1], [0, -1, 1], [1, 1, 1.414], [1, -1, 1.414], [-1, 1, 1.414], [-1, -1, 1.414]];
  while (queue.length) {
    queue.sort((a, b) => a[1] - b[1]);
    const [[c, r], d] = queue.shift();
    if (d > dist.get(`${c},${r}`)) continue;
    for (const [dc, dr, w] of steps) {
      const n = [c + dc, r + dr];
      if (!level.open(...n) || (dc && dr && (!level.open(c + dc, r) || !level.open(c, r + dr)))) continue;
      const k = `${n[0]},${n[1]}`;
      if (!dist.has(k) || dist.get(k) > d + w) { dist.set(k, d + w); queue.push([n, d + w]); }
    }
  }
  return dist;
}

// Whether a body of radius `r` goes from `a` to `b` (world units) without touching a wall.
function clear(level, a, b, r = 0.45) {
  const n = Math.ceil(Math.hypot(b[0] - a[0], b[1] - a[1]) / 0.1) + 1;
  for (let i = 0; i <= n; i++) {
    const p = [a[0] + ((b[0] - a[0]) * i) / n, a[1] + ((b[1] - a[1]) * i) / n];
    for (const [dx, dy] of [[r, r], [r, -r], [-r, r], [-r, -r], [0, 0]]) {
      if (!level.open(...level.cellOf([p[0] + dx, p[1] + dy]))) return false;
    }
  }
  return true;
}

// The point to head for from `me` on the way to `goal` (a cell): the farthest of the next few
// cells down the distance field that is in a straight clear line.
export function waypoint(level, me, goal) {
  const dist = distances(level, goal);
  const key = (c) => `${c[0]},${c[1]}`;
  let here = level.cellOf(me);
  if (!dist.has(key(here))) {
    // Pressed against a wall, the centre may round into it: start from the nearest open cell.
    let best = null;
    for (let dc = -1; dc <= 1; dc++) for (let dr = -1; dr <= 1; dr++) {
      const c = [here[0] + dc, here[1] + dr];
      if (dist.has(key(c)) && (!best || Math.hypot(...level.at(c).map((v, i) => v - me[i])) < best[1])) best = [c, Math.hypot(...level.at(c).map((v, i) => v - me[i]))];
    }
    if (!best) return null;
    return level.at(best[0]);
  }
  let target = level.at(here);
  for (let i = 0; i < 6 && dist.get(key(here)) > 0; i++) {
    let next = null;
    for (let dc = -1; dc <= 1; dc++) for (let dr = -1; dr <= 1; dr++) {
      const c = [here[0] + dc, here[1] + dr];
      if (dist.has(key(c)) && dist.get(key(c)) < dist.get(key(next || here))) next = c;
    }
    if (!next) break;
    here = next;
    if (i === 0 || clear(level, me, level.at(here))) target = level.at(here);
    else break;
  }
  return target;
}

// The point a step back from an enemy that is `away` from `me`, on open ground; none when
// cornered.
function backOff(level, me, away) {
  let best = null, score = 0;
  for (let i = 0; i < 16; i++) {
    const a = (i * Math.PI) / 8, step = [me[0] + Math.cos(a), me[1] + Math.sin(a)];
    const s = (Math.cos(a) * away[0] + Math.sin(a) * away[1]) / Math.hypot(...away);
    if (s > score && clear(level, me, step)) { best = step; score = s; }
  }
  return best;
}

// Plays `level` on `page` until another scene is loaded; returns what happened on the way.
// `ask` puts a question to the game; `center` and `reach` (CSS pixels) are where the thumb
// goes down and how far it drags. The joystick's ring and knob live in the world, and the view
// follows the player, so a thumb held still drifts off the way it meant: like a person, the
// test watches the knob against the ring and puts the thumb down afresh when they point
// elsewhere than the way to go.
export async function playToExit(page, level, ask, { center, reach = 40, ms = 60000, shot = null }) {
  const pos = async (path) => { const a = await ask(page, `position ${path}`); return a ? a.split(' ').map(Number) : null; };
  const log = [];
  let down = false;
  const lift = async () => { if (down) { await page.touch([], 'touchEnd'); down = false; } };
  const drag = async ([dx, dy]) => {
    const len = Math.hypot(dx, dy) || 1;
    if (down) {
      const [knob, ring] = [await pos('Joystick/JoyKnob'), await pos('Joystick/JoyRing')];
      const [sx, sy] = knob && ring ? [knob[0] - ring[0], knob[1] - ring[1]] : [0, 0];
      if ((sx * dx + sy * dy) / (Math.hypot(sx, sy) * len || 1) > Math.cos(Math.PI / 9)) return;
      await lift();
    }
    await page.touch([center], 'touchStart');
    down = true;
    await sleep(40);  // a frame or two: the ring goes where the thumb went down
    await page.touch([[center[0] + (dx / len) * reach, center[1] - (dy / len) * reach]], 'touchMove');
  };
  const end = Date.now() + ms;
  const recent = [];
  let lastGoal = '', shots = 0, lastShot = 0, still = [Date.now(), null];
  try {
    for (;;) {
      if ((await ask(page, 'scene')) !== level.scene) return log;
      const at = await pos('Player1');
      if (!at) throw new Error('the player is gone');
      const me = [at[0] + level.body[0], at[1] + level.body[1]];
      let goal = null, name = '', hold = false;
      for (const p of level.pickups) {
        const at = await pos(p);
        if (at) { goal = level.cellOf(at); name = p; break; }
      }
      let away = null;
      if (!goal) {
        // The gun reaches about 4.4 units: stand off from the nearest enemy, in reach and in
        // sight, and step back when it comes close (a touch costs a heart).
        let best = Infinity;
        for (const e of level.enemies) {
          const at = await pos(e);
          if (!at || !level.open(...level.cellOf(at))) continue;
          const d = Math.hypot(at[0] - me[0], at[1] - me[1]);
          if (d >= best) continue;
          best = d; goal = level.cellOf(at); name = e;
          const seen = clear(level, me, at, 0.15);
          hold = seen && d < 3.8;
          away = seen && d < 2.4 ? [me[0] - at[0], me[1] - at[1]] : null;
        }
      }
      if (!goal) { goal = level.exits[0]; name = 'the way out'; }
      if (name !== lastGoal) { log.push(`${name} from (${me.map((v) => v.toFixed(1))})`); lastGoal = name; }
      if (shot && Date.now() - lastShot > 4000) { lastShot = Date.now(); await shot(`play-${++shots}.png`); }
      // Standing still while the gun shoots at an enemy in reach; walking otherwise.
      let to = hold ? null : waypoint(level, me, goal);
      if (away) to = backOff(level, me, away);
      recent.push(`(${me.map((v) => v.toFixed(2))}) to ${name} at [${goal}] via ${to ? `(${to})` : 'none'}`);
      if (recent.length > 4) recent.shift();
      if (to) await drag([to[0] - me[0], to[1] - me[1]]);
      else await lift();
      if (!still[1] || Math.hypot(me[0] - still[1][0], me[1] - still[1][1]) > 0.5 || hold) still = [Date.now(), me];
      if (Date.now() > end || Date.now() - still[0] > 15000) {
        throw new Error(`${Date.now() > end ? 'out of time' : 'stuck'} at (${me.map((v) => v.toFixed(2))}) on the way to ${name}; ${log.join(', ')}; last steps: ${recent.join('; ')}`);
      }
      await sleep(50);
    }
  } finally {
    await lift();
  }
}
