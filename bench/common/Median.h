#pragma once

#include <algorithm>
#include <vector>

// The median of timed steps (the upper middle one of an even count); 0 for none.
inline double median(std::vector<double> steps)
{
    if (steps.empty())
        return 0.0;
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return steps[steps.size() / 2];
}
