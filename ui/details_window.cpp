/*
 * Builds the details window once and then keeps its texts in step with the program's analysis
 * records. Refresh is the centre: it recomputes the statistics, composition and warnings from the
 * records and the window's own choices, and writes them into widgets that stay in place. The fit
 * listener, showing the window, the wavelength and weighting controls and the setters for errors
 * and peak origin all lead to it. The wavelength list is read by position: the anodes first, then
 * the pattern's proposal if there is one, and the typed value last. The copy commands use what the
 * last Refresh left behind.
 */
#include "ui/details_window.h"

#include "model/refinement.h"
#include "statistics/result_warnings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/fit_analysis.h"
#include "model/anode.h"
#include "model/breadth_q_fit.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "model/order_q.h"
#include "model/peak_set.h"
#include "model/refinement.h"
#include "platform/system_text.h"
#include "statistics/line_statistics.h"
#include "statistics/result_warnings.h"
#include "ui/fit_notice.h"
#include "ui/fit_view.h"

namespace lemvo {

namespace {

// Added as the last item and recognised by that position, not by its text.
constexpr const char* kTypedWavelengthItem = "Typed value (Å)";
constexpr const char* kPatternWavelengthItem = "From the pattern: ";

QString Text(const std::string& text) {
    return FromSystemText(text);
}

// The clipboard takes ownership of the mime data, so it is not deleted here. Plain text is set in
// either case; a given mime type offers the same bytes a second time under that type.
void PutOnClipboard(const std::string& text, const char* mimeType) {
    auto* data = new QMimeData;
    data->setText(Text(text));
    if (mimeType != nullptr) {
        data->setData(mimeType, QByteArray::fromStdString(text));
    }
    QApplication::clipboard()->setMimeData(data);
}

}  // namespace

// The order matters: widgets first, then connections, then the listener and the first Refresh,
// which writes to nearly all of the widgets. Qt::Window makes this a window of its own even when
// it has a parent. Widgets created without a parent get one when their layout is put in place.
TDetailsWindow::TDetailsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(Text(kDetailsTitle));
    setAccessibleName(Text(kDetailsTitle));

    auto* wavelengthLabel = new QLabel(QStringLiteral("&Wavelength:"));
    wavelengthChoice_ = new QComboBox;
    wavelengthChoice_->setObjectName("wavelengthChoice");
    wavelengthChoice_->setAccessibleName(QStringLiteral("Wavelength"));
    // Added in the order of kAnodes, so that an item's index is also the anode's index;
    // WavelengthChosen and SetPatternWavelength both count on it.
    for (const Anode& anode : kAnodes) {
        wavelengthChoice_->addItem(Text(DescribeWavelength(Wavelength{anode.mean, &anode})));
    }
    wavelengthChoice_->addItem(Text(kTypedWavelengthItem));
    wavelengthLabel->setBuddy(wavelengthChoice_);
    typedWavelength_ = new QLineEdit;
    typedWavelength_->setObjectName("typedWavelength");
    typedWavelength_->setAccessibleName(QStringLiteral("Typed wavelength in Å"));
    typedWavelength_->setPlaceholderText(QStringLiteral("e.g. 1.5406"));
    // Opens only while the last item, the typed value, is chosen.
    typedWavelength_->setEnabled(false);
    weighted_ = new QCheckBox(QStringLiteral("W&eighted fit (1/σ² of β cos θ)"));
    weighted_->setObjectName("weightedFit");
    // Refresh enables the box as soon as each selected order has a usable error.
    weighted_->setEnabled(false);
    weighted_->setToolTip(
        QStringLiteral("Needs a breadth standard error for every order used, "
                       "as the pattern fit gives them."));
    weighted_->setAccessibleDescription(weighted_->toolTip());

    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(wavelengthLabel);
    choiceRow->addWidget(wavelengthChoice_);
    choiceRow->addWidget(typedWavelength_);
    choiceRow->addSpacing(12);
    choiceRow->addWidget(weighted_);
    choiceRow->addStretch();

