#!/usr/bin/python3
# Renders the cursive test page: three lines of a hand-written letter in the
# dkg handwriting font (Debian package fonts-dkg-handwriting) at 300 dpi,
# thresholded to one bit and saved as a CCITT G4 TIFF (python3-pil).
# Run from this folder: /usr/bin/python3 make_cursive_page.py
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf"
LINES = ["Dear Anna,", "thank you for your letter.", "Yours, Grete"]

def main():
    font = ImageFont.truetype(FONT, 96)  # about 8 mm capitals at 300 dpi
    page = Image.new("L", (1400, 520), 255)
    draw = ImageDraw.Draw(page)
    for i, line in enumerate(LINES):
        draw.text((60, 40 + i * 150), line, font=font, fill=0)
    bitonal = page.point(lambda v: 0 if v < 128 else 255, mode="1")
    bitonal.save("cursive_letter.tif", compression="group4", dpi=(300, 300))

if __name__ == "__main__":
    main()
