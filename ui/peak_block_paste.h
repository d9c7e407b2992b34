#pragma once

#include <string>
#include <vector>

#include <QObject>

namespace lemvo {

class TDialog;

// A block of two columns copied from a spreadsheet (positions and breadths,
// one peak a row), pasted with the keyboard into a position field of the
// analysis dialog, fills that order's position and breadth and those of the
// orders below it; an order column, where the block has one, places each row
// instead. Decimal commas of a tab-separated block are read as the peak table
// reader reads them, and the fields get the numbers with a decimal point. The
// fields are filled as typing fills them: Update! (or a switch) applies them.
// A paste of a single value stays an ordinary paste.
class PeakBlockPaste : public QObject {
  public:
    explicit PeakBlockPaste(TDialog& dialog);

    // Fills the fields from `text` as pasted into the position field of
    // `order`; false (and nothing changed) when the text is not such a block.
    bool Paste(int order, const std::string& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TDialog& dialog_;
};

// The lines of a pasted text (LF or CR LF), empty last line dropped.
std::vector<std::string> PastedLines(const std::string& text);

}  // namespace lemvo