    wavelengthNote_ = new QLabel;
    wavelengthNote_->setObjectName("wavelengthNote");
    wavelengthNote_->setWordWrap(true);
    wavelengthNote_->setVisible(false);

    auto* statisticsBox = new QGroupBox(QStringLiteral("Statistics"));
    statistics_ = new QFormLayout(statisticsBox);
    auto* compositionBox = new QGroupBox(QStringLiteral("Composition"));
    compositionBox->setObjectName("composition");
    auto* compositionLayout = new QVBoxLayout(compositionBox);
    compositionNote_ = new QLabel;
    compositionNote_->setObjectName("compositionNote");
    compositionNote_->setWordWrap(true);
    compositionNote_->setText(QStringLiteral(
        "From the used orders between the two components' orders (random interstratification)."));
    compositionLines_ = new QFormLayout;
    const std::vector<std::string>& compositionHeads = CompositionTableHeads();
    // Starts without rows; ShowComposition sets their number from the orders that give a
    // composition.
    compositionTable_ = new QTableWidget(0, static_cast<int>(compositionHeads.size()));
    compositionTable_->setObjectName("compositionTable");
    compositionTable_->setAccessibleName(QStringLiteral("Composition per order"));
    QStringList compositionHeadLabels;
    for (const std::string& head : compositionHeads) {
        compositionHeadLabels << Text(head);
    }
    compositionTable_->setHorizontalHeaderLabels(compositionHeadLabels);
    compositionTable_->verticalHeader()->setVisible(false);
    compositionTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next control and does not walk through its cells.
    compositionTable_->setTabKeyNavigation(false);
    compositionTable_->setMaximumHeight(150);
    compositionLayout->addWidget(compositionNote_);
    compositionLayout->addLayout(compositionLines_);
    compositionLayout->addWidget(compositionTable_);
    auto* numbers = new QVBoxLayout;
    numbers->addWidget(statisticsBox);
    numbers->addWidget(compositionBox);
    view_ = new FitViewWidget;
    view_->setObjectName("fitView");
    auto* middle = new QHBoxLayout;
    middle->addLayout(numbers);
    middle->addWidget(view_, 1);

