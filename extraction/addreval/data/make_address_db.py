#!/usr/bin/python3
"""Builds address databases for the address evaluator's tests and benchmarks.

Records come from the address providers of python3-fake-factory (de_DE,
fr_FR, en_US; seeded, so the output is the same on every run) and from the
subdivision names of iso-codes (iso_3166-2.json, with their accents) as city
names. Only names that Windows-1252 can hold are used, since the evaluator's
processed database is 8-bit text. Each record is "Zip;City;Street;Country";
zip-and-city-and-street triples are unique.

Outputs (UTF-8 with a byte-order mark, CR LF):
  DB file        the caption line and the records
  --queries F    one query a line: "kind;zip;city;street;expected line"
                 kind "ocr": one OCR-like error (substitution, drop or swap)
                 in the city or the street of a record; kind "ascii": the
                 plain-ASCII spelling of a record whose city or street has
                 an accented letter (ue for u-umlaut and the like, or the
                 accents dropped). "expected line" is the record's 0-based
                 data line in the DB file.

Usage: make_address_db.py DB.txt --records N [--queries F --ocr N --ascii N]
       [--seed S]
"""
import argparse
import json
import random
import unicodedata

from faker import Factory

ISO_3166_2 = "/usr/share/iso-codes/json/iso_3166-2.json"
LOCALES = ("de_DE", "fr_FR", "en_US")
SPELLED_OUT = {"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue", "ß": "ss"}
# Letters an OCR engine confuses.
CONFUSIONS = {"i": "l", "l": "i", "o": "0", "0": "o", "e": "c", "c": "e", "n": "m", "m": "n",
              "u": "v", "v": "u", "h": "b", "b": "h", "a": "o", "r": "n", "s": "5", "t": "f"}


def cp1252(text):
    try:
        text.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def strip_accents(text):
    decomposed = unicodedata.normalize("NFD", text)
    return unicodedata.normalize("NFC", "".join(c for c in decomposed if unicodedata.category(c) != "Mn"))


def plain_ascii(text, rng):
    if any(c in SPELLED_OUT for c in text) and rng.random() < 0.5:
        text = "".join(SPELLED_OUT.get(c, c) for c in text)
    return strip_accents(text).replace("ß", "ss")


def ocr_error(text, rng):
    letters = [i for i, c in enumerate(text) if c.isalnum()]
    if len(letters) < 4:
        return None
    kind = rng.choice(("substitution", "drop", "swap"))
    i = rng.choice(letters[1:-1])
    if kind == "substitution":
        c = text[i]
        lower = c.lower()
        replacement = CONFUSIONS.get(lower) or rng.choice("aeinorst")
        if replacement == lower:
            replacement = "x"
        if c.isupper():
            replacement = replacement.upper()
        return text[:i] + replacement + text[i + 1:]
    if kind == "drop":
        return text[:i] + text[i + 1:]
    if i + 1 < len(text) and text[i] != text[i + 1]:
        return text[:i] + text[i + 1] + text[i] + text[i + 2:]
    return text[:i] + text[i + 1:]


def subdivision_names():
    with open(ISO_3166_2, encoding="utf-8") as f:
        entries = json.load(f)["3166-2"]
    names = sorted({e["name"] for e in entries if cp1252(e["name"]) and "," not in e["name"]})
    return names


def build_records(count, rng):
    fakers = {}
    for locale in LOCALES:
        fakers[locale] = Factory.create(locale)
    subdivisions = subdivision_names()
    records, seen = [], set()
    while len(records) < count:
        locale = rng.choice(LOCALES + ("iso",))
        f = fakers["de_DE" if locale == "iso" else locale]
        if locale == "iso":
            city = rng.choice(subdivisions)
            zip_code = "%05d" % rng.randrange(1000, 100000)
            country = "ISO"
        else:
            city = f.city()
            zip_code = f.postcode()
            country = locale[-2:]
        street = "%s %s" % (f.street_name(), rng.randrange(1, 200))
        if not (cp1252(city) and cp1252(street)) or ";" in city + street:
            continue
        key = (zip_code, city, street)
        if key in seen:
            continue
        seen.add(key)
        records.append((zip_code, city, street, country))
    return records


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("db")
    parser.add_argument("--records", type=int, default=2000)
    parser.add_argument("--queries")
    parser.add_argument("--ocr", type=int, default=1000)
    parser.add_argument("--ascii", type=int, default=500)
    parser.add_argument("--seed", type=int, default=24)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    Factory.create("en_US").seed(args.seed)  # the providers share one generator
    records = build_records(args.records, rng)
    with open(args.db, "w", encoding="utf-8-sig", newline="\r\n") as out:
        out.write("Zip;City;Street;Country\n")
        for record in records:
            out.write(";".join(record) + "\n")

    if not args.queries:
        return
    queries = []
    while len([q for q in queries if q[0] == "ocr"]) < args.ocr:
        line = rng.randrange(len(records))
        zip_code, city, street, _ = records[line]
        if rng.random() < 0.5:
            wrong = ocr_error(city, rng)
            if wrong and wrong != city:
                queries.append(("ocr", zip_code, wrong, street, line))
        else:
            wrong = ocr_error(street, rng)
            if wrong and wrong != street:
                queries.append(("ocr", zip_code, city, wrong, line))
    accented = [i for i, r in enumerate(records) if plain_ascii(r[1] + r[2], random.Random(0)) != r[1] + r[2]]
    for _ in range(min(args.ascii, len(accented) * 4)):
        line = rng.choice(accented)
        zip_code, city, street, _ = records[line]
        queries.append(("ascii", zip_code, plain_ascii(city, rng), plain_ascii(street, rng), line))
    with open(args.queries, "w", encoding="utf-8-sig", newline="\r\n") as out:
        for q in queries:
            out.write("%s;%s;%s;%s;%d\n" % q)


if __name__ == "__main__":
    main()
