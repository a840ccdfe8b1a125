#!/usr/bin/env python3
"""Draws Autogun's sprites as SVG files into content/sprites/.

Standard library only, output identical on every run. Conventions:
- width/height are in px and 100 px = 1 world unit; the pivot is the centre
  unless sprites.json says otherwise (pivot in 0..1, origin bottom-left);
- characters face right; the engine mirrors them for left;
- only paths, circles, ellipses, rects, polygons, lines and gradients, so the
  nanosvg rasteriser inside SDL2_image draws them as intended. Gradient
  coordinates are written as percentages: nanosvg misreads bare 0..1 values.

Usage: tools/make_sprites.py [--out DIR]
"""

import argparse
import json
import math
import os
import random
import sys

OUTLINE = "#1b1b2f"
SW = 5          # outline width of characters and props
SW_PART = 4     # gun parts, pickups and icons: smaller art, thinner line
SW_SMALL = 3    # bullets and tiny effects
PPU = 100       # pixels per world unit


# ---------------------------------------------------------------- numbers and colours

def fmt(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pts(points):
    return " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points)


def hex_rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v)))) for v in rgb)


def mix_colour(a, b, t):
    ra, rb = hex_rgb(a), hex_rgb(b)
    return rgb_hex([x + (y - x) * t for x, y in zip(ra, rb)])


def lighten(c, t):
    return mix_colour(c, "#ffffff", t)


def darken(c, t):
    return mix_colour(c, "#000000", t)


def tint_palette(pal, towards, amount, keep=("outline",)):
    return {k: (v if k in keep else mix_colour(v, towards, amount)) for k, v in pal.items()}


# ---------------------------------------------------------------- SVG elements

def style(fill="none", stroke=OUTLINE, sw=SW, op=None, fop=None, sop=None,
          join="round", cap="round", rule=None):
    a = ['fill="%s"' % fill]
    if stroke:
        a.append('stroke="%s" stroke-width="%s" stroke-linejoin="%s" stroke-linecap="%s"'
                 % (stroke, fmt(sw), join, cap))
    else:
        a.append('stroke="none"')
    if op is not None:
        a.append('opacity="%s"' % fmt(op))
    if fop is not None:
        a.append('fill-opacity="%s"' % fmt(fop))
    if sop is not None:
        a.append('stroke-opacity="%s"' % fmt(sop))
    if rule:
        a.append('fill-rule="%s"' % rule)
    return " ".join(a)


def circle(cx, cy, r, fill, **kw):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (fmt(cx), fmt(cy), fmt(r), style(fill, **kw))


def ellipse(cx, cy, rx, ry, fill, **kw):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (
        fmt(cx), fmt(cy), fmt(rx), fmt(ry), style(fill, **kw))


def rect(x, y, w, h, fill, rx=0, **kw):
    r = ' rx="%s" ry="%s"' % (fmt(rx), fmt(rx)) if rx else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s %s/>' % (
        fmt(x), fmt(y), fmt(w), fmt(h), r, style(fill, **kw))


def poly(points, fill, **kw):
    return '<polygon points="%s" %s/>' % (pts(points), style(fill, **kw))


def polyline(points, stroke=OUTLINE, sw=SW, **kw):
    return '<polyline points="%s" %s/>' % (pts(points), style("none", stroke=stroke, sw=sw, **kw))


def line(x1, y1, x2, y2, stroke=OUTLINE, sw=SW, **kw):
    return '<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (
        fmt(x1), fmt(y1), fmt(x2), fmt(y2), style("none", stroke=stroke, sw=sw, **kw))


def path(d, fill, **kw):
    return '<path d="%s" %s/>' % (d, style(fill, **kw))


def group(items, transform=None, op=None):
    attrs = ""
    if transform:
        attrs += ' transform="%s"' % transform
    if op is not None:
        attrs += ' opacity="%s"' % fmt(op)
    return "<g%s>%s</g>" % (attrs, "".join(flatten(items)))


def flatten(items):
    for it in items:
        if isinstance(it, (list, tuple)):
            yield from flatten(it)
        else:
            yield it


def limb(x1, y1, x2, y2, width, colour, sw=SW):
    """A rounded stroke with an outline: arms, legs, pipes."""
    return [line(x1, y1, x2, y2, stroke=OUTLINE, sw=width + 2 * sw),
            line(x1, y1, x2, y2, stroke=colour, sw=width)]


def shadow(cx, cy, rx, ry, op=0.22):
    return ellipse(cx, cy, rx, ry, "#000000", stroke=None, op=op)


# ---------------------------------------------------------------- geometry helpers

def arc_pts(cx, cy, rx, ry, a0, a1, n):
    """Points on an ellipse from angle a0 to a1 in degrees (0 = right, 90 = down)."""
    out = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


def star_pts(cx, cy, r_out, r_in, n, rot=-90.0):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + 180.0 * i / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def smooth_d(points, closed=True):
    """Catmull-Rom spline through the points, as cubic Bezier path data."""
    n = len(points)
    d = "M%s,%s" % (fmt(points[0][0]), fmt(points[0][1]))
    segs = n if closed else n - 1
    for i in range(segs):
        p0 = points[(i - 1) % n] if closed or i > 0 else points[i]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if closed or i + 2 < n else p2
        c1 = (p1[0] + (p2[0] - p0[0]) / 6.0, p1[1] + (p2[1] - p0[1]) / 6.0)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6.0, p2[1] - (p3[1] - p1[1]) / 6.0)
        d += " C%s %s %s" % (pts([c1]), pts([c2]), pts([p2]))
    return d + (" Z" if closed else "")


def blob_pts(cx, cy, rx, ry, n, amp, phase, lobes):
    out = []
    for i in range(n):
        a = 2.0 * math.pi * i / n
        k = 1.0 + amp * math.sin(lobes * a + phase)
        out.append((cx + rx * k * math.cos(a), cy + ry * k * math.sin(a)))
    return out


def heart_d(x, y, w, h):
    unit = [("M", [(0.5, 0.24)]),
            ("C", [(0.5, 0.08), (0.36, -0.01), (0.23, -0.01)]),
            ("C", [(0.08, -0.01), (0.0, 0.12), (0.0, 0.29)]),
            ("C", [(0.0, 0.55), (0.26, 0.74), (0.5, 0.98)]),
            ("C", [(0.74, 0.74), (1.0, 0.55), (1.0, 0.29)]),
            ("C", [(1.0, 0.12), (0.92, -0.01), (0.77, -0.01)]),
            ("C", [(0.64, -0.01), (0.5, 0.08), (0.5, 0.24)])]
    d = ""
    for cmd, ps in unit:
        d += cmd + pts([(x + px * w, y + py * h) for px, py in ps]) + " "
    return d + "Z"


def clip_rect(points, x0, y0, x1, y1):
    """Sutherland-Hodgman clip of a convex or concave polygon to a rectangle."""
    def clip(poly_in, inside, cross):
        out = []
        for i in range(len(poly_in)):
            cur, prev = poly_in[i], poly_in[i - 1]
            if inside(cur):
                if not inside(prev):
                    out.append(cross(prev, cur))
                out.append(cur)
            elif inside(prev):
                out.append(cross(prev, cur))
        return out

    def x_cross(xc):
        return lambda p, q: (xc, p[1] + (q[1] - p[1]) * (xc - p[0]) / (q[0] - p[0]))

    def y_cross(yc):
        return lambda p, q: (p[0] + (q[0] - p[0]) * (yc - p[1]) / (q[1] - p[1]), yc)

    poly_out = list(points)
    for inside, cross in ((lambda p: p[0] >= x0, x_cross(x0)), (lambda p: p[0] <= x1, x_cross(x1)),
                          (lambda p: p[1] >= y0, y_cross(y0)), (lambda p: p[1] <= y1, y_cross(y1))):
        if not poly_out:
            break
        poly_out = clip(poly_out, inside, cross)
    return poly_out


def rounded_rect_d(x, y, w, h, r):
    return ("M%s H%s A%s,%s 0 0 1 %s V%s A%s,%s 0 0 1 %s H%s A%s,%s 0 0 1 %s V%s A%s,%s 0 0 1 %s Z"
            % (pts([(x + r, y)]), fmt(x + w - r), fmt(r), fmt(r), pts([(x + w, y + r)]), fmt(y + h - r),
               fmt(r), fmt(r), pts([(x + w - r, y + h)]), fmt(x + r), fmt(r), fmt(r), pts([(x, y + h - r)]),
               fmt(y + r), fmt(r), fmt(r), pts([(x + r, y)])))


# ---------------------------------------------------------------- the document

class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.items = []

    def add(self, *items):
        self.items.extend(flatten(items))

    def _stops(self, stops):
        out = []
        for st in stops:
            off, col = st[0], st[1]
            opa = st[2] if len(st) > 2 else 1.0
            out.append('<stop offset="%s%%" stop-color="%s" stop-opacity="%s"/>' % (fmt(off), col, fmt(opa)))
        return "".join(out)

    def linear(self, stops, x1=0, y1=0, x2=0, y2=100):
        gid = "g%d" % len(self.defs)
        self.defs.append('<linearGradient id="%s" x1="%s%%" y1="%s%%" x2="%s%%" y2="%s%%">%s</linearGradient>'
                         % (gid, fmt(x1), fmt(y1), fmt(x2), fmt(y2), self._stops(stops)))
        return "url(#%s)" % gid

    def radial(self, stops, cx=50, cy=50, r=50):
        gid = "g%d" % len(self.defs)
        self.defs.append('<radialGradient id="%s" cx="%s%%" cy="%s%%" r="%s%%">%s</radialGradient>'
                         % (gid, fmt(cx), fmt(cy), fmt(r), self._stops(stops)))
        return "url(#%s)" % gid

    def render(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
                % (fmt(self.w), fmt(self.h), fmt(self.w), fmt(self.h)))
        body = []
        if self.defs:
            body.append("<defs>" + "".join(self.defs) + "</defs>")
        body.extend(self.items)
        return head + "\n" + "\n".join(body) + "\n</svg>\n"


SPRITES = {}     # name -> (w, h, draw function, pivot or None)


def sprite(name, w, h, pivot=None):
    def reg(fn):
        register(name, w, h, fn, pivot)
        return fn
    return reg


def register(name, w, h, fn, pivot=None):
    if name in SPRITES:
        raise ValueError("sprite %s drawn twice" % name)
    SPRITES[name] = (w, h, fn, pivot)


# ---------------------------------------------------------------- shared bits

def glossy_orb(s, cx, cy, r, base, sw=SW_PART):
    fill = s.radial([(0, lighten(base, 0.55)), (60, base), (100, darken(base, 0.3))], cx=38, cy=32, r=70)
    return [circle(cx, cy, r, fill, sw=sw),
            ellipse(cx - r * 0.32, cy - r * 0.42, r * 0.36, r * 0.2, "#ffffff", stroke=None, op=0.6)]


