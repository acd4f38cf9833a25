// Vector row kernels of the rotation by any angle (RotateByAngleSse2.cpp),
// kept apart from the set-up and the plain kernels of RotateByAngle.cpp. They
// give the same pixels as the plain kernels.
#pragma once

#include "pageprep/RotateByAngle.h"

namespace pageprep::detail {

// True when the vector kernels are built for this processor.
bool rotate_vector_kernels_available();
// Jobs of at least 4 pixels.
void bilinear_row_kernel_sse2(const kernel_row_job& job);
void bicubic_row_kernel_sse2(const kernel_row_job& job);

}  // namespace pageprep::detail
