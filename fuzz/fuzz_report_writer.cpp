// The HTML fit report on any peak set and any file name and date texts: the
// page is valid UTF-8, closed by </html>, every text from the input stands in
// it HTML-escaped (no '<' of a name opens a tag) and D1 and D2 read back as
// the values they show to three decimals.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "analysis/fit_analysis.h"
#include "analysis/fit_report_document.h"
#include "files/display_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "model/breadth_q_fit.h"

namespace {

using lemvo::fuzz::Take;

// Well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            // Lead bytes 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards only codes
            // above U+10FFFF, so they fall to the final branch together with stray continuation
            // bytes.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // text[i + k].
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        // The lead byte alone does not settle these cases: E0 80 80 decodes to 0 (overlong), ED A0
        // 80 to 0xD800 (a surrogate) and F4 90 80 80 to 0x110000. Two-byte forms need no test,
        // since C2 80 already gives 0x80.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// The text as the page must show it: made displayable, then HTML-escaped.
std::string HtmlText(std::string_view text) {
    std::string out;
    // Each character is escaped once in a single pass, so the '&' of an entity written here is not
    // escaped again. The result must match the page byte for byte; an apostrophe passes unchanged.
    for (char c : lemvo::ToDisplayText(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The row `name` shows `value` as "%.3f" followed by " Å".
void CheckFixed3Row(const std::string& html, std::string_view name, float value) {
    // The tags and the inline style are part of the search text, so a change to the row's markup
    // in the report has to be repeated here and in the rows the entry point looks for.
    const std::string head =
        "<th scope=\"row\">" + std::string(name) + "</th><td style=\"text-align:left\">";
    const std::size_t at = html.find(head);
    LEMVO_FUZZ_CHECK(at != std::string::npos);
    const std::size_t start = at + head.size();
    const std::size_t end = html.find(" Å</td>", start);
    LEMVO_FUZZ_CHECK(end != std::string::npos);
    const std::string_view shown(html.data() + start, end - start);
    // For NaN or an infinity the row must still be there with its unit, but what it shows is left
    // open.
    if (!std::isfinite(value))
        return;
    double back = 0.0;
    // from_chars ignores the locale and takes neither leading blanks nor a plus sign, so together
    // with the test of stop the cell must be a bare number and nothing else.
    const auto [stop, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), back);
    LEMVO_FUZZ_CHECK(ec == std::errc());
    LEMVO_FUZZ_CHECK(stop == shown.data() + shown.size());
    // Half a unit of the third decimal, with a little room for rounding in double: 14.2f is about
    // 14.1999998, shown as 14.200, which is off by only 2e-7.
    LEMVO_FUZZ_CHECK(std::fabs(back - static_cast<double>(value)) <=
                     0.0005 * (1.0 + 1e-9) + std::fabs(static_cast<double>(value)) * 1e-15);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order of the takes fixes what each input byte means; moving one gives saved inputs a
    // different meaning.
    Take take(data, size);
    lemvo::PeakInput input;
    input.path = take.Text(80);
    const std::string created = take.Text(40);
    input.pair.D1 = take.Value<float>();
    input.pair.D2 = take.Value<float>();
    const auto selected = take.Value<std::uint8_t>();
    for (const lemvo::Order k : lemvo::kOrders) {
        const int order = k.Number();
        input.peaks.position[k] = take.Value<float>();
        input.peaks.breadth[k] = take.Value<float>();
        // One byte carries the selection, order 1 in its lowest bit, so 0x05 selects orders 1 and
        // 3. The flags do not depend on the values, so a selected order may have a position or
        // breadth that is zero, negative or not finite.
        input.peaks.selected[k] = static_cast<std::int16_t>((selected >> (order - 1)) & 1);
    }

    lemvo::AnalysisSettings settings;
    lemvo::OrderQTable table;
    lemvo::BreadthQFit fit;
    // The table and fit handed over here go on to AnalyseFit below, so this call has to come
    // first.
    lemvo::RecomputeFit(input.pair, input.peaks, table, fit);
    lemvo::FitReportContent content;
    content.file = input.path;
    content.created = created;
    content.pair = input.pair;
    content.fit = fit;
    content.analysis = lemvo::AnalyseFit(input, table, fit, settings);
    // The content holds only a pointer, so settings must outlive the call that composes the page.
    content.options = &settings;
    const std::string html = lemvo::ComposeFitReportHtml(content);

    LEMVO_FUZZ_CHECK(IsUtf8(html));
    const std::string_view close = "</body>\n</html>\n";
    // The size is tested first because html.size() - close.size() would wrap round for a shorter
    // page.
    LEMVO_FUZZ_CHECK(html.size() >= close.size() &&
                     html.compare(html.size() - close.size(), close.size(), close) == 0);
    LEMVO_FUZZ_CHECK(html.find("<title>Breadth–Q analysis of " + HtmlText(input.path) +
                               "</title>") != std::string::npos);
    const std::string peaksRow = "<th scope=\"row\">Peaks</th><td style=\"text-align:left\">" +
                                 HtmlText(input.path) + "</td>";
    LEMVO_FUZZ_CHECK(html.find(peaksRow) != std::string::npos);
    const std::string dateRow =
        "<th scope=\"row\">Date</th><td style=\"text-align:left\">" + HtmlText(created) + "</td>";
    LEMVO_FUZZ_CHECK(html.find(dateRow) != std::string::npos);
    // No tag opens inside a text from the input.
    for (const std::string& text : {HtmlText(input.path), HtmlText(created)}) {
        // These tests look at the expected texts; the searches above have already shown that the
        // page holds exactly those texts.
        LEMVO_FUZZ_CHECK(text.find('<') == std::string::npos);
        LEMVO_FUZZ_CHECK(text.find('>') == std::string::npos);
    }
    CheckFixed3Row(html, "D1", input.pair.D1);
    CheckFixed3Row(html, "D2", input.pair.D2);
    return 0;
}