    const std::vector<std::string>& heads = OrderTableHeads();
    // One row for every order, used or not, so the row count is fixed and Refresh only fills
    // cells.
    table_ = new QTableWidget(kOrderCount, static_cast<int>(heads.size()));
    table_->setObjectName("orderTable");
    table_->setAccessibleName(QStringLiteral("Per-order table"));
    QStringList headLabels;
    for (const std::string& head : heads) {
        headLabels << Text(head);
    }
    table_->setHorizontalHeaderLabels(headLabels);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto* copyText = new QPushButton(QStringLiteral("Copy as &text"));
    copyText->setObjectName("copyText");
    auto* copyCsv = new QPushButton(QStringLiteral("Copy as &CSV"));
    copyCsv->setObjectName("copyCsv");
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName("close");
    surface_ = new QPushButton(QStringLiteral("Refinement &surface…"));
    surface_->setObjectName("surface");
    // Hidden until SetSurfaceOpener supplies something to open.
    surface_->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copyText);
    buttons->addWidget(copyCsv);
    buttons->addWidget(surface_);
    buttons->addStretch();
    buttons->addWidget(close);

    warnings_ = new QLabel;
    warnings_->setObjectName("warnings");
    warnings_->setAccessibleName(QStringLiteral("Warnings"));
    warnings_->setWordWrap(true);
    warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    warnings_->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow);
    layout->addWidget(wavelengthNote_);
    layout->addLayout(middle, 1);
    layout->addWidget(warnings_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    // The window-wide context lets the shortcut work from any child that does not take Copy for
    // itself, not only from the table.
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { CopySelectionOrText(); });
    connect(copyText, &QPushButton::clicked, this, [this] { CopyAsText(); });
    connect(copyCsv, &QPushButton::clicked, this, [this] { CopyAsCsv(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The opener is looked up at the click, so one set or replaced after construction is the one
    // called.
    connect(surface_, &QPushButton::clicked, this, [this] {
        if (openSurface_) {
            openSurface_();
        }
    });
    // Connected after the items were added: filling the list selects its first item, which would
    // otherwise run WavelengthChosen on a half-built window.
    connect(wavelengthChoice_, &QComboBox::currentIndexChanged, this,
            [this] { WavelengthChosen(); });
    connect(typedWavelength_, &QLineEdit::editingFinished, this, [this] { WavelengthChosen(); });
    connect(weighted_, &QCheckBox::toggled, this, [this] { Refresh(); });

    // NaN marks an order without an error, so no weighting is offered until
    // SetBreadthStandardErrors brings some.
    for (double& e : breadthErrors_) {
        e = NAN;
    }
    listener_ = AddFitListener([this] { Refresh(); });
    // Creates the statistic labels and the table cells, which have to hold text before the columns
    // are measured below.
    Refresh();
    // Sized to the heads and the first numbers once: sizing on every refresh
    // would measure every cell each time.
    table_->resizeColumnsToContents();
    resize(820, 620);
}

TDetailsWindow::~TDetailsWindow() {
    // The listener captures `this`; left registered, the next recompute would call into a
    // destroyed window.
    RemoveFitListener(listener_);
}

// An empty function hides the button again.
void TDetailsWindow::SetSurfaceOpener(std::function<void()> open) {
    openSurface_ = std::move(open);
    surface_->setVisible(static_cast<bool>(openSurface_));
}

// Refreshes before the base class handles the event, so the window appears with the records as
// they stand now. A leftover "Wavelength not changed" note is replaced as well.
void TDetailsWindow::showEvent(QShowEvent* event) {
    Refresh();
    QWidget::showEvent(event);
}

// The two tables belong together: BreadthError compares these breadths exactly with those in the
// records, so they must be the very values the records hold, not rounded copies.
void TDetailsWindow::SetBreadthStandardErrors(const PerOrder<double>& errors,
                                              const OrderFloats& breadths) {
    breadthErrors_ = errors;
    errorBreadths_ = breadths;
    Refresh();
}

// The proposal sits between the anodes and "Typed value". While it is the
// choice and gives way to another, the wavelength in use moves to the anode or
// the typed value that is the same wavelength: a new pattern never changes the
// result behind the user's back.
void TDetailsWindow::SetPatternWavelength(const std::optional<Wavelength>& wavelength) {
    std::optional<Wavelength> offered = wavelength;
    // Offering the default wavelength counts as no offer, so from here on an empty `offered`
    // covers both cases.
    if (offered && IsDefaultWavelength(*offered)) {
        offered.reset();
    }
    const bool same =
        offered.has_value() == proposal_.has_value() &&
        (!offered || (offered->value == proposal_->value && offered->anode == proposal_->anode));
    // With nothing changed the list is left alone, so a repeated call cannot move the user's
    // choice.
    if (same) {
        return;
    }
    const int proposalIndex = static_cast<int>(kAnodes.size());
    // Read before the list changes. With three anodes, for example, the items 0 to 2 are anodes, 3
    // is the proposal and 4 the typed value; without a proposal the typed value is item 3.
    const bool chosen = ProposalOffered() && wavelengthChoice_->currentIndex() == proposalIndex;
    // The steps below change the current index more than once. Unblocked, each change would run
    // WavelengthChosen halfway through and could replace the wavelength in use.
    const QSignalBlocker block(wavelengthChoice_);
    if (chosen) {
        // The anode pointer points into kAnodes, so the pointer difference is the item's index. A
        // wavelength without an anode goes to the typed field instead.
        if (wavelength_.anode != nullptr) {
            wavelengthChoice_->setCurrentIndex(
                static_cast<int>(wavelength_.anode - kAnodes.data()));
        } else {
            typedWavelength_->setText(
                QString::fromStdString(ShortestNumberText(wavelength_.value)));
            wavelengthChoice_->setCurrentIndex(wavelengthChoice_->count() - 1);
        }
    }
    // The old item goes while proposal_ still holds the old offer, since ProposalOffered reads
    // that member; after the assignment the same test decides about the new item. The choice has
    // moved off the proposal by now, so the removal does not take the current item away.
    if (ProposalOffered()) {
        wavelengthChoice_->removeItem(proposalIndex);
    }
    proposal_ = offered;
    if (ProposalOffered()) {
        wavelengthChoice_->insertItem(
            proposalIndex, Text(kPatternWavelengthItem + DescribeWavelength(*proposal_)));
    }
    // WavelengthChosen normally sets this state, but the blocked signals kept it from running.
    typedWavelength_->setEnabled(wavelengthChoice_->currentIndex() ==
                                 wavelengthChoice_->count() - 1);
}

// An error belongs to the breadth it came with: once the breadth is typed
// anew it has none.
double TDetailsWindow::BreadthError(int order) const {
    const Order i(order);
    // The comparison is exact. An error given for a breadth of 0.250 is gone when 0.251 is typed
    // and counts again when 0.250 comes back, because the stored error itself is never erased.
    return records_.Peaks().breadth[i] == errorBreadths_[i] ? breadthErrors_[i] : NAN;
}

// Looks only at the selected orders; the others may lack an error without blocking the weighting.
bool TDetailsWindow::WeightsAvailable() const {
    const int n = FitPointCount(records_.Fit());
    // Two points fix the line whatever their weights, so weighting starts to matter at three.
    if (n < 3) {
        return false;
    }
    for (int l = 1; l <= kOrderCount; ++l) {
        const double e = BreadthError(l);
        // NaN and infinity fail the first test. Zero must fail too, since a weight of 1/σ² would
        // be infinite.
        if (records_.Peaks().selected[Order(l)] == 1 && !(std::isfinite(e) && e > 0.0)) {
            return false;
        }
    }
    return true;
}

// A typed value is taken once it is finished (Enter or leaving the field), and
// only when the whole text is a wavelength: "1,5" must not become 1 Å on the
// way. Otherwise the window says why and keeps the one in use.
void TDetailsWindow::WavelengthChosen() {
    const int index = wavelengthChoice_->currentIndex();
    const bool typed = index == wavelengthChoice_->count() - 1;
    typedWavelength_->setEnabled(typed);
    std::string error;
    // Tested before the anodes because the proposal's index is one past the last anode and would
    // read beyond kAnodes in the next branch. An index of −1, nothing chosen, matches no branch
    // and keeps the wavelength in use.
    if (ProposalOffered() && index == static_cast<int>(kAnodes.size())) {
        wavelength_ = *proposal_;
    } else if (!typed && index >= 0) {
        wavelength_ = Wavelength{kAnodes[static_cast<std::size_t>(index)].mean,
                                 &kAnodes[static_cast<std::size_t>(index)]};
    } else if (typed) {
        const std::string text = ToSystemText(typedWavelength_->text());
        // wavelength_ is assigned only on success, so a refused text leaves the previous one
        // working. The error is cleared then because a non-empty one is what brings up the note at
        // the end.
        if (std::optional<Wavelength> parsed = ParseWavelength(text, error)) {
            wavelength_ = *parsed;
            error.clear();
        } else if (text.empty()) {
            error = "type a wavelength in Å";
        }
    }
    // After a valid choice the error is empty, which also clears the message of an earlier
    // failure.
    typedWavelength_->setToolTip(Text(error));
    typedWavelength_->setAccessibleDescription(Text(error));
    Refresh();
    // Has to follow Refresh, which writes its own text into the same note. The message therefore
    // stays only until the next refresh.
    if (!error.empty()) {
        wavelengthNote_->setText(Text("Wavelength not changed (" + error +
                                      "); in use: " + DescribeWavelength(wavelength_) + "."));
        wavelengthNote_->setVisible(true);
    }
}

// Recomputes everything shown, in the order of dependence: the weights feed the fit details, their
// rows feed the composition, and the warnings need both. The records are only read. Texts are
// compared before they are set, so a recompute that changes little touches few widgets.
void TDetailsWindow::Refresh() {
    const bool weightsAvailable = WeightsAvailable();
    weighted_->setEnabled(weightsAvailable);
    // Left empty for the ordinary fit; only filled errors make ComputeFitDetails weight the
    // points.
    std::vector<double> xErrors;
    // The box can stay checked while it is disabled, so both conditions are tested. Weighting then
    // returns by itself once the errors fit the breadths again.
    if (weightsAvailable && weighted_->isChecked()) {
        PerOrder<double> errors{};
        // Orders that are not selected may bring NaN here; WeightsAvailable has vouched only for
        // the selected ones.
        for (const Order l : kOrders) {
            errors[l] = BreadthError(l.Number());
        }
        xErrors = BetaCosThetaErrors(records_.Peaks(), errors);
    }
    details_ = ComputeFitDetails(records_.Peaks(), records_.OrderQ(), records_.Fit(), wavelength_,
                                 xErrors);

    // The labels and cells are made once and only take new texts afterwards:
    // remaking them would lay out the whole window on every recompute.
    const std::vector<StatisticLine> lines = StatisticLines(details_);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const StatisticLine& line = lines[k];
        // True only on the first pass, because StatisticLines gives the same number of lines each
        // time. The label text and the object name are set here and not touched again.
        if (static_cast<int>(k) >= statistics_->rowCount()) {
            auto* label = new QLabel(Text(line.label + ":"));
            auto* value = new QLabel;
            value->setObjectName(Text("statistic " + line.label));
            value->setAccessibleName(Text(line.label));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
            label->setBuddy(value);
            statistics_->addRow(label, value);
        }
        // The cast holds because rows are added to this form only above, each with a QLabel as its
        // field.
        auto* value = static_cast<QLabel*>(
            statistics_->itemAt(static_cast<int>(k), QFormLayout::FieldRole)->widget());
        const QString text = Text(line.value);
        if (value->text() != text) {
            value->setText(text);
            // A screen reader reads the name; the value goes with it.
            value->setAccessibleDescription(text);
        }
    }

    // Without an origin, as for typed or loaded peaks, a null pointer is passed. The result must
    // be stored before the next two calls, which both read composition_.
    composition_ =
        AnalysisComposition(details_.rows, records_.Peaks(), origin_ ? &*origin_ : nullptr,
                            records_.Pair().D1, records_.Pair().D2);
    ShowComposition();
    // The log holds the lines of a Fine-tune run on these orders' fit.
    const bool fineTuned = records_.Refinement().count > 0 && !records_.Refinement().refused;
    warningLines_ = AnalysisWarnings(details_.statistics, fineTuned, origin_ ? &*origin_ : nullptr,
                                     records_.Peaks(), composition_);
    std::string warningText;
    for (const std::string& warning : warningLines_) {
        warningText += (warningText.empty() ? "" : "\n") + warning;
    }
    // All warnings share one label, so a change in one rewrites the whole text. The label starts
    // empty and hidden, which already fits a fit without warnings.
    const QString shownWarnings = Text(warningText);
    if (warnings_->text() != shownWarnings) {
        warnings_->setText(shownWarnings);
        warnings_->setAccessibleDescription(shownWarnings);
        warnings_->setVisible(!warningText.empty());
    }

    for (int r = 0; r < kOrderCount; ++r) {
        const std::vector<std::string> cells = OrderRowTexts(details_.rows[Order::AtRow(r)]);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                // The first two columns, the order and whether it is used, are words and stand
                // left; the numbers stand right.
                item->setTextAlignment(c < 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                             : Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(r, c, item);
            }
            const QString text = Text(cells[static_cast<std::size_t>(c)]);
            if (item->text() != text) {
                item->setText(text);
            }
        }
    }
    view_->SetDetails(details_);

    // Written on every refresh, so this replaces the message of a refused typed value. For the
    // default wavelength the note is emptied and hidden.
    const bool other = !IsDefaultWavelength(wavelength_);
    wavelengthNote_->setText(
        other ? Text("Wavelength used for d and the mean size: " + DescribeWavelength(wavelength_) +
                     " (not the default Cu Kα; the plot's legend keeps Cu Kα).")
              : QString());
    wavelengthNote_->setVisible(other);
}

