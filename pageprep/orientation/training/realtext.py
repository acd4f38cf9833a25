"""Real text of each script that Debian ships, and manual-like pages set
from it.

Text comes from the message catalogues of /usr/share/locale (the
translations of every installed package: msgstr in the script, msgid the
English beside it, which gives the mixed Latin, commands and code of real
manuals) and from translated manual pages (manpages-ja, manpages-zh,
manpages-ru; groff requests and escapes stripped). Catalogues are split by
their text domain: a fixed share of the domains (by a CRC of the name) is
held out for the evaluation (real_pages.py --script), the others and the
manual pages are for training material, so that no catalogue is in both. Polytonic Greek is the monotonic
catalogue text with the accents and breathings of the older spelling put
back (acute as oxia or perispomeni, breathing on initial vowels), as
polytonic documents set it.

`render_manual` lays such text out as a manual page: headings in a larger
or bold face, paragraphs, bulleted and numbered lists, code lines in a
monospace Latin face, two-column tables with rules, set in the script's
faces (FONTS, with the held-out families in HELD_FONTS). Costs: reading
the catalogues of a script takes a second or two (cached per process).
"""
import gettext
import gzip
import re
import unicodedata
import zlib
from functools import lru_cache
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

import material

LOCALE = Path("/usr/share/locale")
MAN = Path("/usr/share/man")
TT = Path("/usr/share/fonts/truetype")
OT = Path("/usr/share/fonts/opentype")

# Locales per script model, and translated manual pages (training only).
LOCALES = {"chinese_japanese": ["ja", "zh_CN", "zh_TW"], "korean": ["ko"], "greek": ["el"],
           "arabic": ["ar", "fa"], "cyrillic": ["ru", "uk", "bg", "sr"], "latin": ["de", "fr", "es", "pl", "cs"]}
MANUALS = {"chinese_japanese": ["ja", "zh_CN", "zh_TW"], "cyrillic": ["ru"]}
# One domain in HELD_SHARE is held out for the evaluation.
HELD_SHARE = 3

# Characters that count as the script's own (a line needs a share of them).
RANGES = {"chinese_japanese": [(0x3040, 0x30FF), (0x4E00, 0x9FFF)], "korean": [(0xAC00, 0xD7A3)],
          "greek": [(0x370, 0x3FF), (0x1F00, 0x1FFF)], "arabic": [(0x600, 0x6FF)],
          "cyrillic": [(0x400, 0x4FF)], "latin": [(0x41, 0x5A), (0x61, 0x7A), (0xC0, 0x17F)]}


def own_share(text, script):
    n = sum(1 for c in text if any(a <= ord(c) <= b for a, b in RANGES[script]))
    return n / max(1, len(text.replace(" ", "")))


FORMAT = re.compile(r"%[-+ #0-9.*]*[hlLqjzt]*[diouxXeEfFgGcsp%]|\{[^{}]*\}|<[^<>]*>|\\[ntr]|&(?=\w)|_(?=\w)")


def clean(text):
    return re.sub(r"\s+", " ", FORMAT.sub("", text)).strip()


def held_domain(name):
    return zlib.crc32(name.encode()) % HELD_SHARE == 0


def catalogue_pairs(locale, held):
    """(English, translation) pairs of one locale's catalogues, the domains
    of the wanted half in name order."""
    folder = LOCALE / locale / "LC_MESSAGES"
    pairs = []
    for mo in sorted(folder.glob("*.mo")) if folder.exists() else []:
        if held_domain(mo.stem) != held:
            continue
        try:
            with open(mo, "rb") as f:
                catalog = gettext.GNUTranslations(f)._catalog
        except Exception:  # a catalogue Python's reader cannot parse is left out
            continue
        for key in sorted(k for k in catalog if isinstance(k, str) and k):
            value = catalog[key]
            if isinstance(value, str):
                pairs.append((clean(key), clean(value)))
    return pairs


ROFF = re.compile(r"\\f\[?[A-Z0-9]*\]?|\\s[-+]?\d+|\\\(..|\\\[[^\]]*\]|\\[-&e|^ ]|\\\*\[?\w*\]?|\\")


