"""Pages of text for the orientation models, rendered from Debian fonts.

Latin text comes from the licence texts of base-files (some for training,
others held out); Cyrillic, Greek, Arabic, Chinese/Japanese and Korean text
is word-like groups of each script's own letters, set in fonts that carry
them. Pages are rendered with python3-pil (Arabic shaped through raqm),
slightly skewed, given pixel noise and thresholded to 1 bit.
"""
import argparse
import os
import random
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

def command_line(doc):
    """The scripts' command line: their text as --help, and the
    orientation_tool program they drive as the first argument."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool", type=tool_program, help="build/bin/orientation_tool")
    return parser


def tool_program(path):
    if not os.access(path, os.X_OK) or os.path.isdir(path):
        raise argparse.ArgumentTypeError("%s: no such program (build it with ninja -C build orientation_tool)" % path)
    return Path(path).resolve()


TT = Path("/usr/share/fonts/truetype")
OT = Path("/usr/share/fonts/opentype")
LICENCES = Path("/usr/share/common-licenses")

LATIN_TRAIN_TEXTS = ["GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "Artistic", "GFDL-1.2"]
LATIN_HELD_TEXTS = ["MPL-2.0", "GFDL-1.3", "LGPL-3", "MPL-1.1"]

WESTERN_TRAIN = [TT / "dejavu/DejaVuSans.ttf", TT / "dejavu/DejaVuSans-Bold.ttf", TT / "dejavu/DejaVuSans-Oblique.ttf",
                 TT / "dejavu/DejaVuSerif.ttf", TT / "dejavu/DejaVuSerif-Bold.ttf", TT / "dejavu/DejaVuSansMono.ttf",
                 TT / "dejavu/DejaVuSansCondensed.ttf", TT / "liberation2/LiberationSans-Regular.ttf",
                 TT / "liberation2/LiberationSans-Bold.ttf", TT / "liberation2/LiberationMono-Regular.ttf",
                 TT / "liberation2/LiberationSans-Italic.ttf", TT / "dejavu/DejaVuSerif-Italic.ttf",
                 TT / "dejavu/DejaVuSerif-BoldItalic.ttf", TT / "dejavu/DejaVuSans-BoldOblique.ttf",
                 TT / "dejavu/DejaVuSansCondensed-Oblique.ttf", TT / "liberation2/LiberationMono-Italic.ttf",
                 TT / "liberation2/LiberationSans-BoldItalic.ttf", TT / "dejavu/DejaVuSansCondensed-Bold.ttf"]
WESTERN_HELD = [TT / "liberation2/LiberationSerif-Regular.ttf", TT / "liberation2/LiberationSerif-Bold.ttf",
                TT / "liberation2/LiberationSerif-Italic.ttf", TT / "dejavu/DejaVuSerifCondensed.ttf",
                TT / "dejavu/DejaVuSerifCondensed-Italic.ttf"]
# More faces for the road's training pages (train.py): serif, sans and
# monospace families documents are set in. Noto Sans and Serif carry Cyrillic
# and Greek; the others are for Latin text only.
URW = OT / "urw-base35"
WESTERN_ROAD = [TT / "noto/NotoSans-Regular.ttf", TT / "noto/NotoSans-Bold.ttf", TT / "noto/NotoSans-Italic.ttf",
                TT / "noto/NotoSerif-Regular.ttf", TT / "noto/NotoSerif-Bold.ttf", TT / "noto/NotoSerif-Italic.ttf"]
LATIN_ROAD = [URW / "NimbusRoman-Regular.otf", URW / "NimbusRoman-Bold.otf", URW / "NimbusRoman-Italic.otf",
              URW / "NimbusSans-Regular.otf", URW / "NimbusSans-Bold.otf", URW / "NimbusSansNarrow-Regular.otf",
              URW / "NimbusMonoPS-Regular.otf", URW / "NimbusMonoPS-Bold.otf", URW / "C059-Roman.otf",
              URW / "P052-Roman.otf", URW / "URWBookman-Light.otf", TT / "crosextra/Carlito-Regular.ttf",
              TT / "crosextra/Carlito-Bold.ttf", TT / "crosextra/Caladea-Regular.ttf",
              TT / "charis/CharisSIL-Regular.ttf", TT / "gentiumplus/GentiumPlus-Regular.ttf",
              TT / "lato/Lato-Regular.ttf", TT / "lato/Lato-Bold.ttf"]
ARABIC_TRAIN = [TT / "noto/NotoSansArabic-Regular.ttf", TT / "noto/NotoSansArabic-Bold.ttf",
                TT / "noto/NotoKufiArabic-Regular.ttf", TT / "dejavu/DejaVuSans.ttf",
                TT / "dejavu/DejaVuSans-Bold.ttf"]
ARABIC_HELD = [TT / "noto/NotoNaskhArabic-Regular.ttf", TT / "noto/NotoNaskhArabic-Bold.ttf"]
# Collections: (file, face index) for the Japanese, Chinese and Korean faces.
CJK_SANS = OT / "noto/NotoSansCJK-Regular.ttc"
CJK_SANS_BOLD = OT / "noto/NotoSansCJK-Bold.ttc"
CJK_SERIF = OT / "noto/NotoSerifCJK-Regular.ttc"
CJK_SERIF_BOLD = OT / "noto/NotoSerifCJK-Bold.ttc"

SCRIPTS = ["latin", "chinese_japanese", "korean", "cyrillic", "greek", "arabic"]


def face_index(path, tag):
    """Index of the face of a collection whose name holds the tag (JP, SC, KR)."""
    for i in range(10):
        try:
            name = ImageFont.truetype(str(path), 12, index=i).getname()[0]
        except OSError:
            break
        if name.endswith(" " + tag) and "Mono" not in name:
            return i
    return 0


def fonts(script, held):
    if script in ("latin", "cyrillic", "greek"):
        return [(p, 0) for p in (WESTERN_HELD if held else WESTERN_TRAIN)]
    if script == "arabic":
        return [(p, 0) for p in (ARABIC_HELD if held else ARABIC_TRAIN)]
    files = [CJK_SERIF, CJK_SERIF_BOLD] if held else [CJK_SANS, CJK_SANS_BOLD]
    tags = ["KR"] if script == "korean" else ["JP", "SC"]
    return [(f, face_index(f, t)) for f in files for t in tags]


def road_fonts(script):
    """The training faces of the road's pages: fonts(script, False) and more."""
    if script == "latin":
        return fonts(script, False) + [(p, 0) for p in WESTERN_ROAD + LATIN_ROAD]
    if script in ("cyrillic", "greek"):
        return fonts(script, False) + [(p, 0) for p in WESTERN_ROAD]
    return fonts(script, False)


