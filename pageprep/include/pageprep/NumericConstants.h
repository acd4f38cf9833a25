// The numeric constants the page-processing modules share, each spelled
// once with the reason for its value.
//
// Angles across the page modules are defined with pi rounded to ten
// decimals: the stored page-detection records, the rotation of a deskew and
// the angles the cleanup and hand-print stages report were fixed with that
// rounding, and results read back by other readers must agree with them to
// the last bit. Code that wants the mathematical constant (with nothing
// stored to agree with) uses std::numbers::pi from <numbers> instead.
//
// Replacing a typed literal by its name here keeps every expression as it
// was written (a * kPagePi / 180.0 stays that, not a * radians-per-degree),
// so each result stays byte-identical; with -ffp-contract=off nothing fuses.
#pragma once

namespace pageprep {

// Pi as the page geometry defines its angles (ten decimals; 4.1e-10 above
// the exact value).
inline constexpr double kPagePi = 3.141592654;

// Degrees per radian of kPagePi: the double nearest 180 / kPagePi, with
// which the gray side search turns its fitted slope into the page angle.
inline constexpr double kDegreesPerRadian = 180.0 / kPagePi;
static_assert(kDegreesPerRadian == 57.29577950560105, "the gray search's factor, to the last bit");

// The same factor cut to twelve significant digits, with which the bitonal
// side search has always turned its slope into the page angle. It lies 147
// units in the last place below kDegreesPerRadian, so a bitonal page's
// stored angle differs from what the gray factor would give in its last
// bits; it stays until the stored records of bitonal pages may change.
inline constexpr double kDegreesPerRadianTwelveDigits = 57.2957795056;

}  // namespace pageprep