def manual_lines(locale):
    lines = []
    for page in sorted((MAN / locale).glob("man*/*.gz")):
        try:
            raw = gzip.open(page).read().decode("utf-8")
        except (OSError, UnicodeDecodeError, EOFError):
            continue
        for line in raw.splitlines():
            if line.startswith((".", "'")):
                request = line.split(None, 1)
                line = request[1] if len(request) == 2 and line.startswith((".B", ".I", ".SH", ".SS")) else ""
            line = clean(ROFF.sub("", line).replace('"', ""))
            if len(line) > 3:
                lines.append(line)
    return lines


# Shortest catalogue text taken (alphabetic scripts, CJK): shorter ones are
# mostly names of languages and countries, not running text.
MIN_LINE = {False: 12, True: 5}


@lru_cache(maxsize=None)
def texts(script, held):
    """(own lines, Latin lines) of a script: translations with enough of the
    script's letters, and the English beside them (code, commands)."""
    own, latin = [], []
    for loc in LOCALES[script]:
        for en, tr in catalogue_pairs(loc, held):
            if len(tr) >= MIN_LINE[script in ("chinese_japanese", "korean")] and own_share(tr, script) >= 0.5:
                own.append(tr)
                if 3 <= len(en) <= 60:
                    latin.append(en)
        if not held and loc in MANUALS.get(script, ()):
            own += [t for t in manual_lines(loc) if own_share(t, script) >= 0.3]
    return own, latin


# Polytonic Greek: the monotonic tonos turned into oxia or perispomeni, and a
# breathing on word-initial vowels.
TONOS_TO_OXIA = {"ά": "ά", "έ": "έ", "ή": "ή", "ί": "ί", "ό": "ό", "ύ": "ύ", "ώ": "ώ"}
PERISPOMENI = {"ά": "ᾶ", "ή": "ῆ", "ί": "ῖ", "ύ": "ῦ", "ώ": "ῶ"}


def polytonic(text, rng):
    words = []
    for w in text.split(" "):
        chars = list(w)
        for i, c in enumerate(chars):
            if c in TONOS_TO_OXIA:
                chars[i] = PERISPOMENI[c] if c in PERISPOMENI and rng.random() < 0.35 else TONOS_TO_OXIA[c]
        if chars and chars[0].lower() in "αεηιουω":
            base = unicodedata.normalize("NFD", chars[0])
            mark = "\u0314" if rng.random() < 0.3 else "\u0313"
            chars[0] = unicodedata.normalize("NFC", base[0] + mark + base[1:])
        words.append("".join(chars))
    return " ".join(words)


# Faces per script: training, and held-out families for the evaluation.
def cjk(file, tag):
    return (OT / "noto" / file, tag)


