"""Sprites of the gunners, turrets, saws, the warning sign and the tougher walkers.

Loaded by make_sprites.py (install(m) receives that module, with its drawing helpers and its
register()); kept apart so that the enemy art does not crowd the main generator.
"""

import re


def install(m):
    circle, ellipse, rect, poly, line, path, limb = m.circle, m.ellipse, m.rect, m.poly, m.line, m.path, m.limb
    shadow, eye, pts, star_pts, darken, lighten = m.shadow, m.eye, m.pts, m.star_pts, m.darken, m.lighten
    OUTLINE, SW, SW_PART, SW_SMALL = m.OUTLINE, m.SW, m.SW_PART, m.SW_SMALL

    # ------------------------------------------------------------ recoloured walkers

    def recoloured(fn, frame, swaps):
        """Draws fn's frame, then swaps colours (hex, case-insensitive) in the finished shapes."""
        def draw(s):
            fn(s, frame)
            table = {k.lower(): v for k, v in swaps.items()}
            pattern = re.compile("|".join(re.escape(k) for k in table), re.IGNORECASE)
            swap = lambda text: pattern.sub(lambda mt: table[mt.group(0).lower()], text)
            s.items = [swap(i) for i in s.items]
            s.defs = [swap(d) for d in s.defs]
        return draw

    walkers = (
        # A swollen red slime: slow and hard to kill.
        ("enemy_slime_red", 100, 100, m.slime, {"#9cff57": "#ff8a80", "#2eb82e": "#c62828", "#1b5e20": "#4a0000"}),
        # A pale blue runner zombie.
        ("enemy_zombie_blue", 100, 130, m.zombie, {"#9ccc65": "#80deea", "#689f38": "#00838f", "#8e5ad8": "#263238",
                                                   "#c5e1a5": "#e0f7fa"}),
        # A gold-plated elite robot.
        ("enemy_robot_gold", 110, 120, m.robot, {"#90a4ae": "#ffca28", "#546e7a": "#a1660b", "#ff1744": "#2979ff",
                                                 "#ff5252": "#82b1ff"}),
    )
    for name, w, h, fn, swaps in walkers:
        m.register(name, w, h, recoloured(fn, 1, swaps))
        m.register(name + "_2", w, h, recoloured(fn, 2, swaps))

    # ------------------------------------------------------------ police gunners

    def cop(s, frame, uniform, trim, skin, cap):
        """A police gunner facing right, 100x130; the gun is a separate sprite on a child."""
        feet = ((36, 118), (64, 118)) if frame == 1 else ((54, 118), (44, 113))
        s.add(shadow(50, 122, 30, 7))
        s.add(limb(44, 98, feet[0][0], feet[0][1] - 6, 12, darken(uniform, 0.35)))
        s.add(ellipse(feet[0][0] + 3, feet[0][1], 9, 5.5, "#212121", sw=4))
        s.add(limb(56, 98, feet[1][0], feet[1][1] - 6, 12, darken(uniform, 0.15)))
        s.add(ellipse(feet[1][0] + 3, feet[1][1], 9, 5.5, "#303030", sw=4))
        # Torso with a belt and a badge.
        s.add(rect(30, 58, 42, 44, uniform, rx=10))
        s.add(rect(34, 62, 8, 32, lighten(uniform, 0.3), rx=4, stroke=None, op=0.8))
        s.add(rect(30, 90, 42, 8, "#212121", stroke=None))
        s.add(rect(46, 91, 8, 6, trim, stroke=None))
        s.add(poly(star_pts(60, 72, 7, 3, 5), trim, sw=2.5))
        # Arms reaching forward to hold the gun.
        s.add(limb(40, 68, 70, 78, 10, darken(uniform, 0.2)))
        s.add(circle(72, 78, 6, skin, sw=4))
        # Head with a peaked cap and dark glasses.
        s.add(circle(52, 40, 20, skin))
        s.add(rect(46, 34, 26, 9, "#212121", rx=4, sw=3))
        s.add(rect(62, 35, 6, 3, "#90caf9", rx=1.5, stroke=None))
        s.add(line(48, 52, 62, 51, sw=3))
        s.add(path("M30,30 Q50,10 72,26 L74,30 Z", cap))
        s.add(rect(54, 24, 26, 7, darken(cap, 0.3), rx=3, sw=3))
        s.add(circle(48, 22, 4, trim, sw=2))

    cops = (
        ("enemy_cop", dict(uniform="#1e5bb8", trim="#ffd600", skin="#ffcc99", cap="#163f7f")),
        ("enemy_cop_swat", dict(uniform="#37474f", trim="#b0bec5", skin="#d7a97a", cap="#212121")),
        ("enemy_cop_sheriff", dict(uniform="#8d6e63", trim="#ffca28", skin="#f1c27d", cap="#5d4037")),
    )
    for name, cfg in cops:
        m.register(name, 100, 130, lambda s, c=cfg: cop(s, 1, **c))
        m.register(name + "_2", 100, 130, lambda s, c=cfg: cop(s, 2, **c))

    @m.sprite("cop_gun", 60, 24, pivot=(0.2, 0.5))
    def _cop_gun(s):
        s.add(rect(4, 6, 40, 11, "#424242", rx=3, sw=SW_PART))
        s.add(rect(40, 8, 16, 7, "#212121", rx=2, sw=3))
        s.add(rect(10, 14, 9, 9, "#5d4037", rx=2, sw=3))
        s.add(rect(8, 8, 18, 3, "#9e9e9e", rx=1.5, stroke=None))

    @m.sprite("shoot_warning", 60, 60)
    def _shoot_warning(s):
        glow = s.radial([(0, "#ff1744", 0.55), (100, "#ff1744", 0)])
        s.add(circle(30, 32, 30, glow, stroke=None))
        s.add(poly([(30, 4), (56, 52), (4, 52)], "#ffd600", sw=SW_PART))
        s.add(rect(26.5, 18, 7, 20, OUTLINE, rx=3, stroke=None))
        s.add(circle(30, 45, 4, OUTLINE, stroke=None))

    @m.sprite("bullet_cop", 30, 30)
    def _bullet_cop(s):
        glow = s.radial([(0, "#ffffff", 1), (35, "#ff5252", 1), (70, "#d50000", 0.85), (100, "#d50000", 0)])
        s.add(circle(15, 15, 15, glow, stroke=None))
        s.add(poly(star_pts(15, 15, 11, 5, 6), "#ff1744", stroke="#4a0000", sw=2))
        s.add(circle(15, 15, 4, "#fff59d", stroke=None))

    # ------------------------------------------------------------ turrets

    @m.sprite("turret_base", 100, 100)
    def _turret_base(s):
        s.add(ellipse(50, 58, 44, 38, "#000000", stroke=None, op=0.25))
        s.add(poly([(50, 6), (88, 28), (88, 72), (50, 94), (12, 72), (12, 28)], "#607d8b"))
        s.add(poly([(50, 16), (78, 32), (78, 68), (50, 84), (22, 68), (22, 32)], "#455a64", stroke=None))
        for x, y in ((50, 12), (84, 30), (84, 70), (50, 88), (16, 70), (16, 30)):
            s.add(circle(x, y, 3, "#cfd8dc", stroke=None))
        s.add(circle(50, 50, 20, "#263238", sw=SW_PART))
        s.add(circle(50, 50, 7, "#ff1744", stroke=None))

    @m.sprite("turret_gun", 90, 44, pivot=(0.28, 0.5))
    def _turret_gun(s):
        # The turning head: pivot on its hub, barrels along +x.
        s.add(rect(34, 10, 52, 9, "#37474f", rx=3, sw=SW_PART))
        s.add(rect(34, 25, 52, 9, "#37474f", rx=3, sw=SW_PART))
        s.add(rect(80, 8, 8, 28, "#212121", rx=2, sw=3))
        s.add(circle(25, 22, 19, "#78909c", sw=SW_PART))
        s.add(circle(25, 22, 9, "#ff1744", sw=3))
        s.add(circle(22, 19, 3, "#ffcdd2", stroke=None))

    def wall_turret(s, up):
        # A boxy wall gun; its barrel points along +x, or up the screen (+y) for the top-down kind.
        s.add(rect(10, 14, 62, 72, "#546e7a", rx=8))
        s.add(rect(16, 20, 12, 60, "#78909c", rx=5, stroke=None))
        s.add(rect(30, 34, 30, 32, "#263238", rx=6, sw=SW_PART))
        s.add(circle(45, 50, 8, "#ffab00", stroke=None))
        if up:
            s.add(rect(36, 0, 18, 18, "#37474f", rx=3, sw=SW_PART))
            s.add(rect(33, 0, 24, 6, "#212121", rx=2, sw=3))
        else:
            s.add(rect(70, 41, 28, 18, "#37474f", rx=3, sw=SW_PART))
            s.add(rect(92, 38, 6, 24, "#212121", rx=2, sw=3))
        for x, y in ((16, 18), (66, 18), (16, 82), (66, 82)):
            s.add(circle(x, y, 2.5, "#cfd8dc", stroke=None))

    m.register("turret_fixed", 100, 100, lambda s: wall_turret(s, False))
    m.register("turret_topdown", 100, 100, lambda s: wall_turret(s, True))

    # ------------------------------------------------------------ saw

    @m.sprite("saw", 100, 100)
    def _saw(s):
        s.add(poly(star_pts(50, 50, 48, 36, 16), "#cfd8dc", sw=SW_PART))
        s.add(circle(50, 50, 30, "#90a4ae", stroke=None))
        for i in range(4):
            a = i * 90
            s.add(path("M50,50 L%s A30,30 0 0 1 %s Z" % (
                pts([(50 + 30 * m.math.cos(m.math.radians(a)), 50 + 30 * m.math.sin(m.math.radians(a)))]),
                pts([(50 + 30 * m.math.cos(m.math.radians(a + 45)), 50 + 30 * m.math.sin(m.math.radians(a + 45)))])),
                "#b0bec5", stroke=None))
        s.add(circle(50, 50, 30, "none", sw=3))
        s.add(circle(50, 50, 10, "#ff5252", sw=SW_PART))
        s.add(circle(47, 47, 3, "#ffffff", stroke=None))

    @m.sprite("saw_rail", 100, 20)
    def _saw_rail(s):
        s.add(rect(0, 5, 100, 10, "#37474f", rx=5, stroke=None))
        s.add(rect(0, 8, 100, 4, "#ffb300", stroke=None, op=0.8))

    # ------------------------------------------------------------ door gate

    @m.sprite("door_bars", 100, 100)
    def _door_bars(s):
        # One cell of the closed door: bars behind a hazard rail. Cells tile side by side.
        s.add(rect(0, 12, 100, 80, "#37474f", stroke=None))
        s.add(rect(0, 12, 100, 80, "none", sw=4))
        for x in range(10, 100, 20):
            s.add(rect(x - 4, 16, 8, 72, "#b0bec5", rx=4, sw=3))
        s.add(rect(0, 44, 100, 12, "#ffb300", sw=4))
        for x in range(-4, 100, 16):
            s.add(poly([(x, 45), (x + 8, 45), (x + 2, 55), (x - 6, 55)], OUTLINE, stroke=None, op=0.85))
        s.add(rect(0, 44, 100, 12, "none", sw=4))

    @m.sprite("door_post", 32, 110)
    def _door_post(s):
        # The frame either side of a door: it stays when the bars go, so the open way reads as a door.
        s.add(rect(4, 8, 24, 98, "#607d8b", rx=5, sw=SW_PART))
        s.add(rect(8, 14, 6, 86, "#90a4ae", rx=3, stroke=None))
        s.add(circle(16, 10, 8, "#ff1744", sw=3))
        s.add(circle(14, 8, 2.5, "#ffcdd2", stroke=None))


    # ------------------------------------------------------------ chapter bosses

    def crowned(base, cx, top, width, gem):
        """A boss: its walker's drawing, recoloured, with a spiked crown whose base sits at `top`."""
        def draw(s):
            base(s)
            h = width * 0.55
            spikes = [(cx - width / 2, top), (cx - width / 2, top - h), (cx - width / 4, top - h * 0.45),
                      (cx, top - h * 1.05), (cx + width / 4, top - h * 0.45), (cx + width / 2, top - h),
                      (cx + width / 2, top)]
            s.add(poly(spikes, "#ffd600", sw=SW_PART))
            s.add(rect(cx - width / 2, top - h * 0.3, width, h * 0.3, "#ffab00", stroke=None))
            s.add(poly(spikes, "none", sw=SW_PART))
            s.add(circle(cx, top - h * 0.55, width * 0.09, gem, sw=3))
        return draw

    def shifted(draw, dy=20):
        """Moves a drawing down by dy, to leave room for the crown above the head."""
        def out(s):
            draw(s)
            s.items = ['<g transform="translate(0 %d)">' % dy] + s.items + ["</g>"]
        return out

    bosses = (
        # King Slime (Meadow): a purple slime as big as a room's corner.
        ("boss_slime", 100, 100, m.slime, {"#9cff57": "#ce93d8", "#2eb82e": "#6a1b9a", "#1b5e20": "#2a0038"}, (50, 24, 30), "#ff1744"),
        # The Gravedigger (Old Town): a grey-green zombie in a red shirt.
        ("boss_zombie", 100, 130, m.zombie, {"#9ccc65": "#a5b89a", "#689f38": "#5d6b52", "#8e5ad8": "#b71c1c",
                                            "#c5e1a5": "#e0e8da"}, (54, 18, 28), "#00e5ff"),
        # The Foundry Titan (Factory): a brute cast in orange steel.
        ("boss_brute", 160, 160, m.brute, {"#c0392b": "#ef6c00", "#7b1f16": "#8d3a00", "#d67e75": "#ffb74d"}, (85, 18, 34), "#76ff03"),
        # The Core Overlord (Core): a black-and-gold brute.
        ("boss_core", 160, 160, m.brute, {"#c0392b": "#212121", "#7b1f16": "#4e342e", "#d67e75": "#616161",
                                          "#78909c": "#ffca28", "#607d8b": "#ffb300"}, (85, 18, 34), "#ff1744"),
    )
    for name, w, h, fn, swaps, (cx, top, width), gem in bosses:
        m.register(name, w, h + 20, shifted(crowned(recoloured(fn, 1, swaps), cx, top, width, gem)))
        m.register(name + "_2", w, h + 20, shifted(crowned(recoloured(fn, 2, swaps), cx, top, width, gem)))