def eye(cx, cy, rx, ry, look=(1.5, 0.5), sw=3, pupil=OUTLINE, white="#ffffff"):
    return [ellipse(cx, cy, rx, ry, white, sw=sw),
            ellipse(cx + look[0], cy + look[1], rx * 0.5, ry * 0.55, pupil, stroke=None),
            circle(cx + look[0] + rx * 0.18, cy + look[1] - ry * 0.25, max(0.8, rx * 0.18), "#ffffff", stroke=None)]


def gem_shape(cx, cy, w, h, base, sw):
    """A cut gem: crown above the girdle, pavilion below, facets lighter or darker."""
    top, girdle, bottom = cy - h * 0.5, cy - h * 0.12, cy + h * 0.5
    l, r = cx - w * 0.5, cx + w * 0.5
    tl, tr = cx - w * 0.26, cx + w * 0.26
    out = [poly([(tl, top), (tr, top), (r, girdle), (cx, bottom), (l, girdle)], base, sw=sw)]
    out.append(poly([(tl, top), (tr, top), (cx + w * 0.14, girdle), (cx - w * 0.14, girdle)],
                    lighten(base, 0.45), stroke=None))
    out.append(poly([(cx - w * 0.14, girdle), (cx + w * 0.14, girdle), (cx, bottom)], lighten(base, 0.2), stroke=None))
    out.append(poly([(r, girdle), (cx + w * 0.14, girdle), (cx, bottom)], darken(base, 0.22), stroke=None))
    out.append(poly([(tl, top), (tr, top), (r, girdle), (cx, bottom), (l, girdle)], "none", sw=sw))
    out.append(polyline([(l, girdle), (r, girdle)], sw=max(1.5, sw * 0.45)))
    out.append(poly(star_pts(cx - w * 0.2, cy - h * 0.25, w * 0.12, w * 0.035, 4), "#ffffff", stroke=None))
    return out


# ---------------------------------------------------------------- player

HERO = dict(skin="#ffd1a3", skin_sh="#eea576", jacket="#2f80ed", jacket_hi="#74b3ff", belt="#243a63",
            pants="#3b4a6b", boot="#6e4128", cap="#ff3b3b", cap_hi="#ff8a80", hair="#5a3420",
            cheek="#ff8f8f", white="#ffffff", outline=OUTLINE)

# Foot positions (back foot, front foot) and body bob per frame: planted feet sit on y=114.
HERO_FRAMES = {
    "idle": (((42, 114), (67, 114)), 0),
    "walk1": (((32, 110), (76, 114)), -2),
    "walk2": (((66, 114), (40, 109)), -2),
}


# The second skin (the player's TosSkin override): a green tracksuit with a headband and dark
# spiky hair instead of the red cap, so it reads as another character at a glance.
HERO_TOS = dict(skin="#e0a878", skin_sh="#c07e52", jacket="#27a35a", jacket_hi="#7fe0a4", belt="#1d4d33",
                pants="#2f2f46", boot="#b8b8c8", cap="#ffc400", cap_hi="#fff08a", hair="#23202c",
                cheek="#ff9e80", white="#ffffff", outline=OUTLINE)


def hero_cap(s, pal, hx, hy, hr):
    """The red cap with its brim pointing forward."""
    cap = "M%s A%s,%s 0 0 1 %s Z" % (pts([(hx - hr - 2, hy - 1)]), fmt(hr + 2), fmt(hr + 2), pts([(hx + hr + 2, hy - 1)]))
    s.add(path(cap, pal["cap"]))
    s.add(path("M%s A%s,%s 0 0 1 %s" % (pts([(hx - 16, hy - 12)]), fmt(hr - 8), fmt(hr - 8), pts([(hx + 4, hy - 22)])),
               "none", stroke=pal["cap_hi"], sw=5))
    s.add(rect(hx + 8, hy - 6, 32, 9, darken(pal["cap"], 0.15), rx=4.5))
    s.add(circle(hx - 2, hy - hr - 1, 4.5, darken(pal["cap"], 0.1), sw=3))


def hero_headband(s, pal, hx, hy, hr):
    """Spiky hair over the crown, a band across the forehead, its knot's tails behind."""
    spikes = [(hx - hr - 1, hy - 2)]
    for i in range(7):
        a = math.radians(190 + i * 26)
        tip = 1.32 if i % 2 == 0 else 1.12
        spikes.append((hx + hr * tip * math.cos(a), hy - 4 + hr * tip * math.sin(a)))
        b = math.radians(203 + i * 26)
        spikes.append((hx + hr * 0.9 * math.cos(b), hy - 4 + hr * 0.9 * math.sin(b)))
    spikes.append((hx + hr + 1, hy - 4))
    s.add(poly(spikes, pal["hair"], sw=3.5))
    s.add(poly([(hx - hr - 2, hy - 6), (hx - hr - 16, hy - 14), (hx - hr - 13, hy - 4)], pal["cap"], sw=3))
    s.add(poly([(hx - hr - 2, hy - 3), (hx - hr - 14, hy + 4), (hx - hr - 6, hy + 6)], darken(pal["cap"], 0.12), sw=3))
    s.add(rect(hx - hr - 1, hy - 10, 2 * hr + 2, 9, pal["cap"], rx=4))
    s.add(line(hx - hr + 6, hy - 7, hx + hr - 6, hy - 7, stroke=pal["cap_hi"], sw=2.5))


def hero(s, frame="idle", hurt=False, base=HERO, headband=False):
    pal = tint_palette(base, "#ff2020", 0.42) if hurt else base
    (back_foot, front_foot), bob = HERO_FRAMES[frame]
    s.add(shadow(55, 120, 33, 7))
    hip_y = 100 + bob
    # Back limbs first, a shade darker so they read as behind.
    s.add(limb(48, hip_y, back_foot[0], back_foot[1] - 6, 11, darken(pal["pants"], 0.2)))
    s.add(ellipse(back_foot[0] + 3, back_foot[1], 10, 6, darken(pal["boot"], 0.15), sw=4))
    s.add(limb(44, 82 + bob, 33, 95 + bob, 9, darken(pal["jacket"], 0.2)))
    s.add(circle(32, 97 + bob, 6, darken(pal["skin"], 0.1), sw=4))
    # Torso.
    s.add(rect(33, 68 + bob, 44, 38, pal["jacket"], rx=15))
    s.add(rect(39, 73 + bob, 10, 22, pal["jacket_hi"], rx=5, stroke=None, op=0.8))
    s.add(rect(35, 93 + bob, 40, 7, pal["belt"], stroke=None))
    s.add(rect(33, 68 + bob, 44, 38, "none", rx=15))
    s.add(rect(58, 92 + bob, 8, 9, "#ffd54f", rx=2, sw=2.5))
    # Front leg and arm: the hand is where the gun is held.
    s.add(limb(62, hip_y, front_foot[0], front_foot[1] - 6, 11, pal["pants"]))
    s.add(ellipse(front_foot[0] + 3, front_foot[1], 10, 6, pal["boot"], sw=4))
    s.add(limb(66, 80 + bob, 80, 90 + bob, 9, pal["jacket"]))
    s.add(circle(82, 91 + bob, 6.5, pal["skin"], sw=4))
    # Head with a cap whose brim points forward.
    hx, hy, hr = 56, 44 + bob, 27
    s.add(circle(hx, hy, hr, pal["skin"]))
    s.add(path("M%s Q%s %s Z" % (pts([(hx - hr - 1, hy + 2)]), pts([(hx - 27, hy + 16)]), pts([(hx - 12, hy + 2)])),
               pal["hair"], sw=3.5))
    s.add(ellipse(hx - 9, hy + 9, 3.5, 5, pal["skin_sh"], sw=3))
    if headband:
        hero_headband(s, pal, hx, hy, hr)
    else:
        hero_cap(s, pal, hx, hy, hr)
    if hurt:
        for ex in (hx + 9, hx + 21):
            s.add(polyline([(ex - 4, hy + 4), (ex + 3, hy + 8), (ex - 4, hy + 12)], sw=3))
        s.add(ellipse(hx + 17, hy + 19, 3.5, 3, OUTLINE, stroke=None))
    else:
        s.add(eye(hx + 9, hy + 8, 4.8, 6.5))
        s.add(eye(hx + 21, hy + 8, 4.2, 6))
        s.add(path("M%s Q%s %s" % (pts([(hx + 11, hy + 18)]), pts([(hx + 17, hy + 22)]), pts([(hx + 23, hy + 17)])),
                   "none", sw=3))
    s.add(ellipse(hx + 4, hy + 17, 4, 2.5, pal["cheek"], stroke=None, op=0.6))


for _frame in ("idle", "walk1", "walk2"):
    register("player_" + _frame, 110, 130, lambda s, f=_frame: hero(s, f))
register("player_hurt", 110, 130, lambda s: hero(s, "idle", hurt=True))
for _frame in ("idle", "walk1", "walk2"):
    register("player_tos_" + _frame, 110, 130, lambda s, f=_frame: hero(s, f, base=HERO_TOS, headband=True))
register("player_tos_hurt", 110, 130, lambda s: hero(s, "idle", hurt=True, base=HERO_TOS, headband=True))


# ---------------------------------------------------------------- gun parts
#
# Gun-local frame: origin at the gun's pivot, +x along the barrel. The body is
# centred on the origin; the stock's canvas ends and the muzzle's canvas starts
# at the origin, and sprites.json puts their pivots there, so the three part
# sprites stacked on one point form the gun.

STOCK_W, STOCK_H = 56, 25
BODY_W, BODY_H = 50, 30
MUZZLE_W, MUZZLE_H = 62, 15


def stock_art(ox, oy, kind, sw=SW_PART):
    """Stock spanning x -54..-16 of the gun frame."""
    if kind == "wood":
        body = [(-17, -6), (-38, -7), (-53, -9), (-54, 10), (-44, 10), (-32, 3), (-17, 4)]
        return [poly([(ox + x, oy + y) for x, y in body], "#b5651d", sw=sw),
                polyline([(ox - 47, oy - 4), (ox - 36, oy - 3)], stroke="#e39b55", sw=3),
                rect(ox - 56, oy - 10, 6, 21, "#5d3a1a", rx=2, sw=sw * 0.75)]
    if kind == "tactical":
        outer = [(-17, -7), (-53, -9), (-53, 10), (-41, 10), (-28, 2), (-17, 2)]
        hole = [(-45, -3), (-45, 4), (-34, -1), (-34, -3)]
        d = ("M" + " L".join(pts([(ox + x, oy + y)]) for x, y in outer) + " Z M"
             + " L".join(pts([(ox + x, oy + y)]) for x, y in reversed(hole)) + " Z")
        return [path(d, "#3d4452", sw=sw, rule="evenodd"),
                rect(ox - 56, oy - 11, 7, 23, "#8a94a6", rx=2, sw=sw * 0.75)]
    if kind == "gold":
        d = smooth_d([(ox - 16, oy - 6), (ox - 34, oy - 8), (ox - 52, oy - 8), (ox - 54, oy + 2),
                      (ox - 50, oy + 10), (ox - 38, oy + 8), (ox - 26, oy + 3), (ox - 16, oy + 4)])
        return [path(d, "#f4b400", sw=sw),
                polyline([(ox - 46, oy - 3), (ox - 28, oy - 3)], stroke="#fff1a8", sw=3),
                circle(ox - 44, oy + 3, 2.5, "#c62828", stroke=None)]
    if kind == "skeleton":
        # A wire frame stock: two rails and a butt plate, cyan pad.
        return [polyline([(ox - 16, oy - 5), (ox - 52, oy - 8)], sw=sw + 3),
                polyline([(ox - 16, oy - 5), (ox - 52, oy - 8)], stroke="#263238", sw=sw),
                polyline([(ox - 16, oy + 3), (ox - 52, oy + 9)], sw=sw + 3),
                polyline([(ox - 16, oy + 3), (ox - 52, oy + 9)], stroke="#263238", sw=sw),
                rect(ox - 56, oy - 11, 8, 23, "#26c6da", rx=3, sw=sw * 0.75),
                circle(ox - 34, oy, 3, "#26c6da", sw=sw * 0.5)]
    raise ValueError(kind)


