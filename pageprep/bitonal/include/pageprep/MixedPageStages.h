// The stages of the bitonal conversion that serve pages mixing text and
// pictures: the picture-region detection (pictures/PictureDetection.h), the
// dithered rendering of picture areas (PictureDither.h) and the clarity pass
// of the edge rule (ClarityPass.h), which raises the contrast until specks
// are suppressed. The path choice, the main path and the edge pass call them
// when "Nivra.Ignore.Pictures.Enable", "Halftone.Enable" or
// "CBinarize.Do_Adv_Clarity.Bool" ask for them.
#pragma once

#include <cstdint>

#include "pageprep/ClarityPass.h"
#include "pageprep/PictureDither.h"
#include "pageprep/image_record.h"

// Picture mask of the page (1-bit, the page's size, black over the
// photographs and other many-toned areas) into *mask, which the caller
// frees; 0 or a negative code. No mask for a 1-bit page or below 15 dpi.
// How it works: pictures/PictureDetection.h.
int32_t detect_picture_regions(image_record image, image_record* mask);