FONTS = {
    "chinese_japanese": [cjk("NotoSansCJK-Regular.ttc", "JP"), cjk("NotoSansCJK-Bold.ttc", "SC"),
                         (OT / "ipafont-gothic/ipag.ttf", 0), (OT / "ipafont-mincho/ipam.ttf", 0),
                         (TT / "wqy/wqy-zenhei.ttc", 0), (TT / "arphic/uming.ttc", 0)],
    "korean": [cjk("NotoSansCJK-Regular.ttc", "KR"), (TT / "nanum/NanumGothic.ttf", 0),
               (TT / "nanum/NanumMyeongjo.ttf", 0), (TT / "unfonts-core/UnBatang.ttf", 0),
               (TT / "unfonts-core/UnDotum.ttf", 0), (TT / "nanum/NanumGothicBold.ttf", 0)],
    "greek": [(TT / "dejavu/DejaVuSerif.ttf", 0), (TT / "dejavu/DejaVuSans.ttf", 0),
              (TT / "noto/NotoSerif-Regular.ttf", 0), (TT / "noto/NotoSans-Regular.ttf", 0),
              (OT / "didot/GFSDidot.otf", 0), (OT / "neohellenic/GFSNeohellenic.otf", 0)],
    "arabic": [(TT / "noto/NotoSansArabic-Regular.ttf", 0), (TT / "noto/NotoKufiArabic-Regular.ttf", 0),
               (TT / "dejavu/DejaVuSans.ttf", 0), (OT / "fonts-hosny-amiri/Amiri-Regular.ttf", 0),
               (TT / "farsiweb/nazli.ttf", 0), (TT / "farsiweb/homa.ttf", 0)],
    "cyrillic": [(TT / "dejavu/DejaVuSerif.ttf", 0), (TT / "dejavu/DejaVuSans.ttf", 0),
                 (TT / "noto/NotoSerif-Regular.ttf", 0), (TT / "liberation2/LiberationSans-Regular.ttf", 0)],
    "latin": [(TT / "dejavu/DejaVuSerif.ttf", 0), (TT / "liberation2/LiberationSans-Regular.ttf", 0)],
}
HELD_FONTS = {
    "chinese_japanese": [(TT / "vlgothic/VL-Gothic-Regular.ttf", 0), cjk("NotoSerifCJK-Regular.ttc", "JP"),
                         (TT / "wqy/wqy-microhei.ttc", 0), (TT / "arphic/ukai.ttc", 0),
                         cjk("NotoSerifCJK-Regular.ttc", "SC")],
    "korean": [(TT / "baekmuk/batang.ttf", 0), (TT / "baekmuk/dotum.ttf", 0), (TT / "baekmuk/gulim.ttf", 0),
               cjk("NotoSerifCJK-Regular.ttc", "KR"), (TT / "nanum/NanumBarunGothic.ttf", 0)],
    "greek": [(OT / "artemisia/GFSArtemisia.otf", 0), (TT / "liberation2/LiberationSerif-Regular.ttf", 0),
              (TT / "crosextra/Carlito-Regular.ttf", 0), (TT / "dejavu/DejaVuSerifCondensed.ttf", 0)],
    "arabic": [(TT / "noto/NotoNaskhArabic-Regular.ttf", 0), (TT / "scheherazade/Scheherazade-Regular.ttf", 0),
               (TT / "farsiweb/titr.ttf", 0), (OT / "fonts-hosny-amiri/Amiri-Slanted.ttf", 0)],
    "cyrillic": [(TT / "liberation2/LiberationSerif-Regular.ttf", 0), (TT / "crosextra/Carlito-Regular.ttf", 0),
                 (TT / "dejavu/DejaVuSerifCondensed.ttf", 0)],
    "latin": [(TT / "liberation2/LiberationSerif-Regular.ttf", 0), (TT / "crosextra/Caladea-Regular.ttf", 0)],
}
MONO = {False: (TT / "dejavu/DejaVuSansMono.ttf", 0), True: (TT / "liberation2/LiberationMono-Regular.ttf", 0)}
CJK_SCRIPTS = ("chinese_japanese", "korean")


def face(font, size, script):
    path, index = font
    if isinstance(index, str):
        index = material.face_index(path, index)
    kwargs = {"index": index}
    if script == "arabic":
        kwargs["layout_engine"] = ImageFont.Layout.RAQM
    return ImageFont.truetype(str(path), size, **kwargs)


class Lines:
    """Text lines of a script taken in turn from a random start."""

    def __init__(self, script, held, rng):
        self.script, self.rng = script, rng
        self.own, self.latin = texts(script, held)
        self.pos = rng.randrange(len(self.own))
        self.lpos = rng.randrange(len(self.latin)) if self.latin else 0

    def text(self, n):
        """About n lines of the script's text joined (a paragraph)."""
        parts = [self.own[(self.pos + i) % len(self.own)] for i in range(n)]
        self.pos += n
        text = " ".join(parts)
        if self.script == "greek" and self.rng.random() < 0.4:
            text = polytonic(text, self.rng)
        return text

    def code(self):
        self.lpos += 1
        return self.latin[self.lpos % len(self.latin)] if self.latin else "make install"


def wrap(text, fnt, width, cjk):
    """Lines of text that fit width pixels (CJK text breaks anywhere)."""
    out, line = [], ""
    units = list(text) if cjk else text.split(" ")
    sep = "" if cjk else " "
    for u in units:
        trial = (line + sep + u) if line else u
        if fnt.getlength(trial) <= width or not line:
            line = trial
        else:
            out.append(line)
            line = u
    if line:
        out.append(line)
    return out