def body_art(ox, oy, kind, sw=SW_PART):
    """Receiver and grip spanning x -25..25, y -13..13 of the gun frame."""
    if kind == "grey":
        col, hi, grip = "#7f8c9a", "#b8c4d0", "#2f3542"
    elif kind == "blue":
        col, hi, grip = "#2d7ff9", "#8fc0ff", "#1d2b53"
    elif kind == "red":
        col, hi, grip = "#e53935", "#ff9e80", "#3e2723"
    elif kind == "green":
        col, hi, grip = "#43a047", "#a5d6a7", "#33691e"
    else:
        raise ValueError(kind)
    out = [poly([(ox - 9, oy + 1), (ox + 2, oy + 1), (ox - 1, oy + 13), (ox - 11, oy + 13)], grip, sw=sw)]
    if kind == "blue":
        out.append(poly([(ox + 6, oy + 2), (ox + 15, oy + 2), (ox + 17, oy + 13), (ox + 9, oy + 13)], "#ffca28", sw=sw))
    out.append(rect(ox - 23, oy - 11, 46, 14, col, rx=4, sw=sw))
    out.append(rect(ox - 18, oy - 8, 26, 3.5, hi, rx=1.75, stroke=None))
    if kind == "red":
        out.append(rect(ox - 23, oy - 3, 46, 3, "#ffeb3b", stroke=None))
        out.append(rect(ox - 23, oy - 11, 46, 14, "none", rx=4, sw=sw))
    if kind == "green":
        # Camouflage blots and a scope on top.
        out.append(ellipse(ox + 10, oy - 2, 5, 3, "#1b5e20", stroke=None))
        out.append(ellipse(ox - 14, oy, 4, 2.5, "#8d6e63", stroke=None))
        out.append(rect(ox - 23, oy - 11, 46, 14, "none", rx=4, sw=sw))
    out.append(rect(ox - 6, oy - 14, 14, 4, darken(col, 0.35), rx=2, sw=sw * 0.6))
    return out


def muzzle_art(ox, oy, kind, sw=SW_PART):
    """Barrel spanning x 20..60 of the gun frame."""
    if kind == "steel":
        return [rect(ox + 20, oy - 4, 32, 8, "#5c6773", rx=2, sw=sw),
                rect(ox + 50, oy - 6, 10, 12, "#2f3542", rx=2, sw=sw),
                line(ox + 24, oy - 1, ox + 44, oy - 1, stroke="#a4b0be", sw=2)]
    if kind == "silencer":
        return [rect(ox + 20, oy - 3.5, 10, 7, "#5c6773", rx=2, sw=sw),
                rect(ox + 28, oy - 6, 32, 12, "#cfd8dc", rx=5, sw=sw),
                rect(ox + 50, oy - 6, 5, 12, "#43a047", stroke=None),
                rect(ox + 28, oy - 6, 32, 12, "none", rx=5, sw=sw),
                line(ox + 32, oy - 2, ox + 46, oy - 2, stroke="#ffffff", sw=2)]
    if kind == "compensator":
        # A short barrel with a ported brake and a hot orange tip.
        return [rect(ox + 20, oy - 3.5, 24, 7, "#5c6773", rx=2, sw=sw),
                rect(ox + 42, oy - 6.5, 16, 13, "#37474f", rx=2, sw=sw),
                rect(ox + 45, oy - 4, 3, 8, "#1b1b2f", stroke=None),
                rect(ox + 51, oy - 4, 3, 8, "#1b1b2f", stroke=None),
                rect(ox + 56, oy - 6.5, 4, 13, "#ff7043", rx=1, sw=sw * 0.6)]
    if kind == "heavy":
        # A long ribbed barrel, purple, for the big hitters.
        out = [rect(ox + 20, oy - 5, 40, 10, "#7e57c2", rx=3, sw=sw)]
        for x in (28, 36, 44):
            out.append(line(ox + x, oy - 5, ox + x, oy + 5, stroke="#d1c4e9", sw=2.5))
        out.append(rect(ox + 54, oy - 6.5, 6, 13, "#311b92", rx=2, sw=sw * 0.75))
        return out
    raise ValueError(kind)


def part_sprite(kind_fn, kind, ox, oy):
    return lambda s: s.add(kind_fn(ox, oy, kind))


# Stock canvas is gun-frame x -56..0, so the gun origin is its right-centre.
for _name, _kind in (("dipcikdefault_item1", "wood"), ("dipcik_item1", "tactical"), ("dipcik_item2", "gold"),
                     ("dipcik_item3", "skeleton")):
    register(_name, STOCK_W, STOCK_H, part_sprite(stock_art, _kind, STOCK_W, STOCK_H / 2), pivot=(1.0, 0.5))
for _name, _kind in (("gunbodydefault_item1", "grey"), ("gunbody_item1", "blue"), ("gunbody_item2", "red"),
                     ("gunbody_item3", "green")):
    register(_name, BODY_W, BODY_H, part_sprite(body_art, _kind, BODY_W / 2, BODY_H / 2))
# Muzzle canvas is gun-frame x 0..62, so the gun origin is its left-centre.
for _name, _kind in (("muzzledefault_item1", "steel"), ("muzzle_item1", "silencer"), ("muzzle_item2", "compensator"),
                     ("muzzle_item3", "heavy")):
    register(_name, MUZZLE_W, MUZZLE_H, part_sprite(muzzle_art, _kind, 0, MUZZLE_H / 2), pivot=(0.0, 0.5))


# ---------------------------------------------------------------- special guns

def full_gun(cx, cy, main, trim, barrel_len=34, barrel_h=8, scope=False, drum=False, coils=0,
             twin=False, ball=None, sw=SW_PART, k=1.0):
    """A whole gun pointing right, receiver centred at (cx, cy); k scales the drawing."""
    def P(x, y):
        return (cx + x * k, cy + y * k)
    out = []
    # Stock.
    out.append(poly([P(-16, -6), P(-44, -7), P(-48, 9), P(-36, 9), P(-24, 3), P(-16, 3)], darken(main, 0.25), sw=sw))
    # Grip and, for some, a magazine.
    out.append(poly([P(-8, 1), P(3, 1), P(0, 14), P(-10, 14)], OUTLINE, sw=sw))
    if drum:
        out.append(circle(*P(8, 9), 8 * k, trim, sw=sw))
        out.append(circle(*P(8, 9), 3 * k, darken(trim, 0.3), stroke=None))
    else:
        out.append(poly([P(7, 1), P(15, 1), P(17, 12), P(10, 12)], trim, sw=sw))
    # Barrel(s).
    bx0, bx1 = 18, 18 + barrel_len
    if twin:
        out.append(rect(*P(bx0, -10), barrel_len * k, 6 * k, "#5c6773", rx=2 * k, sw=sw))
        out.append(rect(*P(bx0, -3), barrel_len * k, 6 * k, "#5c6773", rx=2 * k, sw=sw))
    else:
        out.append(rect(*P(bx0, -barrel_h / 2 - 3), barrel_len * k, barrel_h * k, "#5c6773", rx=2 * k, sw=sw))
    for i in range(coils):
        x = bx0 + 6 + i * (barrel_len - 10) / max(1, coils - 1)
        out.append(rect(*P(x - 2.5, -11), 5 * k, 16 * k, trim, rx=2.5 * k, sw=sw * 0.8))
    out.append(rect(*P(bx1 - 4, -10), 8 * k, 14 * k, darken(main, 0.35), rx=2 * k, sw=sw))
    # Receiver.
    out.append(rect(*P(-20, -12), 40 * k, 16 * k, main, rx=4 * k, sw=sw))
    out.append(rect(*P(-15, -9), 22 * k, 4 * k, lighten(main, 0.5), rx=2 * k, stroke=None))
    if scope:
        out.append(rect(*P(-12, -21), 26 * k, 8 * k, "#263238", rx=4 * k, sw=sw))
        out.append(circle(*P(14, -17), 3.5 * k, "#4fc3f7", sw=sw * 0.6))
    if ball:
        out.append(circle(*P(bx1 + 8, -3), 7 * k, ball, sw=sw))
        out.append(circle(*P(bx1 + 6, -5), 2 * k, "#ffffff", stroke=None))
    return out


SPECIAL_GUNS = {
    "gun_yellow": dict(main="#ffd600", trim="#ff6d00", barrel_len=22, barrel_h=11),
    "gun_blue": dict(main="#2979ff", trim="#00e5ff", barrel_len=38, barrel_h=6, coils=2),
    "gun_red": dict(main="#e53935", trim="#ffca28", twin=True, barrel_len=28),
    "gun_cyan": dict(main="#00bcd4", trim="#e040fb", coils=3, barrel_len=30),
    "gun_sniper": dict(main="#558b2f", trim="#c5e1a5", scope=True, barrel_len=40, barrel_h=6),
    "gun_seken": dict(main="#43a047", trim="#ffeb3b", drum=True, barrel_len=22, barrel_h=10, ball="#76ff03"),
}


def gun_extent(cfg):
    """Bounding box of full_gun at k=1, outlines included, as (x0, y0, x1, y1)."""
    x1 = 18 + cfg.get("barrel_len", 34) + 6
    if cfg.get("ball"):
        x1 = 18 + cfg.get("barrel_len", 34) + 17
    y0 = -23 if cfg.get("scope") else -14
    y1 = 19 if cfg.get("drum") else 16
    return -51, y0, x1, y1


def special_gun(s, cfg, w=100, h=40, margin=2):
    x0, y0, x1, y1 = gun_extent(cfg)
    k = min((w - 2 * margin) / (x1 - x0), (h - 2 * margin) / (y1 - y0))
    cx = w / 2 - k * (x0 + x1) / 2
    cy = h / 2 - k * (y0 + y1) / 2
    s.add(full_gun(cx, cy, sw=SW_PART * max(0.8, k), k=k, **cfg))


for _name, _cfg in SPECIAL_GUNS.items():
    register(_name, 100, 40, lambda s, c=_cfg: special_gun(s, c))


# ---------------------------------------------------------------- bullets

