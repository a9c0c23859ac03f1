// The lineweights of the CAD program as the layer page offers them: the text of the list and
// the value the CAD program takes (hundredths of a millimetre), "Vorgabe" (-1) first.
#pragma once

#include <array>

namespace marovelion {

struct LineWeight {
    const char* text;
    int value;
};

inline const std::array<LineWeight, 25>& lineWeights() {
    static const std::array<LineWeight, 25> weights = {{
        {"Vorgabe", -1},  {"0.00 mm", 0},   {"0.05 mm", 5},   {"0.09 mm", 9},   {"0.13 mm", 13},
        {"0.15 mm", 15},  {"0.18 mm", 18},  {"0.20 mm", 20},  {"0.25 mm", 25},  {"0.30 mm", 30},
        {"0.35 mm", 35},  {"0.40 mm", 40},  {"0.50 mm", 50},  {"0.53 mm", 53},  {"0.60 mm", 60},
        {"0.70 mm", 70},  {"0.80 mm", 80},  {"0.90 mm", 90},  {"1.00 mm", 100}, {"1.06 mm", 106},
        {"1.20 mm", 120}, {"1.40 mm", 140}, {"1.58 mm", 158}, {"2.00 mm", 200}, {"2.11 mm", 210},
    }};
    return weights;
}

}  // namespace marovelion
