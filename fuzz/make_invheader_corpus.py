#!/usr/bin/python3
"""Seed inputs of the invoice header locator fuzz targets, written with
struct straight from the definition stream's format tables (versions 1, 7,
9 and 11) and a few amount texts."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def s(text):
    data = text.encode('utf-16-le') + b'\0\0'
    return struct.pack('<I', len(data)) + data


def field_name(text):  # StreamHelper's string: the same form
    return s(text)


def stream(version):
    out = struct.pack('<i', version)
    if version >= 8:
        out += s('Amount') + s('Date')
    out += s('Amounts')
    if version >= 5:
        out += s('Orders')
    out += s('Invoices') + s('Dates')
    counts = [1, 1, 0, 1]
    block = struct.pack('<4I', *counts)
    if version >= 2:
        block += struct.pack('<I', 2)
    if version >= 3:
        block += struct.pack('<I', 1)
    if version >= 4:
        block += struct.pack('<??', True, True) + (b'\0' * (6 if version >= 9 else 2))
    if version >= 9:
        block += struct.pack('<4d', 0.5, 0.5, 0.4, 0.3) + struct.pack('<4?', True, True, False, True)
        block += struct.pack('<I', 1)
    out += block
    for word in ['Datum', 'Rechnung Nr', 'Bestellnummer']:
        out += s(word) + struct.pack('<d', 1.0)
        if version >= 7:
            out += s('' if word != 'Datum' else 'Labels')
    if version >= 2:
        out += struct.pack('<2d', 19.0, 7.0)
    if version >= 3:
        out += s('EUR') + s('Euro')
    if version >= 10:
        out += struct.pack('<i', 94)
    if version >= 11:
        for name in ['Order Number', 'Order Date', 'Invoice Number', 'Invoice Date', 'Total', 'Net Value 1',
                     'Tax Amount 1', 'Tax Rate 1', 'Net Value 0', 'Net Value 2', 'Tax Amount 2', 'Tax Rate 2',
                     'Currency']:
            out += field_name(name)
    return out


def main():
    definition = os.path.join(HERE, 'corpus', 'invheader_definition')
    amounts = os.path.join(HERE, 'corpus', 'invheader_amount_text')
    os.makedirs(definition, exist_ok=True)
    os.makedirs(amounts, exist_ok=True)
    for v in (1, 7, 9, 11):
        with open(os.path.join(definition, 'seed_v%d' % v), 'wb') as f:
            f.write(stream(v))
    for i, (flags, text) in enumerate([(0, '1.234,56'), (1, '12.50-'), (2, '1,234.567'), (0x18, '-0,5')]):
        with open(os.path.join(amounts, 'seed_%d' % i), 'wb') as f:
            f.write(bytes([flags]) + text.encode('utf-16-le'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