@sprite("bullet", 22, 22)
def _bullet(s):
    s.add(circle(11, 11, 8.5, "#ffffff", sw=SW_SMALL))
    s.add(path("M%s A6,6 0 0 0 %s" % (pts([(6, 13)]), pts([(13, 17)])), "none", stroke="#d8d8e0", sw=2))


@sprite("bullet_seken", 25, 25)
def _bullet_seken(s):
    fill = s.radial([(0, "#ccff90"), (55, "#64dd17"), (100, "#2e7d32")], cx=38, cy=32, r=70)
    s.add(circle(12.5, 12.5, 10, fill, sw=SW_SMALL))
    s.add(path("M%s Q%s %s" % (pts([(4, 8)]), pts([(12.5, 14)]), pts([(21, 8)])), "none", stroke="#ffffff", sw=2, op=0.85))
    s.add(circle(9, 8.5, 2, "#ffffff", stroke=None))


@sprite("bullet_enemy", 25, 25)
def _bullet_enemy(s):
    glow = s.radial([(0, "#ffee58", 1), (45, "#ff9100", 1), (75, "#ff1744", 0.9), (100, "#ff1744", 0)])
    s.add(circle(12.5, 12.5, 12.5, glow, stroke=None))
    s.add(circle(12.5, 12.5, 7.5, "#ff6d00", stroke="#7f0000", sw=2.5))
    s.add(circle(11, 11, 3.5, "#fff59d", stroke=None))


# ---------------------------------------------------------------- effects

@sprite("fx_hit", 50, 50)
def _fx_hit(s):
    s.add(poly(star_pts(25, 25, 23, 9, 8, rot=-90), "#ffeb3b", sw=SW_SMALL))
    s.add(poly(star_pts(25, 25, 12, 5, 8, rot=-67.5), "#ffffff", stroke=None))


@sprite("fx_muzzle", 50, 35, pivot=(0.06, 0.5))
def _fx_muzzle(s):
    outer = [(3, 17.5), (16, 4), (22, 11), (36, 2), (34, 12), (48, 17.5), (34, 23), (36, 33), (22, 24), (16, 31)]
    s.add(poly(outer, "#ffb300", stroke="#e65100", sw=2.5))
    s.add(poly([(5, 17.5), (18, 10), (24, 14), (38, 17.5), (24, 21), (18, 25)], "#fff176", stroke=None))
    s.add(ellipse(12, 17.5, 7, 4.5, "#ffffff", stroke=None))


@sprite("fx_death", 120, 120)
def _fx_death(s):
    puffs = [(60, 60, 30), (34, 50, 20), (86, 48, 21), (44, 84, 20), (80, 82, 22), (60, 30, 17), (62, 92, 15)]
    for cx, cy, r in puffs:
        s.add(circle(cx, cy, r + 2.5, OUTLINE, stroke=None))
    for cx, cy, r in puffs:
        s.add(circle(cx, cy, r, "#f1f1f6", stroke=None))
    for cx, cy, r in puffs:
        s.add(circle(cx + r * 0.22, cy + r * 0.25, r * 0.62, "#c9cad8", stroke=None))
    for cx, cy, r in puffs:
        s.add(circle(cx - r * 0.25, cy - r * 0.28, r * 0.35, "#ffffff", stroke=None))
    for cx, cy, r in ((14, 24, 6), (106, 22, 5), (108, 96, 6), (14, 100, 5), (60, 8, 4.5)):
        s.add(circle(cx, cy, r, "#f1f1f6", sw=SW_SMALL))


@sprite("fx_burst", 150, 150)
def _fx_burst(s):
    s.add(circle(75, 75, 58, "none", stroke="#ffca28", sw=14, op=0.9))
    s.add(circle(75, 75, 58, "none", stroke="#fff8e1", sw=5, op=0.9))
    for i in range(12):
        a = math.radians(i * 30 + 15)
        r0, r1 = 38, 50 if i % 2 else 46
        s.add(line(75 + r0 * math.cos(a), 75 + r0 * math.sin(a), 75 + r1 * math.cos(a), 75 + r1 * math.sin(a),
                   stroke="#ff9100", sw=6, op=0.9))
    for i in range(8):
        a = math.radians(i * 45)
        s.add(circle(75 + 70 * math.cos(a), 75 + 70 * math.sin(a), 4, "#ffe082", stroke=None, op=0.9))


@sprite("fx_dust", 30, 30)
def _fx_dust(s):
    for cx, cy, r in ((12, 17, 9), (20, 14, 8), (16, 9, 6)):
        s.add(circle(cx, cy, r, "#d7c4a3", stroke="#8d7b5f", sw=2))
    for cx, cy, r in ((12, 17, 9), (20, 14, 8), (16, 9, 6)):
        s.add(circle(cx - 1.5, cy - 1.5, r * 0.55, "#efe3cc", stroke=None))


@sprite("fx_leaf", 25, 25)
def _fx_leaf(s):
    d = "M4,21 Q3,6 21,3 Q22,19 4,21 Z"
    s.add(path(d, "#66bb6a", stroke="#1b5e20", sw=2.5))
    s.add(path("M5,20 Q11,11 18,6", "none", stroke="#c5e1a5", sw=1.8))


@sprite("fx_spark", 15, 15)
def _fx_spark(s):
    s.add(poly(star_pts(7.5, 7.5, 7, 2.2, 4), "#fff176", stroke="#ff8f00", sw=1.5))


@sprite("fx_glint", 30, 30)
def _fx_glint(s):
    s.add(poly(star_pts(15, 15, 14, 3, 4), "#ffffff", stroke="#81d4fa", sw=2))
    s.add(circle(15, 15, 3, "#ffffff", stroke=None))


@sprite("fx_particle", 20, 20)
def _fx_particle(s):
    soft = s.radial([(0, "#ffffff", 1), (55, "#ffffff", 0.85), (100, "#ffffff", 0)])
    s.add(circle(10, 10, 10, soft, stroke=None))


# ---------------------------------------------------------------- enemies

def slime(s, frame):
    sx, sy = (1.0, 1.0) if frame == 1 else (1.12, 0.86)
    base_y, cx = 84, 50
    w, h = 40 * sx, 62 * sy
    d = smooth_d([(cx - w, base_y), (cx - w * 0.92, base_y - h * 0.45), (cx - w * 0.55, base_y - h * 0.88),
                  (cx + w * 0.05, base_y - h), (cx + w * 0.6, base_y - h * 0.86), (cx + w * 0.95, base_y - h * 0.42),
                  (cx + w, base_y), (cx, base_y + 5)])
    s.add(shadow(cx, base_y + 6, w + 4, 7))
    fill = s.linear([(0, "#9cff57"), (100, "#2eb82e")])
    s.add(path(d, fill))
    s.add(ellipse(cx - w * 0.42, base_y - h * 0.62, w * 0.2, h * 0.12, "#ffffff", stroke=None, op=0.75))
    s.add(circle(cx - w * 0.6, base_y - h * 0.35, 3, "#ffffff", stroke=None, op=0.6))
    ey = base_y - h * 0.5
    s.add(eye(cx + w * 0.18, ey, 7, 9, look=(2.5, 1)))
    s.add(eye(cx + w * 0.58, ey, 6, 8, look=(2, 1)))
    s.add(path("M%s Q%s %s" % (pts([(cx + w * 0.12, ey + 15)]), pts([(cx + w * 0.42, ey + 24)]),
                                pts([(cx + w * 0.72, ey + 14)])), "#1b5e20", sw=3.5))


def zombie(s, frame):
    skin, skin_d, shirt, pants = "#9ccc65", "#689f38", "#8e5ad8", "#4e5d6c"
    feet = ((36, 118), (66, 118)) if frame == 1 else ((56, 118), (44, 113))
    arm_dy = 0 if frame == 1 else 4
    s.add(shadow(50, 122, 32, 7))
    s.add(limb(44, 100, feet[0][0], feet[0][1] - 6, 11, darken(pants, 0.2)))
    s.add(ellipse(feet[0][0] + 3, feet[0][1], 9, 5.5, "#3e2c23", sw=4))
    s.add(limb(42, 78, 84, 74 + arm_dy, 9, skin_d))
    s.add(circle(86, 74 + arm_dy, 6, skin_d, sw=4))
    # Torn shirt: a ragged hem.
    shirt_d = "M32,70 Q50,62 70,70 L72,104 L64,98 L58,106 L50,99 L43,106 L37,99 L30,104 Z"
    s.add(path(shirt_d, shirt))
    s.add(path("M40,78 L46,86 L42,92", "none", stroke=darken(shirt, 0.3), sw=2.5))
    s.add(limb(58, 100, feet[1][0], feet[1][1] - 6, 11, pants))
    s.add(ellipse(feet[1][0] + 3, feet[1][1], 9, 5.5, "#4e342e", sw=4))
    s.add(limb(60, 80, 90, 82 - arm_dy, 9, skin))
    s.add(circle(92, 82 - arm_dy, 6.5, skin, sw=4))
    # Head, tilted forward, mismatched eyes, stitched mouth.
    hx, hy = 54, 42
    s.add(path(smooth_d(blob_pts(hx, hy, 26, 25, 10, 0.05, 0.7, 3)), skin))
    s.add(ellipse(hx - 12, hy - 12, 8, 5, "#c5e1a5", stroke=None, op=0.7))
    s.add(path("M%s L%s L%s L%s" % (pts([(hx - 20, hy - 18)]), pts([(hx - 12, hy - 27)]), pts([(hx - 6, hy - 19)]),
                                   pts([(hx + 2, hy - 27)])), "none", sw=3.5))
    s.add(eye(hx + 8, hy - 1, 6, 7, look=(2, 1), white="#fff9c4"))
    s.add(circle(hx + 20, hy + 1, 3.5, "#fff9c4", sw=3))
    s.add(circle(hx + 20.5, hy + 1.5, 1.5, "#c62828", stroke=None))
    s.add(line(hx + 4, hy + 13, hx + 22, hy + 11, sw=3))
    for x in (hx + 8, hx + 13, hx + 18):
        s.add(line(x, hy + 9, x, hy + 15, sw=2))