// Both the composition and the warnings depend on the origin, so they are computed again at once.
void TDetailsWindow::SetPeakOrigin(const std::optional<PeakOrigin>& origin) {
    origin_ = origin;
    Refresh();
}

// The lines' labels are made once, as the statistics' are; a line not given
// this time is emptied and hidden.
void TDetailsWindow::ShowComposition() {
    const std::vector<StatisticLine> lines = CompositionLines(composition_);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const StatisticLine& line = lines[k];
        // Rows are made the first time a composition exists and kept from then on. Since
        // CompositionLines gives none or all of its lines, row k always carries the same label.
        if (static_cast<int>(k) >= compositionLines_->rowCount()) {
            auto* label = new QLabel(Text(line.label + ":"));
            auto* value = new QLabel;
            value->setObjectName(Text("composition " + line.label));
            value->setAccessibleName(Text(line.label));
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
            label->setBuddy(value);
            compositionLines_->addRow(label, value);
        }
        // Shows a row again that an earlier pass without a composition had hidden.
        compositionLines_->setRowVisible(static_cast<int>(k), true);
        auto* value = static_cast<QLabel*>(
            compositionLines_->itemAt(static_cast<int>(k), QFormLayout::FieldRole)->widget());
        const QString text = Text(line.value);
        if (value->text() != text) {
            value->setText(text);
            value->setAccessibleDescription(text);
        }
    }
    // When there are no lines this hides every row made so far; before the first composition there
    // are no rows and the loop does nothing.
    for (int k = static_cast<int>(lines.size()); k < compositionLines_->rowCount(); ++k) {
        compositionLines_->setRowVisible(k, false);
    }
    compositionNote_->setText(
        lines.empty()
            ? QStringLiteral("No composition: it needs used orders between an order of D1 and one "
                             "of D2.")
            : QStringLiteral("From the used orders between the two components' orders (random "
                             "interstratification)."));
    // Shrinking the table deletes the items of the dropped rows. Going from three orders to one
    // and back to three leaves the last two rows without items, which is why each cell is checked
    // for null below.
    compositionTable_->setRowCount(static_cast<int>(composition_.orders.size()));
    for (int r = 0; r < compositionTable_->rowCount(); ++r) {
        const std::vector<std::string> cells =
            CompositionRowTexts(composition_.orders[static_cast<std::size_t>(r)]);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            QTableWidgetItem* item = compositionTable_->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                              : Qt::AlignRight | Qt::AlignVCenter);
                compositionTable_->setItem(r, c, item);
            }
            const QString text = Text(cells[static_cast<std::size_t>(c)]);
            if (item->text() != text) {
                item->setText(text);
            }
        }
    }
    // An empty table would show only its heads, so it is hidden until there are orders to list.
    compositionTable_->setVisible(!composition_.orders.empty());
}

