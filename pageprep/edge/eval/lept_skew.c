/* Leptonica's skew finder on scans, beside ours in the evaluation.
 *
 *   lept_skew FILE...
 *
 * For each image (any format Leptonica reads) prints one line on stdout:
 * the file, the turn Leptonica finds in degrees (positive: the content is
 * turned counter-clockwise as shown, so its lines rise to the right) and
 * its confidence. The image is cut at grey level 128 to one bit and
 * searched by pixFindSkew (a sweep over +-7 degrees at a reduced size,
 * then a binary search). Exit 1 when a file cannot be read.
 *
 * Built by evaluate.py: cc -O2 lept_skew.c $(pkg-config --cflags --libs lept)
 */
#include <stdio.h>

#include <allheaders.h>

int main(int argc, char** argv) {
  int failed = 0;
  setLeptDebugOK(0);
  for (int i = 1; i < argc; ++i) {
    PIX* pix = pixRead(argv[i]);
    if (pix == NULL) {
      fprintf(stderr, "lept_skew: %s: cannot be read\n", argv[i]);
      failed = 1;
      continue;
    }
    PIX* bits = pixConvertTo1(pix, 128);
    l_float32 angle = 0.0f, confidence = 0.0f;
    if (bits == NULL || pixFindSkew(bits, &angle, &confidence) != 0) {
      fprintf(stderr, "lept_skew: %s: no skew found\n", argv[i]);
      failed = 1;
    } else {
      printf("%s %.4f %.3f\n", argv[i], (double)angle, (double)confidence);
    }
    pixDestroy(&bits);
    pixDestroy(&pix);
  }
  return failed;
}