def robot(s, frame):
    body, body_d, visor = "#90a4ae", "#546e7a", "#ff1744" if frame == 1 else "#ff5252"
    legs = ((38, 0), (70, -3)) if frame == 1 else ((38, -3), (70, 0))
    s.add(shadow(55, 113, 36, 7))
    for (lx, lift), shade in zip(legs, (0.25, 0.0)):
        s.add(rect(lx - 6, 88 + lift, 12, 18, darken(body_d, shade), rx=3))
        s.add(rect(lx - 9, 102 + lift, 20, 9, darken("#37474f", shade), rx=3))
    s.add(rect(22, 56, 66, 38, body, rx=8))
    s.add(rect(27, 60, 8, 28, lighten(body, 0.45), rx=4, stroke=None))
    s.add(rect(44, 64, 30, 20, "#263238", rx=4, sw=4))
    for i, c in enumerate(("#76ff03", "#ffea00", "#00e5ff")):
        s.add(circle(51 + i * 8, 74, 3, c if (i + frame) % 3 else darken(c, 0.5), stroke=None))
    s.add(limb(88, 70, 98, 80, 8, body_d))
    s.add(rect(92, 76, 14, 12, "#37474f", rx=3, sw=4))
    # Head with a visor facing right and an antenna.
    s.add(line(50, 22, 50, 9, sw=4))
    s.add(circle(50, 8, 5.5, "#ffea00" if frame == 1 else "#ff9100", sw=3.5))
    s.add(rect(28, 18, 58, 38, body, rx=9))
    s.add(rect(32, 22, 22, 6, lighten(body, 0.45), rx=3, stroke=None))
    s.add(rect(52, 28, 36, 15, visor, rx=7, sw=4))
    s.add(rect(74, 31, 8, 5, "#ffffff", rx=2.5, stroke=None, op=0.85))
    s.add(rect(20, 30, 10, 16, body_d, rx=3, sw=4))


def drone(s, frame):
    cx, cy = 45, 50
    s.add(ellipse(cx, 84, 22, 4.5, "#000000", stroke=None, op=0.16))
    for px in (20, 70):
        s.add(line(px, 30, cx + (px - cx) * 0.45, cy - 12, sw=5))
        s.add(line(px, 24, px, 31, sw=5))
        if frame == 1:
            s.add(ellipse(px, 22, 18, 4.5, "#cfd8dc", sw=3))
        else:
            s.add(ellipse(px, 22, 8, 3.5, "#cfd8dc", sw=3))
            s.add(ellipse(px, 22, 19, 2, "#cfd8dc", stroke=None, op=0.5))
        s.add(circle(px, 22, 3, "#37474f", stroke=None))
    fill = s.radial([(0, "#ffe082"), (60, "#ffa000"), (100, "#e65100")], cx=38, cy=32, r=75)
    s.add(circle(cx, cy, 26, fill))
    s.add(path("M%s A26,26 0 0 0 %s" % (pts([(cx - 26, cy + 2)]), pts([(cx + 26, cy + 2)])), "none",
               stroke="#bf360c", sw=3, op=0.6))
    s.add(ellipse(cx - 10, cy - 13, 8, 4.5, "#ffffff", stroke=None, op=0.6))
    s.add(circle(cx + 11, cy + 1, 11, "#263238", sw=4))
    s.add(circle(cx + 13, cy + 1, 6, "#00e5ff" if frame == 1 else "#18ffff", stroke=None))
    s.add(circle(cx + 15, cy - 1, 2, "#ffffff", stroke=None))
    s.add(line(cx - 14, cy + 24, cx - 18, cy + 31, sw=4))
    s.add(line(cx + 4, cy + 25, cx + 8, cy + 32, sw=4))


def brute(s, frame):
    metal, metal_d, trim, eyes = "#c0392b", "#7b1f16", "#f9a825", "#ffeb3b"
    legs = ((56, 0), (100, -4)) if frame == 1 else ((56, -4), (100, 0))
    fist_dx = 0 if frame == 1 else -5
    s.add(shadow(80, 150, 58, 9))
    for (lx, lift), shade in zip(legs, (0.25, 0.0)):
        s.add(rect(lx - 11, 112 + lift, 22, 26, darken("#455a64", shade), rx=4))
        s.add(rect(lx - 16, 132 + lift, 34, 13, darken("#263238", shade), rx=4))
    # Back arm and fist.
    s.add(limb(44, 62, 30 - fist_dx, 96, 15, metal_d))
    s.add(circle(28 - fist_dx, 102, 14, darken("#607d8b", 0.2)))
    # Torso: a wide armoured trapezoid.
    s.add(poly([(34, 46), (126, 46), (116, 118), (44, 118)], metal))
    s.add(poly([(44, 52), (62, 52), (58, 110), (50, 110)], lighten(metal, 0.35), stroke=None, op=0.8))
    s.add(poly([(34, 46), (126, 46), (116, 118), (44, 118)], "none"))
    s.add(rect(70, 66, 34, 26, "#263238", rx=5, sw=4))
    s.add(circle(87, 79, 8, trim, sw=3.5))
    s.add(rect(46, 104, 68, 9, trim, stroke=None))
    s.add(poly([(34, 46), (126, 46), (116, 118), (44, 118)], "none"))
    # Head sunk between shoulders.
    s.add(rect(62, 16, 46, 34, "#78909c", rx=8))
    s.add(rect(80, 26, 26, 12, "#263238", rx=5, sw=4))
    s.add(rect(84, 29, 7, 6, eyes, rx=2, stroke=None))
    s.add(rect(95, 29, 7, 6, eyes, rx=2, stroke=None))
    for x in (70, 76):
        s.add(line(x, 40, x, 46, sw=3))
    # Shoulders and the big front fist.
    s.add(circle(38, 54, 18, "#78909c"))
    s.add(ellipse(33, 48, 7, 4, "#cfd8dc", stroke=None, op=0.8))
    s.add(circle(120, 54, 18, "#78909c"))
    s.add(ellipse(115, 48, 7, 4, "#cfd8dc", stroke=None, op=0.8))
    s.add(limb(122, 66, 132 + fist_dx, 94, 16, metal))
    s.add(circle(136 + fist_dx, 102, 18, "#607d8b"))
    for dy in (-8, 0, 8):
        s.add(line(142 + fist_dx, 102 + dy, 152 + fist_dx, 102 + dy, sw=3))


ENEMIES = (("enemy_slime", 100, 100, slime), ("enemy_zombie", 100, 130, zombie),
           ("enemy_robot", 110, 120, robot), ("enemy_drone", 90, 90, drone),
           ("enemy_brute", 160, 160, brute))
for _name, _w, _h, _fn in ENEMIES:
    register(_name, _w, _h, lambda s, f=_fn: f(s, 1))
    register(_name + "_2", _w, _h, lambda s, f=_fn: f(s, 2))


# ---------------------------------------------------------------- level tiles and hazards

@sprite("trap1", 100, 100)
def _trap1(s):
    s.add(rect(1, 1, 98, 98, "#e53935", rx=14, stroke=None))
    for i in range(4):
        s.add(poly([(8 + i * 24, 1), (20 + i * 24, 1), (8 + i * 24, 13)], "#ffca28", stroke=None))
    s.add(rect(5, 5, 90, 90, "#546e7a", rx=12))
    s.add(rect(13, 13, 74, 74, "#37474f", rx=6, stroke=None))
    for gx in range(3):
        for gy in range(3):
            cx, cy = 26 + gx * 24, 28 + gy * 23
            s.add(ellipse(cx, cy + 8, 9, 3, "#000000", stroke=None, op=0.35))
            s.add(poly([(cx - 8, cy + 8), (cx, cy - 11), (cx + 8, cy + 8)], "#cfd8dc", sw=3))
            s.add(poly([(cx, cy - 11), (cx + 8, cy + 8), (cx + 2, cy + 8)], "#90a4ae", stroke=None))
    for x, y in ((11, 11), (89, 11), (11, 89), (89, 89)):
        s.add(circle(x, y, 3, "#b0bec5", stroke=None))


@sprite("dangerzone", 100, 100)
def _dangerzone(s):
    # Closed to enemies only, open to the player: worn paint on the floor (pale diagonal
    # hatching, like a keep-clear marking), with no frame or symbol that could read as a sign
    # or a wall, so a player walks over it without a second thought.
    s.add(rect(0, 0, 100, 100, "#b3e5fc", stroke=None, op=0.10))
    for k in range(-100, 100, 25):
        pts_ = clip_rect([(k, 100), (k + 10, 100), (k + 110, 0), (k + 100, 0)], 0, 0, 100, 100)
        if len(pts_) >= 3:
            s.add(poly(pts_, "#e1f5fe", stroke=None, op=0.22))


def brick_wall(s, seed):
    rng = random.Random(seed)
    s.add(rect(0, 0, 100, 100, "#4a3f4f", stroke=None))
    rows, h = 4, 25
    for r in range(rows):
        off = 0 if r % 2 == 0 else -25
        x = off
        while x < 100:
            w = 50
            shade = rng.uniform(-0.08, 0.1)
            base = mix_colour("#b06a4f", "#ffffff", shade) if shade > 0 else darken("#b06a4f", -shade)
            bx0, bx1 = max(x + 2, 1.5), min(x + w - 2, 98.5)
            by = r * h + 2
            if bx1 - bx0 > 4:
                s.add(rect(bx0, by, bx1 - bx0, h - 4, base, rx=3, sw=3))
                s.add(rect(bx0 + 3, by + 3, max(2, bx1 - bx0 - 10), 4, lighten(base, 0.3), rx=2, stroke=None))
            x += w


@sprite("wall", 100, 100)
def _wall(s):
    brick_wall(s, 7)


@sprite("wall_top", 100, 100)
def _wall_top(s):
    s.add(rect(0, 0, 100, 100, "#6d5f73", stroke=None))
    s.add(rect(3, 3, 94, 94, "#9c8aa5", rx=8, sw=4))
    s.add(rect(12, 12, 76, 76, "#b8a6c0", rx=6, stroke=None))
    s.add(polyline([(22, 30), (34, 38), (32, 50)], stroke="#6d5f73", sw=3))
    s.add(polyline([(70, 62), (62, 72), (66, 82)], stroke="#6d5f73", sw=3))
    s.add(rect(3, 82, 94, 15, "#7b6b83", stroke=None, op=0.8))
    s.add(rect(3, 3, 94, 94, "none", rx=8, sw=4))


def floor_tile(s, base, seam, seed, stones):
    rng = random.Random(seed)
    s.add(rect(0, 0, 100, 100, base, stroke=None))
    if stones:
        for cx, cy in ((25, 25), (75, 25), (25, 75), (75, 75)):
            s.add(rect(cx - 22, cy - 22, 44, 44, lighten(base, rng.uniform(0.02, 0.07)), rx=6,
                       stroke=seam, sw=2, op=0.9))
    else:
        s.add(line(0, 50, 100, 50, stroke=seam, sw=2, op=0.5))
        s.add(line(50, 0, 50, 100, stroke=seam, sw=2, op=0.5))
        s.add(rect(1, 1, 98, 98, "none", stroke=seam, sw=2, op=0.5))
    for _ in range(6):
        s.add(circle(rng.uniform(8, 92), rng.uniform(8, 92), rng.uniform(1.2, 2.4), darken(base, 0.12),
                     stroke=None, op=0.7))


@sprite("floor", 100, 100)
def _floor(s):
    floor_tile(s, "#6f8a84", "#5b726d", 11, stones=False)


@sprite("floor2", 100, 100)
def _floor2(s):
    floor_tile(s, "#8a8275", "#6f685d", 12, stones=True)


