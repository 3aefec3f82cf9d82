#pragma once
// Sizes the program's layouts and columns were designed in: twips, 15 of them to a pixel at 96 dots
// per inch.

#include <cmath>

namespace dw {

inline constexpr float TwipsPerPixel = 15.0f;

inline int twipsToPixels(float twips)
{
    return int(std::lround(twips / TwipsPerPixel));
}

inline float pixelsToTwips(int pixels)
{
    return float(pixels) * TwipsPerPixel;
}

} // namespace dw