void TDetailsWindow::CopyAsText() {
    // Copies the details of the last Refresh, with no mime type besides plain text.
    PutOnClipboard(DetailsAsText(details_), nullptr);
}

void TDetailsWindow::CopyAsCsv() {
    // Offered as plain text too, so programs that do not know "text/csv" can still paste it.
    PutOnClipboard(DetailsAsCsv(details_), "text/csv");
}

// The selected cells as rows of tab-separated cells, in table order.
void TDetailsWindow::CopySelectionOrText() {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    // A selection stays in the table after the focus has moved on, so it counts only while the
    // table has the focus; otherwise the whole text is copied.
    if (selected.isEmpty() || !table_->hasFocus()) {
        CopyAsText();
        return;
    }
    // The nested maps sort by row and then by column, whatever order the cells were selected in.
    // Unselected cells leave no gap: columns 0 and 3 of a row come out side by side with one tab
    // between them.
    std::map<int, std::map<int, QString>> cells;
    for (const QTableWidgetItem* item : selected) {
        cells[item->row()][item->column()] = item->text();
    }
    QString text;
    for (const auto& [row, columns] : cells) {
        QStringList line;
        for (const auto& [column, cell] : columns) {
            line << cell;
        }
        text += line.join('\t') + '\n';
    }
    QApplication::clipboard()->setText(text);
}

}  // namespace lemvo