def brick_wall_in(s, seed, mortar, brick):
    """brick_wall in other colours: the walls of the later chapters."""
    rng = random.Random(seed)
    s.add(rect(0, 0, 100, 100, mortar, stroke=None))
    for r in range(4):
        x = 0 if r % 2 == 0 else -25
        while x < 100:
            shade = rng.uniform(-0.08, 0.1)
            base = mix_colour(brick, "#ffffff", shade) if shade > 0 else darken(brick, -shade)
            bx0, bx1 = max(x + 2, 1.5), min(x + 48, 98.5)
            if bx1 - bx0 > 4:
                s.add(rect(bx0, r * 25 + 2, bx1 - bx0, 21, base, rx=3, sw=3))
                s.add(rect(bx0 + 3, r * 25 + 5, max(2, bx1 - bx0 - 10), 4, lighten(base, 0.3), rx=2, stroke=None))
            x += 50


def plate_wall(s, seed, base, rivet):
    """Riveted steel plates: the factory's walls."""
    rng = random.Random(seed)
    s.add(rect(0, 0, 100, 100, darken(base, 0.35), stroke=None))
    for px, py in ((2, 2), (52, 2), (2, 52), (52, 52)):
        col = lighten(base, rng.uniform(0.0, 0.12))
        s.add(rect(px, py, 46, 46, col, rx=4, sw=3))
        s.add(rect(px + 4, py + 4, 38, 6, lighten(col, 0.25), rx=2, stroke=None))
        for rx_, ry_ in ((px + 7, py + 39), (px + 39, py + 39)):
            s.add(circle(rx_, ry_, 2.6, rivet, sw=1.5))


def pillar_block(s, base):
    s.add(rect(0, 0, 100, 100, darken(base, 0.3), stroke=None))
    s.add(rect(3, 3, 94, 94, base, rx=8, sw=4))
    s.add(rect(12, 12, 76, 76, lighten(base, 0.18), rx=6, stroke=None))
    s.add(rect(3, 82, 94, 15, darken(base, 0.15), stroke=None, op=0.8))
    s.add(rect(3, 3, 94, 94, "none", rx=8, sw=4))


# One setting per chapter of five levels: (floor, path floor, wall look, pillar colour).
CHAPTER_TILES = {
    "town": ("#8d7f70", "#a1887f", lambda s: brick_wall_in(s, 21, "#3e3a44", "#8d6e63"), "#8d8079"),
    "factory": ("#5f6b78", "#77828f", lambda s: plate_wall(s, 31, "#607d8b", "#cfd8dc"), "#7a8793"),
    "core": ("#5a3d42", "#74484a", lambda s: brick_wall_in(s, 41, "#1f1418", "#7b2f2f"), "#8e4a4a"),
}
for _name, (_floor, _path, _wall, _pillar) in CHAPTER_TILES.items():
    register("floor_" + _name, 100, 100, lambda s, b=_floor, n=len(_name): floor_tile(s, b, darken(b, 0.15), 50 + n, stones=False))
    register("floor2_" + _name, 100, 100, lambda s, b=_path, n=len(_name): floor_tile(s, b, darken(b, 0.18), 60 + n, stones=True))
    register("wall_" + _name, 100, 100, _wall)
    register("wall_top_" + _name, 100, 100, lambda s, b=_pillar: pillar_block(s, b))


@sprite("way_arrow", 90, 60)
def _way_arrow(s):
    # Beside the player when the door gate opens, pointing (along +x) at the exit.
    s.add(poly([(6, 20), (52, 20), (52, 6), (86, 30), (52, 54), (52, 40), (6, 40)], "#ffeb3b", sw=SW_PART))
    s.add(poly([(12, 24), (52, 24), (52, 14), (76, 30), (56, 30)], "#fff9c4", stroke=None, op=0.8))


# Damage numbers over a hit enemy: seven-segment digits, thick and outlined, readable at phone
# size over any floor. Segments a..g clockwise from the top, g across the middle.
SEGMENTS = {"0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd",
            "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg"}


def _digit(s, d):
    x0, x1, y0, y1, y2 = 10, 38, 8, 32, 56
    ends = {"a": (x0, y0, x1, y0), "b": (x1, y0, x1, y1), "c": (x1, y1, x1, y2), "d": (x0, y2, x1, y2),
            "e": (x0, y1, x0, y2), "f": (x0, y0, x0, y1), "g": (x0, y1, x1, y1)}
    for seg in SEGMENTS[d]:
        s.add(line(*ends[seg], stroke=OUTLINE, sw=14))
    for seg in SEGMENTS[d]:
        s.add(line(*ends[seg], stroke="#ffe45c", sw=7))


for _d in SEGMENTS:
    register("digit_" + _d, 48, 64, lambda s, d=_d: _digit(s, d))


@sprite("turret_range", 200, 200)
def _turret_range(s):
    # Painted round an aiming turret at its reach (scaled to the turret's 7 units): a faint red
    # disc with a dashed rim, so the player sees where the turret will fire.
    s.add(circle(100, 100, 97, "#ff5252", stroke=None, op=0.07))
    for k in range(24):
        a0, a1 = math.radians(k * 15), math.radians(k * 15 + 9)
        s.add(line(100 + 96 * math.cos(a0), 100 + 96 * math.sin(a0), 100 + 96 * math.cos(a1),
                   100 + 96 * math.sin(a1), stroke="#ff8a80", sw=2.5, op=0.55))


@sprite("turret_lane", 100, 100)
def _turret_lane(s):
    # Painted in front of a wall turret along its firing lane (scaled to the lane): a faint red
    # strip with chevrons pointing the way its bullets fly.
    s.add(rect(0, 0, 100, 100, "#ff5252", stroke=None, op=0.08))
    s.add(rect(0, 0, 100, 4, "#ff8a80", stroke=None, op=0.45))
    s.add(rect(0, 96, 100, 4, "#ff8a80", stroke=None, op=0.45))
    for x in (20, 50, 80):
        s.add(polyline([(x - 4, 38), (x + 4, 50), (x - 4, 62)], stroke="#ff8a80", sw=2, op=0.5))


# The ring round a power-up's icon on the HUD, drained clockwise from the top as its time runs
# out: pu_ring_12 is whole, pu_ring_0 empty (only its faint track).
def _pu_ring(s, k):
    s.add(circle(50, 50, 42, "none", stroke="#000000", sw=9, op=0.35))
    if k >= 12:
        s.add(circle(50, 50, 42, "none", stroke="#ffe45c", sw=7))
    elif k > 0:
        s.add(polyline(arc_pts(50, 50, 42, 42, -90, -90 + 30 * k, 4 * k + 1), stroke="#ffe45c", sw=7))


for _k in range(13):
    register("pu_ring_%d" % _k, 100, 100, lambda s, k=_k: _pu_ring(s, k))


@sprite("portal", 150, 150)
def _portal(s):
    bg = s.radial([(0, "#ffffff"), (25, "#e1bee7"), (60, "#7b1fa2"), (100, "#311b92")])
    s.add(circle(75, 75, 68, bg, sw=6))
    for arm in range(4):
        a0 = arm * 90.0
        left, right = [], []
        for i in range(25):
            t = i / 24.0
            r = 10 + 52 * t
            a = math.radians(a0 + 250 * t)
            wdt = 2 + 8 * t
            nx, ny = math.cos(a), math.sin(a)
            left.append((75 + (r - wdt) * nx, 75 + (r - wdt) * ny))
            right.append((75 + (r + wdt) * nx, 75 + (r + wdt) * ny))
        s.add(poly(left + list(reversed(right)), "#00e5ff" if arm % 2 == 0 else "#ea80fc", stroke=None, op=0.9))
    s.add(circle(75, 75, 12, "#ffffff", stroke=None, op=0.9))
    s.add(circle(75, 75, 68, "none", stroke="#b388ff", sw=4))
    s.add(circle(75, 75, 72, "none", sw=4))


@sprite("gem", 45, 45)
def _gem(s):
    s.add(gem_shape(22.5, 23, 38, 36, "#00b8d4", SW_SMALL))


def power_up_orb(s, base, icon):
    s.add(glossy_orb(s, 30, 30, 26, base))
    s.add(icon)


@sprite("pu_move", 60, 60)
def _pu_move(s):
    chevrons = [poly([(x, 19), (x + 10, 30), (x, 41), (x - 6, 41), (x + 4, 30), (x - 6, 19)], "#ffffff", sw=3)
                for x in (24, 38)]
    power_up_orb(s, "#00c853", chevrons)


@sprite("pu_fire", 60, 60)
def _pu_fire(s):
    flame = path(smooth_d([(30, 14), (38, 26), (41, 34), (38, 42), (30, 46), (22, 42), (19, 34), (23, 27), (27, 30)]),
                 "#ffeb3b", sw=3)
    inner = path(smooth_d([(30, 28), (34, 35), (33, 41), (30, 43), (27, 41), (26, 36)]), "#ffffff", stroke=None)
    power_up_orb(s, "#ff6d00", [flame, inner])


@sprite("pu_damage", 60, 60)
def _pu_damage(s):
    blade = poly([(41, 15), (45, 15), (45, 19), (29, 35), (25, 31)], "#ffffff", sw=3)
    guard = line(20, 30, 30, 40, sw=5)
    guard2 = line(20, 30, 30, 40, stroke="#ffd54f", sw=2.5)
    hilt = line(23, 37, 16, 44, stroke=OUTLINE, sw=6)
    power_up_orb(s, "#d50000", [blade, guard, guard2, hilt])


def question_mark(cx, cy, size, fill):
    k = size / 30.0
    d = ("M%s C%s %s %s C%s %s %s" % (
        pts([(cx - 8 * k, cy - 8 * k)]), pts([(cx - 8 * k, cy - 18 * k)]), pts([(cx + 9 * k, cy - 18 * k)]),
        pts([(cx + 8 * k, cy - 8 * k)]), pts([(cx + 7 * k, cy - 2 * k)]), pts([(cx, cy - 1 * k)]), pts([(cx, cy + 5 * k)])))
    return [path(d, "none", stroke=OUTLINE, sw=9 * k), path(d, "none", stroke=fill, sw=4.5 * k),
            circle(cx, cy + 12 * k, 3.6 * k, fill, sw=2.2 * k)]


@sprite("randombox", 80, 80)
def _randombox(s):
    s.add(shadow(40, 74, 32, 5))
    s.add(rect(8, 14, 64, 58, "#7c4dff", rx=8))
    s.add(rect(8, 8, 64, 14, "#b388ff", rx=5))
    s.add(rect(34, 8, 12, 64, "#ffd740", stroke=None))
    s.add(rect(8, 14, 64, 58, "none", rx=8))
    s.add(rect(8, 8, 64, 14, "none", rx=5))
    s.add(question_mark(40, 42, 34, "#ffffff"))


@sprite("bush", 100, 100)
def _bush(s):
    clumps = [(30, 58, 22), (70, 58, 22), (50, 42, 26), (28, 40, 16), (72, 40, 16), (50, 68, 22)]
    s.add(shadow(50, 86, 40, 8))
    for cx, cy, r in clumps:
        s.add(circle(cx, cy, r + 2.5, OUTLINE, stroke=None))
    for cx, cy, r in clumps:
        s.add(circle(cx, cy, r, "#43a047", stroke=None))
    for cx, cy, r in clumps:
        s.add(circle(cx - r * 0.25, cy - r * 0.3, r * 0.55, "#66bb6a", stroke=None))
    for cx, cy in ((38, 50), (63, 62), (55, 34)):
        s.add(circle(cx, cy, 4, "#e53935", sw=2.5))


