/*
 * Copies assigned peaks into the analysis' input and writes the matching texts, so that numbers
 * and texts agree.
 */
#include "analysis/peak_input.h"

#include "files/stream_number.h"
#include "model/number_text.h"

namespace lemvo {

void TakePeakAssignment(const PeakAssignment& assignment, PeakInput& input) {
    input.peaks = assignment.peaks;
    input.hasBreadthErrors = assignment.hasBreadthErrors;
    input.breadthError = assignment.breadthError;
    for (const Order i : kOrders) {
        const int l = i.Number();
        // An order without a table line keeps the texts it had.
        if (assignment.line[i] != 0) {
            input.lines[PositionLine(l)] = FormatCsvFloat(input.peaks.position[i]);
            input.lines[BreadthLine(l)] = FormatCsvFloat(input.peaks.breadth[i]);
        }
    }
    // The pair is not part of the assignment; its present values are written.
    input.lines[kD1Line] = FormatStreamNumber(input.pair.D1);
    input.lines[kD2Line] = FormatStreamNumber(input.pair.D2);
}

}  // namespace lemvo
