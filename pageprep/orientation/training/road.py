"""The road a page takes to the orientation stage in use: a grey scan, made
bitonal by our own conversion (the `pageprep` tool), then voted on.

Grey pages come from two sources: text rendered from Debian fonts
(material.py) and documentation PDFs Debian ships, rendered grey by
pdftoppm (poppler-utils). Both get scanner-like blur and noise and a slight
skew, and go through `pageprep --ops "_DoBinarization_"` with the
conversion's defaults or with its automatic contrast and brightness
(MODES). The bitonal results are read back (CCITT G4 TIFF, python3-pil) as
boolean arrays, True = ink.

Costs: one `pageprep` process per batch of pages (about a second per A4
300-dpi page); pdftoppm about as much per page.
"""
import gzip
import shutil
import subprocess
from pathlib import Path

import numpy as np
from PIL import Image, ImageFilter

DOC = Path("/usr/share/doc")

AUTO = ('_LoadSettingsFile_<PropertyName="intelligent_contrast_enabled" Value="1"> '
        '_LoadSettingsFile_<PropertyName="intelligent_brightness_enabled" Value="1">')
# The bitonal conversion with its defaults, and in its automatic mode.
MODES = {"default": "_DoBinarization_", "auto": "_DoBinarization_ " + AUTO}

# Documentation PDFs, by package. The training reads the first group only;
# the evaluation reads the second, so that no document is in both.
def only_pdf(folder):
    """The one PDF a package ships in its doc folder (the pattern itself when
    there is none, so that the reader names what is missing)."""
    found = sorted(folder.glob("*.pdf"))
    return found[0] if len(found) == 1 else folder / "*.pdf"


TRAINING_PDFS = [DOC / "libtasn1-doc/libtasn1.pdf", only_pdf(DOC / "shared-mime-info"),
                 DOC / "valgrind/valgrind_manual.pdf.gz", DOC / "bzip2/manual.pdf.gz",
                 DOC / "zlib1g-dev/crc-doc.1.0.pdf.gz"]
EVALUATION_PDFS = [DOC / "gnucobol3/gnucobol.pdf.gz", DOC / "nettle-dev/nettle.pdf.gz",
                   DOC / "fontconfig/fontconfig-user.pdf.gz", DOC / "liblcms2-dev/LittleCMS2.14 API.pdf.gz",
                   DOC / "liblcms2-dev/LittleCMS2.14 Plugin API.pdf.gz",
                   DOC / "liblcms2-dev/LittleCMS2.14 tutorial.pdf.gz"]

# A page whose ink covers less than this share has too little text to judge.
MIN_INK_SHARE = 0.01


def plain_pdf(pdf, workdir):
    """The PDF as a plain file (Debian gzips many of them)."""
    pdf = Path(pdf)
    if pdf.suffix != ".gz":
        return pdf
    out = Path(workdir) / (pdf.stem.replace(" ", "_"))
    if not out.exists():
        with gzip.open(pdf) as src, open(out, "wb") as dst:
            shutil.copyfileobj(src, dst)
    return out


def pdf_page_count(pdf):
    out = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def pdf_page_grey(pdf, page, dpi, workdir):
    """One page rendered grey (uint8, 255 = paper) by pdftoppm."""
    stem = Path(workdir) / ("pdf_%d_%d" % (page, dpi))
    subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile",
                    str(pdf), str(stem)], check=True)
    path = stem.with_suffix(".pgm")
    grey = np.asarray(Image.open(path), np.uint8)
    path.unlink()
    return grey


def scan(grey, dpi, rng, skew_degrees=1.0, blur=(0.3, 0.9), noise=(3.0, 9.0)):
    """Scanner-like grey: a skew of up to skew_degrees, an optical blur (a
    Gaussian of radius blur x dpi/300 pixels), a paper and ink level that
    vary, and sensor noise. rng is a random.Random; the result is uint8."""
    img = Image.fromarray(grey)
    angle = rng.uniform(-skew_degrees, skew_degrees)
    img = img.rotate(angle, resample=Image.BICUBIC, fillcolor=255)
    img = img.filter(ImageFilter.GaussianBlur(rng.uniform(*blur) * dpi / 300.0))
    a = np.asarray(img, np.float64)
    paper, ink = rng.uniform(215, 250), rng.uniform(10, 70)
    a = ink + (paper - ink) * a / 255.0
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    a = a + nrng.normal(0, rng.uniform(*noise), a.shape)
    return np.clip(np.round(a), 0, 255).astype(np.uint8)


def write_grey_png(path, grey, dpi):
    Image.fromarray(grey).save(path, dpi=(dpi, dpi))


def read_bitonal(path):
    """A bitonal result file as a boolean array, True = ink."""
    img = Image.open(path)
    return np.asarray(img.convert("L"), np.uint8) < 128


def run_pageprep(pageprep, ops, inputs, outdir):
    """Runs pageprep over the input files; returns the result files in input
    order (None where the page failed)."""
    outdir = Path(outdir)
    outdir.mkdir(parents=True, exist_ok=True)
    # One worker: the callers run pages in processes of their own.
    subprocess.run([str(pageprep), "-j", "1", "--ops", ops, "-o", str(outdir)] + [str(p) for p in inputs],
                   capture_output=True, check=False)
    results = []
    for p in inputs:
        out = outdir / (Path(p).stem + ".tif")
        results.append(out if out.exists() else None)
    return results


def binarize(pageprep, greys, dpi, mode, workdir, name):
    """Our bitonal conversion of grey pages (one pageprep run): boolean
    arrays, True = ink, or None where the conversion failed."""
    workdir = Path(workdir)
    inputs = []
    for i, grey in enumerate(greys):
        path = workdir / ("%s_%d.png" % (name, i))
        write_grey_png(path, grey, dpi)
        inputs.append(path)
    outdir = workdir / (name + "_out")
    pages = []
    for inp, out in zip(inputs, run_pageprep(pageprep, MODES[mode], inputs, outdir)):
        pages.append(read_bitonal(out) if out is not None else None)
        inp.unlink()
        if out is not None:
            out.unlink()
    outdir.rmdir()
    return pages