@sprite("cardbox", 80, 80)
def _cardbox(s):
    s.add(shadow(40, 74, 32, 5))
    s.add(rect(10, 26, 60, 46, "#d7a35f", rx=3))
    s.add(poly([(10, 26), (20, 10), (60, 10), (70, 26)], "#e9c187"))
    s.add(rect(35, 26, 10, 22, "#f5deb3", stroke=None))
    s.add(poly([(37, 10), (43, 10), (45, 26), (35, 26)], "#f5deb3", stroke=None))
    s.add(line(10, 26, 70, 26, sw=4))
    s.add(rect(10, 26, 60, 46, "none", rx=3))
    s.add(polyline([(16, 60), (28, 60)], stroke="#a0743a", sw=3))


@sprite("woodbox", 80, 80)
def _woodbox(s):
    s.add(shadow(40, 74, 32, 5))
    s.add(rect(8, 10, 64, 62, "#c68642", rx=4))
    s.add(rect(16, 18, 48, 46, "#a86b32", stroke=None))
    s.add(line(18, 20, 62, 62, stroke=OUTLINE, sw=12))
    s.add(line(18, 20, 62, 62, stroke="#d9a066", sw=6))
    for y in (29, 42, 55):
        s.add(line(16, y, 64, y, stroke="#8a5426", sw=2, op=0.6))
    s.add(rect(16, 18, 48, 46, "none", sw=3.5))
    s.add(rect(8, 10, 64, 62, "none", rx=4))
    for x, y in ((13, 15), (67, 15), (13, 67), (67, 67)):
        s.add(circle(x, y, 2.2, "#4e342e", stroke=None))


@sprite("beachball", 70, 70)
def _beachball(s):
    cx, cy, r = 35, 35, 30
    pole = (cx + 7, cy - 9)
    colours = ("#e53935", "#ffffff", "#1e88e5", "#ffffff", "#fdd835", "#ffffff")
    s.add(shadow(cx, 66, 24, 4))
    for i, col in enumerate(colours):
        a0, a1 = i * 60.0, (i + 1) * 60.0
        seg = [pole] + arc_pts(cx, cy, r, r, a0, a1, 12)
        s.add(poly(seg, col, stroke=None))
    s.add(circle(cx, cy, r, "none"))
    s.add(circle(pole[0], pole[1], 5, "#ffffff", sw=3))
    s.add(path("M%s A%s,%s 0 0 1 %s" % (pts([(cx - 20, cy - 10)]), fmt(r - 8), fmt(r - 8), pts([(cx - 6, cy - 23)])),
               "none", stroke="#ffffff", sw=4, op=0.7))


@sprite("barrier", 100, 100)
def _barrier(s):
    s.add(rect(4, 10, 92, 86, "#37474f", rx=6))
    for x in range(16, 90, 14):
        s.add(rect(x - 3.5, 18, 7, 70, "#b0bec5", rx=3.5, sw=3))
    s.add(rect(4, 46, 92, 10, "#ffb300", sw=4))
    for x in range(8, 96, 16):
        s.add(poly([(x, 47), (x + 8, 47), (x + 2, 55), (x - 6, 55)], OUTLINE, stroke=None, op=0.85))
    s.add(rect(4, 46, 92, 10, "none", sw=4))
    s.add(rect(0, 4, 14, 94, "#607d8b", rx=4))
    s.add(rect(86, 4, 14, 94, "#607d8b", rx=4))
    s.add(circle(7, 6, 6, "#ff1744", sw=3))
    s.add(circle(93, 6, 6, "#ff1744", sw=3))


# ---------------------------------------------------------------- joystick

@sprite("joy_ring", 440, 440)
def _joy_ring(s):
    s.add(circle(220, 220, 212, "#ffffff", stroke=None, op=0.08))
    s.add(circle(220, 220, 212, "none", stroke="#1b1b2f", sw=10, op=0.25))
    s.add(circle(220, 220, 212, "none", stroke="#ffffff", sw=6, op=0.7))
    for a in (0, 90, 180, 270):
        ar = math.radians(a)
        tip = (220 + 196 * math.cos(ar), 220 + 196 * math.sin(ar))
        l = (220 + 180 * math.cos(ar) - 12 * math.sin(ar), 220 + 180 * math.sin(ar) + 12 * math.cos(ar))
        r = (220 + 180 * math.cos(ar) + 12 * math.sin(ar), 220 + 180 * math.sin(ar) - 12 * math.cos(ar))
        s.add(poly([tip, l, r], "#ffffff", stroke=None, op=0.5))


@sprite("joy_knob", 130, 130)
def _joy_knob(s):
    fill = s.radial([(0, "#ffffff"), (70, "#e8eaf6"), (100, "#b0b6cc")], cx=42, cy=38, r=65)
    s.add(circle(65, 65, 59, fill, stroke="#1b1b2f", sw=5, op=0.85))
    s.add(circle(65, 65, 40, "none", stroke="#9fa8da", sw=4, op=0.6))


# ---------------------------------------------------------------- UI

@sprite("ui_heart", 64, 64)
def _ui_heart(s):
    s.add(path(heart_d(5, 8, 54, 50), "#ffffff", sw=SW))


@sprite("ui_gem", 48, 48)
def _ui_gem(s):
    s.add(gem_shape(24, 24.5, 42, 40, "#00b8d4", SW_SMALL))


@sprite("ui_panel", 600, 400)
def _ui_panel(s):
    s.add(rect(4, 4, 592, 392, "#1b1b2f", rx=36, stroke="#ffffff", sw=4, fop=0.82, sop=0.3))
    s.add(rect(22, 16, 556, 24, "#ffffff", rx=12, stroke=None, op=0.06))


def button(s, w, h, r):
    s.add(rect(3, 3, w - 6, h - 6, "#c9ccd9", rx=r, sw=SW))
    s.add(rect(7, 6, w - 14, h - 18, "#f6f7fb", rx=r - 4, stroke=None))
    s.add(rect(18, 11, w - 36, 8, "#ffffff", rx=4, stroke=None))


@sprite("ui_button", 300, 90)
def _ui_button(s):
    button(s, 300, 90, 28)


@sprite("ui_button_small", 120, 120)
def _ui_button_small(s):
    button(s, 120, 120, 28)


@sprite("ui_pause", 80, 80)
def _ui_pause(s):
    s.add(rect(18, 14, 15, 52, "#ffffff", rx=5, sw=SW))
    s.add(rect(47, 14, 15, 52, "#ffffff", rx=5, sw=SW))


def speaker(s):
    s.add(poly([(12, 38), (30, 38), (52, 18), (52, 82), (30, 62), (12, 62)], "#ffffff", sw=SW))


@sprite("ui_sound_on", 100, 100)
def _ui_sound_on(s):
    speaker(s)
    for r in (14, 26):
        d = "M%s A%s,%s 0 0 1 %s" % (pts([(58 + r * 0.2, 50 - r)]), fmt(r * 1.05), fmt(r * 1.05),
                                      pts([(58 + r * 0.2, 50 + r)]))
        s.add(path(d, "none", stroke=OUTLINE, sw=12))
        s.add(path(d, "none", stroke="#ffffff", sw=5))


@sprite("ui_sound_off", 100, 100)
def _ui_sound_off(s):
    speaker(s)
    for a, b in (((62, 36), (88, 64)), ((88, 36), (62, 64))):
        s.add(line(a[0], a[1], b[0], b[1], stroke=OUTLINE, sw=14))
        s.add(line(a[0], a[1], b[0], b[1], stroke="#ff3b3b", sw=7))


@sprite("ui_star", 100, 100)
def _ui_star(s):
    outer = star_pts(50, 53, 45, 20, 5)
    s.add(poly(outer, "#ffc400", sw=SW))
    s.add(poly(star_pts(50, 53, 28, 12.5, 5), "#ffe57f", stroke=None))
    s.add(ellipse(36, 40, 6, 3.5, "#ffffff", stroke=None, op=0.8))


# The stats button: the default gun, its three parts a little apart, on a round badge.
@sprite("ui_parts", 140, 100)
def _ui_parts(s):
    s.add(circle(70, 50, 46, "#ffca28", sw=SW_PART))
    s.add(stock_art(67, 52, "wood", sw=3))
    s.add(body_art(70, 52, "grey", sw=3))
    s.add(muzzle_art(73, 52, "steel", sw=3))


@sprite("ui_lock", 48, 48)
def _ui_lock(s):
    s.add(path("M14,22 V15 A10,10 0 0 1 34,15 V22", "none", stroke=OUTLINE, sw=10))
    s.add(path("M14,22 V15 A10,10 0 0 1 34,15 V22", "none", stroke="#b0bec5", sw=4.5))
    s.add(rect(7, 21, 34, 24, "#ffb300", rx=5, sw=SW_PART))
    s.add(circle(24, 31, 3.5, OUTLINE, stroke=None))
    s.add(rect(22.5, 31, 3, 8, OUTLINE, stroke=None))


@sprite("ui_turn_phone", 200, 200)
def _ui_turn_phone(s):
    # An upright phone, faded, turning into a phone on its side.
    s.add(rect(20, 40, 56, 100, "#90a4ae", rx=10, sw=SW_PART, op=0.45))
    s.add(path("M58,30 A70,70 0 0 1 150,62", "none", stroke="#ffffff", sw=7))
    s.add(poly([(150, 46), (162, 70), (136, 70)], "#ffffff", stroke=None))
    s.add(rect(70, 96, 112, 62, "#4fc3f7", rx=10, sw=SW_PART))
    s.add(rect(82, 106, 88, 42, "#1b1b2f", rx=4, stroke=None))


@sprite("ui_title", 700, 220)
def _ui_title(s):
    k = 3.2
    # Speed lines behind.
    for y, x0, x1 in ((60, 60, 200), (110, 30, 180), (160, 70, 210)):
        s.add(line(x0, y, x1, y, stroke="#ffffff", sw=10, op=0.35))
    gx, gy = 250, 120
    s.add(full_gun(gx, gy, "#ff7043", "#ffd54f", barrel_len=34, barrel_h=8, scope=True, sw=SW_PART * 1.6, k=k))
    # Muzzle flash at the barrel's end, then bullets flying right.
    mx = gx + (18 + 34 + 4) * k
    my = gy - 3 * k
    flash = [(mx, my), (mx + 30, my - 34), (mx + 40, my - 12), (mx + 70, my), (mx + 40, my + 12), (mx + 30, my + 34)]
    s.add(poly(flash, "#ffeb3b", stroke="#ff6f00", sw=5))
    s.add(poly([(mx + 4, my), (mx + 28, my - 14), (mx + 48, my), (mx + 28, my + 14)], "#ffffff", stroke=None))
    for i, (bx, by) in enumerate(((560, 94), (615, 110), (665, 98))):
        r = 17 - i * 3
        s.add(line(bx - 44 + i * 8, by, bx - r, by, stroke="#ffffff", sw=6, op=0.6))
        s.add(circle(bx, by, r, "#ffd54f", sw=SW))
        s.add(circle(bx - r * 0.3, by - r * 0.3, r * 0.3, "#ffffff", stroke=None))
    for cx, cy, r in ((90, 40, 8), (640, 40, 7), (620, 180, 9), (110, 190, 6)):
        s.add(poly(star_pts(cx, cy, r * 2, r * 0.6, 4), "#fff59d", stroke=OUTLINE, sw=3))


