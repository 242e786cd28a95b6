#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace drovel3::ui
{
// Float equality with an absolute tolerance of the smallest normal float and a
// relative one of one float epsilon. JUCE 7's approximatelyEqual differs: it is
// wrong for negative values and excludes the boundary.
inline bool nearlyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace drovel3::ui
