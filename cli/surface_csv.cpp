/*
 * Writes a refinement surface as CSV text, with d2 changing fastest: a grid of 2 by 3 gives the
 * header and six lines.
 */
#include "cli/surface_csv.h"

#include "model/number_text.h"

namespace lemvo {

std::string ComposeSurfaceCsv(const RefinementSurface& surface) {
    std::string text = "d1_A,d2_A,R\n";
    for (std::size_t i = 0; i < surface.d1.size(); ++i) {
        for (std::size_t j = 0; j < surface.d2.size(); ++j) {
            text += FormatCsvFloat(surface.d1[i]) + ',' + FormatCsvFloat(surface.d2[j]) + ',' +
                    FormatCsvFloat(surface.At(i, j)) + '\n';
        }
    }
    return text;
}

}  // namespace lemvo