@sprite("ui_heal_ad", 100, 100)
def _ui_heal_ad(s):
    s.add(path(heart_d(6, 10, 88, 82), "#ff3b5c", sw=SW))
    s.add(ellipse(28, 28, 9, 6, "#ffffff", stroke=None, op=0.6))
    s.add(poly([(40, 34), (68, 50), (40, 66)], "#ffffff", sw=SW_PART))


@sprite("ui_white", 16, 16)
def _ui_white(s):
    s.add(rect(0, 0, 16, 16, "#ffffff", stroke=None))


# ---------------------------------------------------------------- pickups and ways out

def spiral_portal(s, ring, arms, glow, core="#ffffff"):
    """A swirling way out: a disc of four spiral arms inside a thick ring."""
    bg = s.radial([(0, "#ffffff"), (25, lighten(glow, 0.6)), (60, glow), (100, darken(glow, 0.55))])
    s.add(circle(75, 75, 68, bg, sw=6))
    for arm in range(4):
        a0 = arm * 90.0
        left, right = [], []
        for i in range(25):
            t = i / 24.0
            r = 10 + 52 * t
            a = math.radians(a0 + 250 * t)
            wdt = 2 + 8 * t
            nx, ny = math.cos(a), math.sin(a)
            left.append((75 + (r - wdt) * nx, 75 + (r - wdt) * ny))
            right.append((75 + (r + wdt) * nx, 75 + (r + wdt) * ny))
        s.add(poly(left + list(reversed(right)), arms[arm % 2], stroke=None, op=0.9))
    s.add(circle(75, 75, 12, core, stroke=None, op=0.9))
    s.add(circle(75, 75, 68, "none", stroke=ring, sw=4))
    s.add(circle(75, 75, 72, "none", sw=4))


@sprite("portal_market", 150, 150)
def _portal_market(s):
    # Gold and green, with a gem at its heart: the way to the shop, not to the next level.
    spiral_portal(s, "#ffe082", ("#ffd54f", "#69f0ae"), "#00897b")
    s.add(gem_shape(75, 76, 40, 38, "#00b8d4", SW_SMALL))


@sprite("market_stall", 220, 200)
def _market_stall(s):
    # The market: a striped awning over a counter with a gem on it; walk up to it to buy.
    s.add(rect(22, 60, 10, 120, "#8d6e63", sw=SW_PART))
    s.add(rect(188, 60, 10, 120, "#8d6e63", sw=SW_PART))
    for i in range(6):
        colour = "#e53935" if i % 2 == 0 else "#fafafa"
        x = 10 + i * 33.3
        s.add(poly([(x, 20), (x + 33.3, 20), (x + 33.3, 62), (x + 16.6, 72), (x, 62)], colour, sw=SW_PART))
    s.add(rect(12, 120, 196, 60, "#ffb74d", rx=6, sw=SW))
    s.add(rect(22, 132, 176, 8, "#ffe0b2", rx=4, stroke=None))
    s.add(gem_shape(110, 104, 40, 38, "#00b8d4", SW_SMALL))
    s.add(rect(84, 150, 52, 22, "#6d4c41", rx=4, sw=SW_PART * 0.75))
    s.add(gem_shape(98, 161, 14, 13, "#00e5ff", 2))
    s.add(rect(108, 157, 4, 8, "#ffffff", stroke=None))
    s.add(rect(116, 157, 12, 8, "#ffffff", stroke=None))


@sprite("portal_arrow", 60, 40)
def _portal_arrow(s):
    # Hovers over the level exit, pointing into it.
    s.add(poly([(8, 4), (52, 4), (30, 36)], "#ffffff", sw=SW_PART))
    s.add(poly([(16, 9), (44, 9), (30, 28)], "#ffd740", stroke=None))


# The halo each special-gun pickup stands on: its own colour and mark, so the six tell apart at a
# glance even where the guns' bodies look alike.
GUN_PICKUPS = {
    "pickup_gun_yellow": ("gun_yellow", "#ffd600", "burst"),
    "pickup_gun_blue": ("gun_blue", "#2979ff", "bolt"),
    "pickup_gun_red": ("gun_red", "#e53935", "twin"),
    "pickup_gun_cyan": ("gun_cyan", "#00e5ff", "rings"),
    "pickup_gun_sniper": ("gun_sniper", "#eceff1", "cross"),
    "pickup_gun_seken": ("gun_seken", "#b2ff59", "bounce"),
}


def halo_mark(kind, col):
    dark = darken(col, 0.45)
    if kind == "burst":
        return [poly(star_pts(55, 55, 50, 38, 12), "none", stroke=dark, sw=3, op=0.8)]
    if kind == "bolt":
        return [poly([(60, 6), (44, 30), (56, 30), (46, 52), (66, 24), (54, 24)], col, sw=3)]
    if kind == "twin":
        return [circle(40, 14, 6, col, sw=3), circle(70, 14, 6, col, sw=3)]
    if kind == "rings":
        return [circle(55, 55, 44, "none", stroke=dark, sw=3, op=0.8),
                circle(55, 55, 36, "none", stroke=dark, sw=2, op=0.6)]
    if kind == "cross":
        return [circle(55, 55, 40, "none", stroke="#c62828", sw=3),
                line(55, 6, 55, 24, stroke="#c62828", sw=3), line(55, 86, 55, 104, stroke="#c62828", sw=3),
                line(6, 55, 24, 55, stroke="#c62828", sw=3), line(86, 55, 104, 55, stroke="#c62828", sw=3)]
    if kind == "bounce":
        return [polyline([(14, 26), (34, 10), (55, 26), (76, 10), (96, 26)], stroke=dark, sw=4),
                circle(96, 26, 5, "#76ff03", sw=2.5)]
    raise ValueError(kind)


def gun_pickup(s, gun, col, mark):
    s.add(shadow(55, 100, 36, 6))
    glow = s.radial([(0, "#ffffff", 0.95), (45, col, 0.85), (100, col, 0.0)])
    s.add(circle(55, 55, 52, glow, stroke=None))
    s.add(circle(55, 55, 46, "none", stroke=col, sw=5))
    s.add(circle(55, 55, 46, "none", stroke=OUTLINE, sw=2, op=0.6))
    s.add(halo_mark(mark, col))
    cfg = SPECIAL_GUNS[gun]
    x0, y0, x1, y1 = gun_extent(cfg)
    k = min(92.0 / (x1 - x0), 44.0 / (y1 - y0))
    s.add(full_gun(55 - k * (x0 + x1) / 2, 58 - k * (y0 + y1) / 2, sw=SW_PART * max(0.8, k), k=k, **cfg))


for _name, (_gun, _col, _mark) in GUN_PICKUPS.items():
    register(_name, 110, 110, lambda s, g=_gun, c=_col, m=_mark: gun_pickup(s, g, c, m))


@sprite("pickup_tutgun", 110, 110)
def _pickup_tutgun(s):
    # The plain starting gun on a white halo: the tutorial's first pickup.
    s.add(shadow(55, 100, 36, 6))
    glow = s.radial([(0, "#ffffff", 0.95), (50, "#fff8e1", 0.8), (100, "#ffffff", 0.0)])
    s.add(circle(55, 55, 52, glow, stroke=None))
    s.add(circle(55, 55, 46, "none", stroke="#ffffff", sw=5))
    s.add(circle(55, 55, 46, "none", stroke=OUTLINE, sw=2, op=0.6))
    s.add(group([stock_art(0, 0, "wood"), muzzle_art(0, 0, "steel"), body_art(0, 0, "grey")],
                transform="translate(53,58) scale(0.88)"))


# The take-gun icon: a ring that fills clockwise from the top over the 2 s hold, frame by frame.
TAKEGUN_FRAMES = 20


def takegun_frame(s, i):
    cx = cy = 60
    s.add(circle(cx, cy, 52, "#1b1b2f", stroke=None, op=0.55))
    s.add(circle(cx, cy, 44, "none", stroke="#ffffff", sw=10, op=0.25))
    if i > 0:
        arc = arc_pts(cx, cy, 44, 44, -90, -90 + 360.0 * i / TAKEGUN_FRAMES, max(2, 3 * i))
        col = "#76ff03" if i == TAKEGUN_FRAMES else "#ffd740"
        s.add(polyline(arc, stroke=OUTLINE, sw=14))
        s.add(polyline(arc, stroke=col, sw=9))
    cfg = SPECIAL_GUNS["gun_yellow"]
    x0, y0, x1, y1 = gun_extent(cfg)
    k = 60.0 / (x1 - x0)
    s.add(full_gun(cx - k * (x0 + x1) / 2, cy - k * (y0 + y1) / 2, main="#ffffff", trim="#cfd8dc",
                   barrel_len=22, barrel_h=11, sw=2.5, k=k))


for _i in range(TAKEGUN_FRAMES + 1):
    register("ui_takegun_%02d" % _i, 120, 120, lambda s, i=_i: takegun_frame(s, i))


# ---------------------------------------------------------------- gunners, turrets, saws (tools/sprites_enemies.py)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sprites_enemies  # noqa: E402
sprites_enemies.install(sys.modules[__name__])


# ---------------------------------------------------------------- output

def write_if_changed(file_path, text):
    try:
        with open(file_path, "r", encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    tmp = file_path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, file_path)
    return True


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "content", "sprites"),
                    help="output folder (default: content/sprites)")
    args = ap.parse_args(argv)
    out_dir = os.path.normpath(args.out)
    os.makedirs(out_dir, exist_ok=True)

    pivots = {}
    changed = 0
    for name in sorted(SPRITES):
        w, h, draw, pivot = SPRITES[name]
        s = Svg(w, h)
        draw(s)
        changed += write_if_changed(os.path.join(out_dir, name + ".svg"), s.render())
        if pivot is not None:
            pivots[name] = {"pivot": [pivot[0], pivot[1]]}
    meta = {"pixelsPerUnit": PPU, "sprites": pivots}
    changed += write_if_changed(os.path.join(out_dir, "sprites.json"), json.dumps(meta, indent=2, sort_keys=True) + "\n")

    # Drop sprites this generator no longer draws, so renames leave nothing behind.
    for f in sorted(os.listdir(out_dir)):
        if f.endswith(".svg") and f[:-4] not in SPRITES:
            os.remove(os.path.join(out_dir, f))
            print("removed stale", f)
    print("%d sprites in %s (%d files changed)" % (len(SPRITES), out_dir, changed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
