#pragma once

// The words of a rendered PDF page with their boxes, as a PDF renderer
// (poppler's pdftotext) finds them, and the faults of a page's layout: words
// that overlap, and words outside the area they must keep to.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lemvo::test {

struct PageWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points, y downwards
};

struct RenderedPage {
    double width = 0, height = 0;  // points
    std::vector<PageWord> words;
};

inline bool PdfWordsAvailable() {
    return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

// The value of `name="…"` in `tag`.
inline double Attribute(const std::string& tag, const std::string& name) {
    const std::size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + name.size() + 3);
}

inline std::string Unescaped(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&quot;", "\""},
                                   {"&apos;", "'"},
                                   {"&amp;", "&"}}) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

// Every page of the PDF at `path` with its words.
inline std::vector<RenderedPage> PdfWords(const std::string& path) {
    std::vector<RenderedPage> pages;
    const std::string command = "pdftotext -bbox '" + path + "' - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return pages;
    }
    std::string xml;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        xml.append(buffer, n);
    }
    pclose(pipe);
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        const std::size_t end = xml.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string tag = xml.substr(at, end - at + 1);
        if (tag.rfind("<page ", 0) == 0) {
            pages.push_back({Attribute(tag, "width"), Attribute(tag, "height"), {}});
        } else if (tag.rfind("<word ", 0) == 0 && !pages.empty()) {
            const std::size_t close = xml.find("</word>", end);
            pages.back().words.push_back({Unescaped(xml.substr(end + 1, close - end - 1)),
                                          Attribute(tag, "xMin"), Attribute(tag, "yMin"),
                                          Attribute(tag, "xMax"), Attribute(tag, "yMax")});
        }
    }
    return pages;
}

// What is wrong with the words' places: two words whose boxes overlap (by
// more than `slack` points both ways, the rounding of the fonts' boxes), and
// words that reach outside left ... right, top ... bottom. One line each.
inline std::vector<std::string> LayoutFaults(const std::vector<PageWord>& words, double left,
                                             double top, double right, double bottom,
                                             double slack = 0.5) {
    std::vector<std::string> faults;
    auto box = [](const PageWord& w) {
        return "'" + w.text + "' [" + std::to_string(w.xMin) + ", " + std::to_string(w.yMin) +
               " – " + std::to_string(w.xMax) + ", " + std::to_string(w.yMax) + "]";
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const PageWord& a = words[i];
        if (a.xMin < left - slack || a.yMin < top - slack || a.xMax > right + slack ||
            a.yMax > bottom + slack) {
            faults.push_back(box(a) + " leaves the area");
        }
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const PageWord& b = words[j];
            const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            if (w > slack && h > slack) {
                faults.push_back(box(a) + " overlaps " + box(b));
            }
        }
    }
    return faults;
}

// All the words of the pages, in order, separated by blanks.
inline std::string PageText(const std::vector<RenderedPage>& pages) {
    std::string text;
    for (const RenderedPage& page : pages) {
        for (const PageWord& word : page.words) {
            text += word.text + ' ';
        }
    }
    return text;
}

}  // namespace lemvo::test
