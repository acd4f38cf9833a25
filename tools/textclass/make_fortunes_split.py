#!/usr/bin/python3
"""Makes the language split of the Debian fortunes packages.

For each language the texts of its package (fortune entries, separated by
"%" lines) are cleaned (white space collapsed), kept when they hold at least
80 characters, at most 1000 and mostly letters, deduplicated, put in a
seeded random order, and split into the first TRAIN texts for training and
the next TEST for testing. Written below OUT:

  train/<lang>/NNNN.txt, test/<lang>/NNNN.txt   one text each, UTF-8 with BOM
  fasttext-train.txt, fasttext-test.txt          "__label__<lang> text" lines

The same seed and the same packages give the same split.

  make_fortunes_split.py OUT [--train 300] [--test 200] [--seed 20261227]
"""
import argparse
import os
import random
import re
import subprocess
import sys

# language -> (package, files of it that are not prose in the language)
LANGUAGES = {
    "en": ("fortunes", {"art", "ascii-art"}),
    "de": ("fortunes-de", {"asciiart", "channel-debian.fortunes"}),
    "es": ("fortunes-es", set()),
    "it": ("fortunes-it", {"banner"}),
    "pl": ("fortunes-pl", set()),
    "cs": ("fortunes-cs", {"klasik-sk", "lkml"}),
    "br": ("fortunes-br", set()),
    "ru": ("fortunes-ru", set()),
}
MIN_CHARS = 80
MAX_CHARS = 1000


def package_files(package, skip):
    listing = subprocess.run(["dpkg", "-L", package], check=True, capture_output=True, text=True).stdout
    files = []
    for path in listing.splitlines():
        name = os.path.basename(path)
        if not path.startswith("/usr/share/games/fortunes") or "/off/" in path:
            continue
        if os.path.islink(path) or not os.path.isfile(path) or name.endswith((".dat", ".u8", "-pre")):
            continue
        if name in skip:
            continue
        files.append(path)
    return sorted(files)


def read_text(path):
    data = open(path, "rb").read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def entries(path):
    for entry in re.split(r"^%\s*$", read_text(path), flags=re.M):
        text = " ".join(entry.split())
        if not MIN_CHARS <= len(text) <= MAX_CHARS:
            continue
        letters = sum(1 for c in text if c.isalpha())
        if letters < 0.6 * len(text):
            continue
        yield text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--train", type=int, default=300)
    parser.add_argument("--test", type=int, default=200)
    parser.add_argument("--seed", type=int, default=20261227)
    args = parser.parse_args()
    fasttext = {"train": [], "test": []}
    for lang, (package, skip) in LANGUAGES.items():
        seen = set()
        texts = []
        for path in package_files(package, skip):
            for text in entries(path):
                if text not in seen:
                    seen.add(text)
                    texts.append(text)
        random.Random(f"{args.seed}-{lang}").shuffle(texts)
        if len(texts) < args.train + args.test:
            sys.exit(f"{package}: only {len(texts)} texts of {MIN_CHARS}+ characters")
        for part, chosen in (("train", texts[:args.train]), ("test", texts[args.train:args.train + args.test])):
            folder = os.path.join(args.out, part, lang)
            os.makedirs(folder, exist_ok=True)
            for i, text in enumerate(chosen):
                with open(os.path.join(folder, f"{i:04d}.txt"), "w", encoding="utf-8-sig") as out:
                    out.write(text + "\n")
                fasttext[part].append(f"__label__{lang} {text}")
        print(f"{lang}: {len(texts)} texts, {args.train} train, {args.test} test")
    for part, lines in fasttext.items():
        with open(os.path.join(args.out, f"fasttext-{part}.txt"), "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
