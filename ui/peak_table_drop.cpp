/*
 * Turns a peak table file into field texts of the analysis dialog: it reads the rows, assigns them
 * to orders, formats the numbers and hands them over through AnalysisLink. Both failures are
 * reported and return before the first setter of the link is called, so a bad table cannot leave
 * the fields half filled.
 */
#include "ui/peak_table_drop.h"

#include "analysis/file_kind.h"
#include "files/peak_table.h"
#include "files/text_reader.h"
#include "model/breadth_q_fit.h"
#include "model/field_reading.h"
#include "model/read_number.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "ui/analysis_link.h"

namespace lemvo {

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

bool IsDroppedPeakTable(const std::string& path) {
    return DetectFileKind(path).kind == FileKind::kPeakTable;
}

bool FillFromPeakTable(AnalysisLink& link, HWND owner, const std::string& path) {
    TextReader reader = TextReader::OpenFile(path);
    const PeakTableResult table = ReadPeakTable(reader);
    if (!table.ok) {
        MessageBox(owner, "Cannot read the peak table " + Quoted(path) + ".", kProgramCaption,
                   MB_OK | MB_ICONEXCLAMATION, table.error);
        return false;
    }
    const float d1 = ReadFieldNumber(link.D1Text());
    const float d2 = ReadFieldNumber(link.D2Text());
    const PeakAssignment assignment = AssignPeakOrders(table.table, d1, d2, kWavelength);
    if (!assignment.ok) {
        MessageBox(owner, "Cannot place the peaks of " + Quoted(path) + " on orders.",
                   kProgramCaption, MB_OK | MB_ICONEXCLAMATION, assignment.error);
        return false;
    }
    AnalysisLink::OrderTexts positions, breadths;
    for (const Order i : kOrders) {
        // A line of 0 marks an order that got no peak; its two texts keep their initial value and
        // are still handed over below.
        if (assignment.line[i] != 0) {
            positions[i] = ShortestFloatText(assignment.peaks.position[i]);
            breadths[i] = ShortestFloatText(assignment.peaks.breadth[i]);
        }
    }
    link.SetPeakFields(positions, breadths);
    link.SetBreadthStandardErrors(assignment.breadthError);
    // The peaks now come from a table, so the wavelength and origin kept from an earlier pattern
    // are cleared rather than left attached to them.
    link.SetPatternWavelength(std::nullopt);
    link.SetPeakOrigin(std::nullopt);
    // Notes do not make the call fail: the fields are already filled by now, and the result stays
    // true.
    if (!assignment.notes.empty()) {
        std::string detail;
        for (const std::string& note : assignment.notes) {
            detail += (detail.empty() ? "" : "\n") + note;
        }
        MessageBox(owner, "Some peaks of " + Quoted(path) + " were left out.", kProgramCaption,
                   MB_OK | MB_ICONASTERISK, detail);
    }
    return true;
}

}  // namespace lemvo
