/*
 * Catches the paste key and the context menu of the position fields with an event filter and
 * spreads a block of cells from the clipboard over several orders. The constructor tags each field
 * with its order, and the filter reads that tag back to know where a block starts. Paste then
 * splits, parses and places the rows before it writes any field, and when it returns false the
 * text goes to the field's ordinary paste.
 */
#include "ui/peak_block_paste.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <memory>

#include "files/peak_table.h"
#include "model/field_reading.h"
#include "platform/dialog.h"
#include "platform/system_text.h"
#include "resources/analysis_dialog_ids.h"

namespace lemvo {

namespace ids = analysis_dialog_ids;

namespace {
constexpr const char* kOrderProperty = "lemvoPasteOrder";
}  // namespace

// Empty lines inside the text are kept, while CR is dropped wherever it stands: "1\t2\r\n\r\n3\t4"
// gives "1\t2", "" and "3\t4".
std::vector<std::string> PastedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

PeakBlockPaste::PeakBlockPaste(TDialog& dialog) : QObject(dialog.Widget()), dialog_(dialog) {
    // Orders count from 1, so a widget without the tag, whose property reads as 0, is told apart
    // in eventFilter.
    for (int l = 1; l <= kOrderCount; ++l) {
        if (QWidget* field = dialog.Control(ids::PositionEdit(l))) {
            field->setProperty(kOrderProperty, l);
            field->installEventFilter(this);
        }
    }
}

bool PeakBlockPaste::Paste(int order, const std::string& text) {
    const std::vector<std::string> lines = PastedLines(text);
    // One value is an ordinary paste; a block has a second column or row.
    if (lines.empty() ||
        (lines.size() == 1 && lines[0].find_first_of("\t;") == std::string::npos)) {
        return false;
    }
    const PeakTableResult parsed = ParsePeakTable(lines);
    if (!parsed.ok || parsed.table.rows.empty()) {
        return false;
    }
    // Rows are gathered first, so a block with no order in range leaves the fields untouched. The
    // pointers lead into parsed, which outlives them.
    std::vector<std::pair<int, const PeakTableRow*>> placed;
    int next = order;
    for (const PeakTableRow& row : parsed.table.rows) {
        // Without an order column, three rows pasted at order 3 go to 3, 4 and 5; rows past
        // kOrderCount are dropped.
        const int target = parsed.table.hasOrderColumn ? row.order : next++;
        if (target >= 1 && target <= kOrderCount) {
            placed.emplace_back(target, &row);
        }
    }
    if (placed.empty()) {
        return false;
    }
    for (const auto& [target, row] : placed) {
        dialog_.SetDlgItemText(ids::PositionEdit(target),
                               ShortestFloatText(static_cast<float>(row->position)));
        dialog_.SetDlgItemText(ids::BreadthEdit(target),
                               ShortestFloatText(static_cast<float>(row->breadth)));
    }
    return true;
}

bool PeakBlockPaste::eventFilter(QObject* watched, QEvent* event) {
    const int order = watched->property(kOrderProperty).toInt();
    if (order < 1) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        // Returning true uses up the key; otherwise the field would insert the raw text as well.
        if (Paste(order, ToSystemText(QApplication::clipboard()->text()))) {
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        // The field's own menu, its Paste taking a block as the keys do.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr) {
            return QObject::eventFilter(watched, event);
        }
        // The caller owns the menu that Qt creates here, so the pointer deletes it on leaving this
        // branch.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            // Known by its text: the field makes it as "&Paste" and its key.
            if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
                // Cuts the action's built-in link to the field, or one click would paste twice.
                action->disconnect();
                connect(action, &QAction::triggered, edit, [this, edit, order] {
                    if (!Paste(order, ToSystemText(QApplication::clipboard()->text()))) {
                        edit->paste();
                    }
                });
            }
        }
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lemvo