def latin_words(held):
    words = []
    for name in (LATIN_HELD_TEXTS if held else LATIN_TRAIN_TEXTS):
        words += (LICENCES / name).read_text(encoding="utf-8", errors="ignore").split()
    return words


def letters(script):
    if script == "cyrillic":
        return [chr(c) for c in range(0x410, 0x450)]
    if script == "greek":
        return [chr(c) for c in range(0x391, 0x3AA) if c != 0x3A2] + [chr(c) for c in range(0x3B1, 0x3CA)]
    if script == "arabic":
        return [chr(c) for c in range(0x627, 0x63B)] + [chr(c) for c in range(0x641, 0x64B)]
    if script == "korean":
        return [chr(c) for c in range(0xAC00, 0xD7A4)]
    kana = [chr(c) for c in range(0x3041, 0x3097)] + [chr(c) for c in range(0x30A1, 0x30FB)]
    han = [chr(c) for c in range(0x4E00, 0x9FA6)]
    return kana + han


class TextSource:
    def __init__(self, script, held, rng):
        self.script, self.rng = script, rng
        self.words = latin_words(held) if script == "latin" else None
        self.letters = None if script == "latin" else letters(script)
        self.pos = rng.randrange(len(self.words)) if self.words else 0

    def line(self, n_chars):
        out = []
        if self.words:
            while sum(len(w) + 1 for w in out) < n_chars:
                out.append(self.words[self.pos % len(self.words)])
                self.pos += 1
            return " ".join(out)
        cjk = self.script in ("chinese_japanese", "korean")
        while sum(len(w) + 1 for w in out) < n_chars:
            k = self.rng.randint(2, 6 if cjk else 9)
            out.append("".join(self.rng.choice(self.letters) for _ in range(k)))
        return ("" if cjk and self.rng.random() < 0.5 else " ").join(out)


def render_text(script, font, dpi, rng, held=False, width_in=5.0, height_in=3.5, pt_range=(8, 14)):
    """Lines of text at one size in one font, upright and clean: a grey PIL
    image (255 = paper)."""
    pt = rng.uniform(*pt_range)
    size = max(8, int(pt * dpi / 72))
    path, index = font
    kwargs = {"index": index}
    if script == "arabic":
        kwargs["layout_engine"] = ImageFont.Layout.RAQM
    face = ImageFont.truetype(str(path), size, **kwargs)
    w, h = int(width_in * dpi), int(height_in * dpi)
    img = Image.new("L", (w, h), 255)
    d = ImageDraw.Draw(img)
    source = TextSource(script, held, rng)
    margin = int(0.3 * dpi)
    y = margin
    per_line = max(4, int((w - 2 * margin) / (size * (1.0 if script in ("chinese_japanese", "korean") else 0.62 if script == "arabic" else 0.5))))
    while y < h - margin - size:
        text = source.line(per_line)
        if script == "arabic":
            d.text((w - margin, y), text, font=face, fill=0, direction="rtl", anchor="ra")
        else:
            d.text((margin, y), text, font=face, fill=0)
        y += int(size * rng.uniform(1.4, 2.0))
    return img


def render_page(script, font, dpi, rng, held=False, width_in=5.0, height_in=3.5, pt_range=(8, 14)):
    """A page as a boolean array (True = ink): the text slightly skewed,
    with pixel noise, cut at a fixed grey level."""
    img = render_text(script, font, dpi, rng, held, width_in, height_in, pt_range)
    img = img.rotate(rng.uniform(-1.5, 1.5), resample=Image.BILINEAR, fillcolor=255)
    a = np.asarray(img, np.int16)
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    a = a + nrng.normal(0, 14, a.shape)
    return a < rng.uniform(110, 150)


def write_pbm(path, ink):
    # Written beside the target and renamed into place, so that a reader in
    # another process (tests run in parallel and may render the same page)
    # sees either no file or the whole page, never a half-written one.
    h, w = ink.shape
    path = Path(path)
    partial = path.with_name("%s.%d.partial" % (path.name, os.getpid()))
    partial.write_bytes(b"P4\n%d %d\n" % (w, h) + np.packbits(ink, axis=1).tobytes())
    os.replace(partial, path)
