#!/usr/bin/python3
# Rebuilds the bundled typeface: Roboto (Apache 2.0, from Debian's
# fonts-roboto-unhinted) with only its family names changed to "DINPro", so
# that every text style naming that family gets it. Needs python3-fonttools.
import sys
from fontTools.ttLib import TTFont

SRC = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"
FAMILY = "DINPro"
STYLES = [  # (source style, weight name, style name, legacy family)
    ("Regular", "Regular", "Regular", FAMILY),
    ("Italic", "Italic", "Italic", FAMILY),
    ("Medium", "Medium", "Regular", FAMILY + " Medium"),
    ("Bold", "Bold", "Bold", FAMILY),
]

for src, weight, legacy_style, legacy_family in STYLES:
    font = TTFont(f"{SRC}/Roboto-{src}.ttf")
    name = font["name"]
    for rec in list(name.names):
        if rec.nameID in (1, 2, 3, 4, 6, 16, 17):
            name.removeNames(nameID=rec.nameID)
    full = f"{FAMILY} {weight}"
    for nid, text in ((1, legacy_family), (2, legacy_style), (3, f"Velto:{full}:Roboto"),
                      (4, full), (6, f"{FAMILY}Roboto-{src}"), (16, FAMILY), (17, weight)):
        name.setName(text, nid, 3, 1, 0x409)
        name.setName(text, nid, 1, 0, 0)
    font.save(f"DINPro-{src}.ttf")
    print("wrote", f"DINPro-{src}.ttf", file=sys.stderr)
