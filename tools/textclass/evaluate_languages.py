#!/usr/bin/python3
"""Language identification on the fortunes split: textclass against its peers.

Trains textclass on SPLIT/train/<lang>/ and classifies SPLIT/test/; runs
libexttextcat (textcat-peer with the fingerprints libexttextcat-data ships,
restricted to the eight languages; "br" is its "pt") and fastText
(`fasttext supervised`, default settings and character n-grams) on the same
split, and prints the accuracy of each. Peers that are not installed are
left out. SPLIT comes from make_fortunes_split.py.

  evaluate_languages.py SPLIT BIN_FOLDER
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FINGERPRINTS = "/usr/share/libexttextcat/"
PEER_NAMES = {"br": "pt"}
FASTTEXT_SETTINGS = {
    "fastText (defaults)": [],
    "fastText (-minn 2 -maxn 5 -epoch 50 -lr 0.5)": ["-minn", "2", "-maxn", "5", "-epoch", "50", "-lr", "0.5"],
}


def test_files(split):
    files = []
    for lang in sorted(os.listdir(os.path.join(split, "test"))):
        folder = os.path.join(split, "test", lang)
        files += [(lang, os.path.join(folder, name)) for name in sorted(os.listdir(folder))]
    return files


def accuracy(pairs):
    return sum(1 for want, got in pairs if want == got) / len(pairs)


def ours(split, bin_folder, work):
    model = os.path.join(work, "model.dat")
    train = os.path.join(split, "train")
    folders = [os.path.join(train, lang) for lang in sorted(os.listdir(train))]
    subprocess.run([os.path.join(bin_folder, "textclass"), "train", model] + folders, check=True,
                   stdout=subprocess.DEVNULL)
    files = test_files(split)
    out = subprocess.run([os.path.join(bin_folder, "textclass"), "classify", "--top", "1", model] +
                         [f for _, f in files], check=True, capture_output=True, text=True).stdout
    got = [line.split("\t")[1].split(":")[0] if "\t" in line else "" for line in out.splitlines()]
    return accuracy([(lang, g) for (lang, _), g in zip(files, got)])


def textcat(split, bin_folder, work):
    # The peer is a helper of the build, beside the tests: BUILD/tests/helpers.
    peer = os.path.join(bin_folder, os.pardir, "tests", "helpers", "textcat-peer")
    if not os.path.exists(peer) or not os.path.isdir(FINGERPRINTS):
        return None
    langs = sorted(os.listdir(os.path.join(split, "test")))
    conf = os.path.join(work, "fpdb.conf")
    with open(conf, "w") as out:
        for lang in langs:
            out.write(f"{PEER_NAMES.get(lang, lang)}.lm {lang}--utf8\n")
    files = test_files(split)
    out = subprocess.run([peer, conf, FINGERPRINTS] + [f for _, f in files], check=True,
                         capture_output=True, text=True).stdout
    got = [line.split("\t")[1] for line in out.splitlines()]
    return accuracy([(lang, g) for (lang, _), g in zip(files, got)])


def fasttext(split, work, settings):
    if shutil.which("fasttext") is None:
        return None
    output = os.path.join(work, "ft")
    subprocess.run(["fasttext", "supervised", "-input", os.path.join(split, "fasttext-train.txt"), "-output",
                    output, "-verbose", "0", "-thread", "1", "-seed", "1"] + settings, check=True)
    out = subprocess.run(["fasttext", "test", output + ".bin", os.path.join(split, "fasttext-test.txt")],
                         check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("P@1"):
            return float(line.split()[1])
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("split", help="the split folder of make_fortunes_split.py")
    parser.add_argument("bin_folder", help="the folder of the textclass program (build/bin; textcat-peer is "
                        "looked for in build/tests/helpers)")
    args = parser.parse_args()
    split, bin_folder = args.split, args.bin_folder
    for folder in (os.path.join(split, "train"), os.path.join(split, "test")):
        if not os.path.isdir(folder):
            sys.exit(f"evaluate_languages.py: {folder}: no such folder (make it with make_fortunes_split.py)")
    if not os.access(os.path.join(bin_folder, "textclass"), os.X_OK):
        sys.exit(f"evaluate_languages.py: {os.path.join(bin_folder, 'textclass')}: no such program")
    with tempfile.TemporaryDirectory() as work:
        results = [("textclass", ours(split, bin_folder, work)), ("libexttextcat", textcat(split, bin_folder, work))]
        for name, settings in FASTTEXT_SETTINGS.items():
            results.append((name, fasttext(split, work, settings)))
    for name, value in results:
        print(f"{name:48s} {'not installed' if value is None else f'{100 * value:.2f} %'}")


if __name__ == "__main__":
    main()