class Page:
    """A grey page being filled top to bottom."""

    def __init__(self, script, dpi, width_in, height_in):
        self.script, self.dpi = script, dpi
        self.w, self.h = int(width_in * dpi), int(height_in * dpi)
        self.img = Image.new("L", (self.w, self.h), 255)
        self.draw = ImageDraw.Draw(self.img)
        self.margin = int(0.6 * dpi if width_in > 6 else 0.3 * dpi)
        self.y = self.margin

    def room(self, size):
        return self.y + size < self.h - self.margin

    def put(self, text, fnt, size, indent=0, spacing=1.45):
        x0 = self.margin + indent
        if self.script == "arabic" and any(0x600 <= ord(c) <= 0x6FF for c in text):
            self.draw.text((self.w - self.margin - indent, self.y), text, font=fnt, fill=0, direction="rtl",
                           anchor="ra")
        else:
            self.draw.text((x0, self.y), text, font=fnt, fill=0)
        self.y += int(size * spacing)

    def paragraph(self, text, fnt, size, indent=0, spacing=1.45):
        width = self.w - 2 * self.margin - indent
        for line in wrap(text, fnt, width, self.script in CJK_SCRIPTS):
            if not self.room(size):
                return
            self.put(line, fnt, size, indent, spacing)


def render_manual(script, font, dpi, rng, held=False, width_in=8.27, height_in=11.69, pt_range=(9, 12)):
    """A manual page of the script's real text: a grey PIL image (255 = paper)."""
    pt = rng.uniform(*pt_range)
    size = max(8, int(pt * dpi / 72))
    body = face(font, size, script)
    head_size = int(size * rng.uniform(1.3, 1.8))
    head = face(font, head_size, script)
    mono = face(MONO[held], int(size * 0.9), "latin")
    lines = Lines(script, held, rng)
    page = Page(script, dpi, width_in, height_in)
    spacing = rng.uniform(1.35, 1.8)
    while page.room(head_size):
        kind = rng.choices(["head", "para", "list", "code", "table"], [1, 5, 2, 1, 1])[0]
        if kind == "head":
            page.y += size // 2
            page.put(lines.text(1)[:40], head, head_size, 0, 1.6)
        elif kind == "para":
            page.paragraph(lines.text(rng.randint(2, 5)), body, size, 0, spacing)
            page.y += size // 2
        elif kind == "list":
            numbered = rng.random() < 0.5
            for i in range(rng.randint(2, 5)):
                mark = "%d." % (i + 1) if numbered else "\u2022"
                if not page.room(size):
                    break
                y = page.y
                page.paragraph(lines.text(1), body, size, int(size * 1.8), spacing)
                if script == "arabic":
                    page.draw.text((page.w - page.margin, y), mark, font=body, fill=0, anchor="ra")
                else:
                    page.draw.text((page.margin + size // 3, y), mark, font=body, fill=0)
            page.y += size // 2
        elif kind == "code":
            for _ in range(rng.randint(1, 4)):
                if page.room(size):
                    page.put("$ " + lines.code()[:60], mono, size, int(size * 1.5), 1.3)
            page.y += size // 2
        else:
            col = (page.w - 2 * page.margin) // 2
            for _ in range(rng.randint(2, 5)):
                if not page.room(size):
                    break
                page.draw.line((page.margin, page.y - size // 5, page.w - page.margin, page.y - size // 5), fill=0,
                               width=max(1, dpi // 150))
                left, right = lines.code()[:30], lines.text(1)
                right = wrap(right, body, col - size, script in CJK_SCRIPTS)[0]
                page.draw.text((page.margin + size // 3, page.y), left, font=body if script != "arabic" else mono,
                               fill=0)
                if script == "arabic":
                    page.draw.text((page.w - page.margin, page.y), right, font=body, fill=0, direction="rtl",
                                   anchor="ra")
                else:
                    page.draw.text((page.margin + col, page.y), right, font=body, fill=0)
                page.y += int(size * 1.6)
            page.y += size // 2
    return page.img
