/*
 * Reads X-ray patterns, fits their basal peaks on a worker and hands chosen positions and breadths
 * to the analysis through link_. Reads and fits go through RunInBackground, which sets busy_, runs
 * the work on shared results and applies them back in the window; requests made meanwhile wait in
 * queued_. A read ends in ShowReadPattern, which starts a fit, whose result lands in peaks_,
 * start_ and used_, the state that table, plot, CSV and hand-over share. Sessions, undo and
 * autosave all use CaptureSession, and ApplySession puts such a capture back while restoring_
 * holds off the user's edits.
 */
#include "ui/pattern_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "analysis/fitted_breadth.h"
#include "analysis/pattern_for_fit.h"
#include "analysis/reference_lines.h"
#include "files/atomic_write.h"
#include "files/file_checksum.h"
#include "files/instrument_file.h"
#include "files/text_reader.h"
#include "files/treatment_label.h"
#include "model/dspacing_pair.h"
#include "model/number_text.h"
#include "model/read_number.h"
#include "model/refinement.h"
#include "model/trim_blanks.h"
#include "pattern/pattern_reader.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/picture_export.h"
#include "platform/program_environment.h"
#include "statistics/result_warnings.h"
#include "ui/analysis_link.h"
#include "ui/file_drop.h"
#include "ui/fit_notice.h"
#include "ui/pattern_peak_source.h"
#include "ui/pattern_plot.h"
#include "ui/plot_window.h"
#include "ui/program_start.h"
#include "ui/recent_sessions.h"

namespace lemvo {

namespace {

constexpr const char* kWindowTitle = "Pattern";
// How far either side of a start position the fit of one order looks, °2θ.
constexpr double kStartReach = 0.5;
constexpr int kPictureWidth = kDefaultPatternPictureWidth;
constexpr int kPictureHeight = PatternPictureHeight(kPictureWidth);  // as peaks --plot draws it

// Takes the text as UTF-8, which is what QString::fromStdString expects. File paths that have to
// become file names for display go through QFile::decodeName instead, since their bytes follow the
// system's own encoding.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// A value that is not finite becomes an empty string, and callers build on that: an order with a
// NAN start gets a blank cell, and a corrected breadth of NAN becomes a blank field in
// BreadthTexts, which hands nothing over for that order.
std::string Number(double value, int decimals) {
    return std::isfinite(value) ? FormatDecimal(value, 'f', decimals) : std::string();
}

// Nine significant digits whatever the size of the value, so a small breadth keeps as many digits
// as a large area. NAN leaves the CSV field empty between its commas, and the columns after it
// stay in place.
std::string CsvNumber(double value) {
    return std::isfinite(value) ? FormatDecimal(value, 'g', 9) : std::string();
}

double FieldNumber(const QLineEdit* edit) {
    return ReadFieldNumber(edit->text().toStdString());
}

// Quotes a field only when a comma, a quote or a line feed would break the row, and doubles the
// quotes inside it. A status built by joining notes with ", " needs this: the text a, b comes out
// as "a, b" in one column, and 5" comes out as "5""".
QString CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) {
        return Text(text);
    }
    QString quoted = Text(text);
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("\"") + quoted + QStringLiteral("\"");
}

// A constant instrument FWHM as typed: wholly a number with a decimal point,
// above 0 and below 180 °2θ; nothing otherwise (a typed "0,08" is no breadth
// rather than 0).
std::optional<double> ReadInstrumentBreadth(const std::string& typed) {
    return ReadInstrumentFwhm(TrimBlanks(typed));
}

// An order without a fitted peak has no breadth to correct, so its text stays empty. The suffix
// adds a comma to the status, which is why TableCsv passes this text through CsvField.
std::string CorrectionText(const FittedPeak& peak, const CorrectedBreadth& c) {
    if (peak.status != PeakStatus::kFitted) {
        return std::string();
    }
    std::string text = CorrectionStatusText(c.status);
    if (c.extrapolated) {
        text += ", extrapolated";
    }
    return text;
}

}  // namespace

// The order here matters. used_ and start_ are filled before BuildControls because its last step,
// FillTable, reads them. The fit listener comes after the controls because FollowAnalysisPair
// reads d1_ and d2_. Qt::Window makes this a window of its own even when it has a parent.
TPatternWindow::TPatternWindow(AnalysisLink* link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link) {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setAccessibleName(QStringLiteral("Pattern window"));
    used_.fill(true);
    // NAN stands for "no start". Number turns it into a blank cell, and CaptureChoices tests for a
    // finite value before it saves a start.
    start_.fill(NAN);
    worker_ = new PatternFitWorker(this);
    BuildControls();
    resize(900, 680);
    fitListener_ = AddFitListener([this] { FollowAnalysisPair(); });
    auto* autosave = new QTimer(this);
    // Three minutes in milliseconds, 180 000. WriteAutosave is also called after a read and after
    // the fits of orders, so the timer mainly catches edits that start no work.
    autosave->setInterval(3 * 60 * 1000);
    connect(autosave, &QTimer::timeout, this, [this] { WriteAutosave(); });
    autosave->start();
}

TPatternWindow::~TPatternWindow() {
    // The listener holds this window's pointer, so it has to go before the window does; a later
    // notice from the analysis would otherwise call into a destroyed object. The file is removed
    // only if this window wrote it, and the error_code form of remove keeps a failure from
    // throwing out of the destructor.
    RemoveFitListener(fitListener_);
    // A window that goes normally leaves no work to restore.
    if (autosaved_) {
        std::error_code error;
        std::filesystem::remove(AutosavePath(), error);
    }
}

namespace {
// Shared by all pattern windows of the process. While it is empty, AutosavePath uses the system's
// application data folder.
std::string gAutosaveFolder;
}  // namespace

void TPatternWindow::SetAutosaveFolder(const std::string& folder) {
    gAutosaveFolder = folder;
}

// Creates the folder when it is not there yet and returns an empty path when the system names
// none; WriteAutosave then writes nothing. OpenSession compares its path with this one to tell a
// restored autosave from a session the user chose, so both have to come from the same function.
std::string TPatternWindow::AutosavePath() {
    const QString folder = gAutosaveFolder.empty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : QString::fromStdString(gAutosaveFolder);
    if (folder.isEmpty()) {
        return {};
    }
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("autosave.lemvo")).toStdString();
}

// Skipped while a session is being put back, because a half-restored window would replace a
// complete autosave. A write that fails is passed over without a message, since this runs from a
// timer and after fits. autosaved_ is set only after a write that worked, and it tells the
// destructor that there is a file to remove.
void TPatternWindow::WriteAutosave() {
    if (restoring_ || series_.empty() || !HasUnsavedWork()) {
        return;
    }
    const std::string path = AutosavePath();
    if (!path.empty() && WriteSessionFile(path, CaptureSession()).ok) {
        autosaved_ = true;
    }
}

// CreateControls has to come first, as the connections and the layout use its widgets. CreateMenus
// has to come before CreateLayout, which places menuBar_. FillTable comes last; its cell changes
// reach the connected handler but are ignored through filling_.
void TPatternWindow::BuildControls() {
    CreateControls();
    CreateMenus();
    CreateActions();
    CreateLayout();
    FillTable();
}

// The widgets, made in the order the keyboard focus visits them.
void TPatternWindow::CreateControls() {
    open_ = new QPushButton(QStringLiteral("&Open…"), this);
    open_->setAccessibleName(QStringLiteral("Open a pattern file"));
    file_ = new QLabel(QStringLiteral("No pattern"), this);
    file_->setAccessibleName(QStringLiteral("Pattern file"));
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    scanLabel_ = new QLabel(QStringLiteral("&Scan:"), this);
    scan_ = new QComboBox(this);
    scan_->setAccessibleName(QStringLiteral("Scan"));
    scanLabel_->setBuddy(scan_);
    treatmentLabel_ = new QLabel(QStringLiteral("&Treatment:"), this);
    treatment_ = new QLineEdit(this);
    treatment_->setAccessibleName(QStringLiteral("Treatment label"));
    treatment_->setToolTip(QStringLiteral("AD, EG, 550 °C or any label of this mount"));
    treatment_->setMaximumWidth(120);
    treatmentLabel_->setBuddy(treatment_);

    // The column numbers are used as plain numbers elsewhere: 0 is the shown box, 1 the treatment
    // label, 2 the file and 3 the mark of the analysed row. FillSeriesTable writes them and the
    // cellChanged handler reads 0 and 1, so a new column has to be carried through both.
    seriesTable_ = new QTableWidget(0, 4, this);
    seriesTable_->setAccessibleName(QStringLiteral("Treatment series"));
    seriesTable_->setHorizontalHeaderLabels({QStringLiteral("Shown"), QStringLiteral("Treatment"),
                                             QStringLiteral("File"), QStringLiteral("Analysed")});
    seriesTable_->verticalHeader()->setVisible(false);
    seriesTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    seriesTable_->horizontalHeader()->setStretchLastSection(true);
    seriesTable_->setMaximumHeight(110);
    seriesTable_->setTabKeyNavigation(false);
    addPattern_ = new QPushButton(QStringLiteral("A&dd pattern…"), this);
    addPattern_->setAccessibleName(QStringLiteral("Add a pattern of another treatment"));
    analyse_ = new QPushButton(QStringLiteral("Anal&yse this one"), this);
    analyse_->setAccessibleName(QStringLiteral("Analyse the selected pattern"));
    removePattern_ = new QPushButton(QStringLiteral("Remo&ve"), this);
    removePattern_->setAccessibleName(QStringLiteral("Remove the selected pattern"));
    offsetLabel_ = new QLabel(QStringLiteral("Offset:"), this);
    offset_ = new QDoubleSpinBox(this);
    // The value is a share of the analysed pattern's tallest count, so 0.10 on a pattern that
    // peaks at 5000 counts lifts the first overlaid pattern by 500. With two decimals, setValue
    // rounds what a program sets.
    offset_->setRange(0.0, 2.0);
    offset_->setSingleStep(0.1);
    offset_->setDecimals(2);
    offset_->setAccessibleName(QStringLiteral("Vertical offset between patterns"));
    offset_->setToolTip(QStringLiteral("Share of the analysed pattern's tallest count"));
    offsetLabel_->setBuddy(offset_);
    normalise_ = new QCheckBox(QStringLiteral("Nor&malise"), this);
    normalise_->setToolTip(
        QStringLiteral("Scale each pattern to the analysed one's tallest count"));

    d1Label_ = new QLabel(QStringLiteral("D&1 (Å):"), this);
    d1_ = new QLineEdit(this);
    d1_->setAccessibleName(QStringLiteral("D1 in Å"));
    d1Label_->setBuddy(d1_);
    d2Label_ = new QLabel(QStringLiteral("D&2 (Å):"), this);
    d2_ = new QLineEdit(this);
    d2_->setAccessibleName(QStringLiteral("D2 in Å"));
    d2Label_->setBuddy(d2_);
    for (QLineEdit* edit : {d1_, d2_}) {
        edit->setMaximumWidth(80);
    }
    find_ = new QPushButton(QStringLiteral("Find pea&ks"), this);
    find_->setAccessibleName(QStringLiteral("Find and fit the basal peaks"));
    allBox_ = new QCheckBox(QStringLiteral("All peaks"), this);
    allBox_->setToolTip(QStringLiteral("Every peak above the noise, without orders"));
    scaleLabel_ = new QLabel(QStringLiteral("&Intensity:"), this);
    scale_ = new QComboBox(this);
    // The index of the entry is cast straight to IntensityScale when the choice changes, so the
    // order of these texts has to follow the order of that enumeration.
    scale_->addItems(
        {QStringLiteral("Linear"), QStringLiteral("Square root"), QStringLiteral("Log")});
    scale_->setAccessibleName(QStringLiteral("Intensity scale"));
    scaleLabel_->setBuddy(scale_);
    dAxis_ = new QCheckBox(QStringLiteral("d-spacin&g scale"), this);
    referenceBox_ = new QCheckBox(QStringLiteral("Reference &lines"), this);
    referenceBox_->setAccessibleName(QStringLiteral("Show reference lines"));

    reset_ = new QPushButton(QStringLiteral("&Reset view"), this);

    splitter_ = new QSplitter(Qt::Vertical, this);
    plot_ = new PatternPlot(splitter_);
    // The plot keeps these two addresses, not copies. The arrays are members of the window, so
    // they stay put, but a change inside them has to be followed by another SetPeaks, as Refresh
    // and TableChanged do.
    plot_->SetPeaks(&peaks_, &used_);
    table_ = new QTableWidget(kOrderCount, kColumnCount, splitter_);
    table_->setAccessibleName(QStringLiteral("Basal orders"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Use"), QStringLiteral("Order"), QStringLiteral("Start (°2θ)"),
         QStringLiteral("Position (°2θ)"), QStringLiteral("σ pos."), QStringLiteral("d (Å)"),
         QStringLiteral("FWHM (°2θ)"), QStringLiteral("σ FWHM"),
         QStringLiteral("Integral breadth (°2θ)"), QStringLiteral("σ breadth"), QStringLiteral("η"),
         QStringLiteral("Instrument (°2θ)"), QStringLiteral("Corrected (°2θ)"),
         QStringLiteral("Correction"), QStringLiteral("Status")});
    table_->verticalHeader()->setVisible(false);
    // Tab moves on to the next control; the arrows move between the cells.
    table_->setTabKeyNavigation(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    instrumentLabel_ = new QLabel(QStringLiteral("I&nstrument:"), this);
    wavelengthLabel_ = new QLabel(QStringLiteral("Wavelength:"), this);
    wavelengthBox_ = new QComboBox(this);
    // Entry 0 is the radiation of the file and entry k + 1 is kAnodes[k]. The activated handler
    // and ShowWavelengthChoice both count this way, so nothing may be put between this entry and
    // the anodes. A single line named by a session is added behind them.
    wavelengthBox_->addItem(QStringLiteral("From the file"));
    for (const Anode& anode : kAnodes) {
        wavelengthBox_->addItem(QString::fromStdString(std::string(anode.name)) +
                                QStringLiteral(" Kα1/Kα2"));
    }
    wavelengthBox_->setAccessibleName(QStringLiteral("Wavelength of the fit"));
    wavelengthBox_->setToolTip(QStringLiteral("The radiation the file names, or another anode's"));
    wavelengthLabel_->setBuddy(wavelengthBox_);
    instrumentBox_ = new QComboBox(this);
    // The index is cast to InstrumentChoice and back in several places, so these entries have to
    // stay in the order of that enumeration.
    instrumentBox_->addItems({QStringLiteral("None"), QStringLiteral("Instrument file"),
                              QStringLiteral("Constant breadth")});
    instrumentBox_->setAccessibleName(QStringLiteral("Instrument correction"));
    instrumentBox_->setToolTip(
        QStringLiteral("Remove the diffractometer's own breadth from the chosen breadth"));
    instrumentLabel_->setBuddy(instrumentBox_);
    instrumentFile_ = new QPushButton(QStringLiteral("Instrument file…"), this);
    instrumentFile_->setAccessibleName(QStringLiteral("Choose an instrument file"));
    breadthFieldLabel_ = new QLabel(QStringLiteral("Instrument F&WHM (°2θ):"), this);
    instrumentBreadth_ = new QLineEdit(this);
    instrumentBreadth_->setAccessibleName(QStringLiteral("Constant instrument FWHM in °2θ"));
    instrumentBreadth_->setPlaceholderText(QStringLiteral("e.g. 0.08"));
    instrumentBreadth_->setMaximumWidth(80);
    breadthFieldLabel_->setBuddy(instrumentBreadth_);
    instrumentNote_ = new QLabel(QStringLiteral("No instrument correction"), this);
    instrumentNote_->setAccessibleName(QStringLiteral("Instrument correction in use"));
    instrumentNote_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    instrumentNote_->setWordWrap(true);

    breadthLabel_ = new QLabel(QStringLiteral("&Breadth to use:"), this);
    breadthBox_ = new QComboBox(this);
    // Index 1 is the FWHM and index 0 the integral breadth, both in SetBreadthChoice and in the
    // handler that sets breadth_.
    breadthBox_->addItems({QStringLiteral("Integral breadth"), QStringLiteral("FWHM")});
    breadthBox_->setAccessibleName(QStringLiteral("Breadth to use"));
    breadthLabel_->setBuddy(breadthBox_);
    use_ = new QPushButton(QStringLiteral("&Use in analysis"), this);
    use_->setEnabled(false);  // until a pattern's orders are there to hand over
    suggestionNote_ = new QLabel(this);
    suggestionNote_->setAccessibleName(QStringLiteral("Better pair"));
    suggestionNote_->setWordWrap(true);
    suggestionNote_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    suggestionNote_->hide();
    composition_ = new QLabel(this);
    composition_->setAccessibleName(QStringLiteral("Composition"));
    composition_->setWordWrap(true);
    composition_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    suggestionUse_ = new QPushButton(QStringLiteral("Use t&he suggested pair"), this);
    suggestionUse_->setAccessibleName(QStringLiteral("Use the suggested D1 and D2"));
    suggestionUse_->hide();
    picture_ = new QPushButton(QStringLiteral("Export &picture…"), this);
    csv_ = new QPushButton(QStringLiteral("E&xport table…"), this);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
}

namespace {

// An Alt key for a control whose caption has no letter left that no other
// control or menu of the window holds: a digit. A button takes it as its own
// shortcut, which presses it and which screen readers give as its key; any
// other control gets a window shortcut that puts the focus on it, and its
// description names the key. The tool tip names it for everyone.
void GiveAltDigit(QWidget* window, QWidget* control, Qt::Key digit) {
    // The key follows from the digit alone, so two controls of one window must not be given the
    // same digit: Qt treats a key with two owners as ambiguous and runs neither.
    const QKeySequence key(Qt::ALT | digit);
    const QString named = key.toString(QKeySequence::NativeText);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setShortcut(key);
    } else {
        auto* shortcut = new QShortcut(key, window);
        // The control is the context object of the connection, so the lambda is dropped with the
        // control and cannot put the focus on a destroyed widget.
        QObject::connect(shortcut, &QShortcut::activated, control,
                         [control] { control->setFocus(Qt::ShortcutFocusReason); });
        control->setAccessibleDescription(named);
    }
    // Adds the key to a tip that is there already or makes it the whole tip: for Alt+3 the offset
    // field's tip ends in " (Alt+3)" where the platform writes the key that way. Tips therefore
    // have to be set before this runs; a later setToolTip would lose the key, as
    // UpdateReferenceLines would for its box.
    const QString tip = control->toolTip();
    control->setToolTip(tip.isEmpty() ? named
                                      : tip + QStringLiteral(" (") + named + QLatin1Char(')'));
}

}  // namespace

// What each control does.
void TPatternWindow::CreateActions() {
    // The controls whose captions have no free letter.
    GiveAltDigit(this, offset_, Qt::Key_3);
    GiveAltDigit(this, allBox_, Qt::Key_4);
    GiveAltDigit(this, wavelengthBox_, Qt::Key_5);
    GiveAltDigit(this, instrumentFile_, Qt::Key_6);
    // Escape stops the read or fit under way, as Cancel in its progress
    // dialog does; the window keeps what it showed. Only then: otherwise
    // Escape stays the table editor's.
    stop_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stop_->setEnabled(false);
    connect(stop_, &QShortcut::activated, this, [this] { CancelWork(); });
    connect(open_, &QPushButton::clicked, this, [this] { AskAndOpen(); });
    // The signal activated comes from the user's choice and not from setCurrentIndex, so
    // ShowReadPattern can set the box without opening the file again. The box counts from 0 and
    // the blocks from 1: choosing "3 of 5" gives index 2 and opens block 3. Choosing the block
    // already shown does nothing.
    connect(scan_, &QComboBox::activated, this, [this](int index) {
        if (!pattern_.file.empty() && index + 1 != pattern_.block) {
            OpenPattern(pattern_.file, index + 1);
        }
    });
    for (QLineEdit* edit : {d1_, d2_}) {
        // editingFinished also comes when the field loses the focus without a change, so
        // ApplyDSpacings compares the values with the fitted pair before it starts anything.
        connect(edit, &QLineEdit::editingFinished, this, [this] { ApplyDSpacings(); });
    }
    connect(suggestionUse_, &QPushButton::clicked, this, [this] { UseSuggestedPair(); });
    connect(find_, &QPushButton::clicked, this, [this] { FindPeaks(); });
    connect(allBox_, &QCheckBox::toggled, this, [this](bool on) { SetAllPeaks(on); });
    connect(scale_, &QComboBox::currentIndexChanged, this,
            [this](int index) { plot_->SetScale(static_cast<IntensityScale>(index)); });
    connect(dAxis_, &QCheckBox::toggled, this, [this](bool on) { plot_->SetDSpacingAxis(on); });
    connect(referenceBox_, &QCheckBox::toggled, this,
            [this] { UpdateReferenceLines(FieldNumber(d1_), FieldNumber(d2_)); });
    connect(reset_, &QPushButton::clicked, this, [this] { plot_->ResetView(); });

    connect(plot_, &PatternPlot::menuRequested, this,
            [this](const QPoint& position) { ShowPlotMenu(position); });
    connect(plot_, &PatternPlot::markerMoved, this,
            [this](int order, double twoTheta) { MoveStart(order, twoTheta); });
    connect(table_, &QTableWidget::cellChanged, this,
            [this](int row, int column) { TableChanged(row, column); });

    // Passing true allows a file dialog, which makes sense only after the user's own choice in the
    // box. Callers in the program pass false, and since setCurrentIndex does not send activated
    // they have to call ApplyInstrumentChoice themselves.
    connect(instrumentBox_, &QComboBox::activated, this,
            [this](int) { ApplyInstrumentChoice(true); });
    connect(instrumentFile_, &QPushButton::clicked, this, [this] { AskInstrumentFile(); });
    connect(wavelengthBox_, &QComboBox::activated, this, [this](int index) {
        if (index <= 0) {
            SetWavelengthOverride(std::nullopt);
        } else if (index <= static_cast<int>(kAnodes.size())) {
            const Anode& anode = kAnodes[static_cast<std::size_t>(index - 1)];
            SetWavelengthOverride(Wavelength{anode.mean, &anode});
        }
    });
    connect(instrumentBreadth_, &QLineEdit::editingFinished, this, [this] {
        if (instrumentBreadth_->text().trimmed().isEmpty() &&
            instrumentBox_->currentIndex() != static_cast<int>(InstrumentChoice::kConstant)) {
            return;  // leaving the empty field changes nothing
        }
        // Typing a breadth chooses "Constant breadth" as well, so a number in the field takes
        // effect without a second step. If the field was emptied while that choice is on, the call
        // goes through too and the note asks for a value.
        instrumentBox_->setCurrentIndex(static_cast<int>(InstrumentChoice::kConstant));
        ApplyInstrumentChoice(false);
    });

    connect(breadthBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // No new fit is needed here: a fitted peak holds both its FWHM and its integral breadth,
        // and Correction works out the chosen one when the table asks for it.
        breadth_ = index == 1 ? BreadthChoice::kFwhm : BreadthChoice::kIntegral;
        MarkChanged();
        FillTable();  // the corrected column follows the chosen breadth
    });
    connect(use_, &QPushButton::clicked, this, [this] { UseInAnalysis(); });
    // textEdited is sent for typing only, so the setText calls elsewhere do not come back here.
    // The label of the series entry is kept equal to the field because the legend and the saved
    // session take it from the entry.
    connect(treatment_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (analysed_ >= 0 && analysed_ < static_cast<int>(series_.size())) {
            series_[static_cast<std::size_t>(analysed_)].label = text.toStdString();
            FillSeriesTable();
            UpdateOverlay();
        }
        MarkChanged();
    });
    connect(addPattern_, &QPushButton::clicked, this, [this] { AskAndAddPattern(); });
    connect(analyse_, &QPushButton::clicked, this,
            [this] { SetAnalysed(seriesTable_->currentRow()); });
    connect(removePattern_, &QPushButton::clicked, this,
            [this] { RemoveFromSeries(seriesTable_->currentRow()); });
    connect(offset_, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { SetOverlayOffset(value); });
    connect(normalise_, &QCheckBox::toggled, this, [this](bool on) { SetNormalised(on); });
    // Reached by the user's edits only, because FillSeriesTable blocks the table's signals while
    // it writes. For the analysed row the label is copied to the treatment field; setText sends no
    // textEdited, so the two handlers do not call each other in a circle.
    connect(seriesTable_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (row < 0 || row >= static_cast<int>(series_.size())) {
            return;
        }
        SeriesEntry& entry = series_[static_cast<std::size_t>(row)];
        if (column == 0) {
            entry.shown = seriesTable_->item(row, 0)->checkState() == Qt::Checked;
        } else if (column == 1) {
            entry.label = seriesTable_->item(row, 1)->text().toStdString();
            if (row == analysed_) {
                treatment_->setText(Text(entry.label));
            }
        }
        MarkChanged();
        UpdateOverlay();
    });
    // A pattern dropped onto the window joins the series.
    new FileDropFilter(this, [this](const std::vector<std::string>& paths) { DropFiles(paths); });
    connect(picture_, &QPushButton::clicked, this, [this] {
        if (const auto path = CurrentEnvironment().AskPictureFileName(this, "pattern.svg")) {
            ExportPicture(*path);
        }
    });
    connect(csv_, &QPushButton::clicked, this, [this] {
        if (const auto path = CurrentEnvironment().AskSaveAsName(this, "peaks.csv")) {
            ExportTable(*path);
        }
    });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
}

// Five rows: the file, the options, plot over table, the instrument, the buttons.
void TPatternWindow::CreateLayout() {
    // Every widget placed here has to exist already, and so does menuBar_, which comes from
    // CreateMenus. Labels and fields were tied together by setBuddy earlier, so moving them to
    // another row leaves their Alt keys working.
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar_);

    auto* top = new QHBoxLayout;
    top->addWidget(open_);
    top->addWidget(file_, 1);
    top->addWidget(scanLabel_);
    top->addWidget(scan_);
    top->addWidget(treatmentLabel_);
    top->addWidget(treatment_);
    layout->addLayout(top);

    auto* series = new QHBoxLayout;
    series->addWidget(seriesTable_, 1);
    auto* seriesButtons = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{addPattern_, analyse_, removePattern_}) {
        seriesButtons->addWidget(w);
    }
    auto* overlay = new QHBoxLayout;
    overlay->addWidget(offsetLabel_);
    overlay->addWidget(offset_);
    seriesButtons->addLayout(overlay);
    seriesButtons->addWidget(normalise_);
    seriesButtons->addStretch(1);
    series->addLayout(seriesButtons);
    layout->addLayout(series);

    auto* options = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{d1Label_, d1_, d2Label_, d2_, find_, allBox_, scaleLabel_,
                                         scale_, dAxis_, referenceBox_, reset_}) {
        options->addWidget(w);
    }
    options->addStretch(1);
    layout->addLayout(options);

    layout->addWidget(composition_);
    auto* suggestion = new QHBoxLayout;
    suggestion->addWidget(suggestionNote_, 1);
    suggestion->addWidget(suggestionUse_);
    layout->addLayout(suggestion);

    splitter_->addWidget(plot_);
    splitter_->addWidget(table_);
    // Spare height is shared three parts to the plot and two to the table. The numbers go by
    // position in the splitter, with the plot at 0 and the table at 1.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    layout->addWidget(splitter_, 1);

    auto* instrument = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{wavelengthLabel_, wavelengthBox_}) {
        instrument->addWidget(w);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{instrumentLabel_, instrumentBox_, instrumentFile_,
                                         breadthFieldLabel_, instrumentBreadth_}) {
        instrument->addWidget(w);
    }
    instrument->addWidget(instrumentNote_, 1);
    layout->addLayout(instrument);

    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{breadthLabel_, breadthBox_}) {
        bottom->addWidget(w);
    }
    bottom->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{use_, picture_, csv_, close_}) {
        bottom->addWidget(w);
    }
    layout->addLayout(bottom);
}

// Goes through the box, whose handler sets breadth_, marks the change and fills the table. When
// the box already shows the choice, no signal comes and nothing is done.
void TPatternWindow::SetBreadthChoice(BreadthChoice choice) {
    breadthBox_->setCurrentIndex(choice == BreadthChoice::kFwhm ? 1 : 0);
}

void TPatternWindow::AskInstrumentFile() {
    const std::string filter = "Instrument profiles (*.txt *.instrument);;All files (*)";
    if (const auto path =
            CurrentEnvironment().AskOpenFileName(this, "Open instrument file", filter)) {
        SetInstrumentFile(*path);
    }
}

// Both failures return before anything is stored, so the profile in use and the choice in the box
// stay. On success the profile is stored first: ApplyInstrumentChoice would otherwise find no
// profile and set the box back to the earlier choice.
bool TPatternWindow::SetInstrumentFile(const std::string& path) {
    TextReader reader = TextReader::OpenFile(path);
    if (!reader.opened()) {
        ShowError("Cannot open instrument file \"" + path + "\": " + reader.OpenFailureReason());
        return false;
    }
    const InstrumentFileResult result = ParseInstrumentFile(reader);
    if (!result.ok) {
        ShowError("Cannot read instrument file \"" + path + "\": " + result.error);
        return false;
    }
    fileProfile_ = result.profile;
    fileName_ = path;
    instrumentBox_->setCurrentIndex(static_cast<int>(InstrumentChoice::kFile));
    ApplyInstrumentChoice(false);
    return true;
}

// Turns the choice in the box into instrument_, the profile the corrections use, and a note that
// explains it. applied_ is the last choice that took effect; it is what the box falls back to and
// what sessions and the hand-over record, so those should not read the box.
void TPatternWindow::ApplyInstrumentChoice(bool ask) {
    const auto choice = static_cast<InstrumentChoice>(instrumentBox_->currentIndex());
    if (choice == InstrumentChoice::kFile && !fileProfile_) {
        if (ask) {
            // The dialog leads to SetInstrumentFile, which calls this method again with false and
            // completes the choice. Back here the profile is then set, so the outer call only
            // returns and the choice is not applied twice.
            AskInstrumentFile();  // comes back here when a file is taken
        }
        if (!fileProfile_) {  // cancelled or unreadable: what was chosen stays
            instrumentBox_->setCurrentIndex(static_cast<int>(applied_));
        }
        return;
    }
    applied_ = choice;
    QString note;
    // Cleared before the branches, so a choice that yields no profile leaves no earlier correction
    // in force. Choosing "Constant breadth" with an unreadable number therefore means no
    // correction, although applied_ says constant.
    instrument_.reset();
    if (choice == InstrumentChoice::kFile) {
        instrument_ = fileProfile_;
        note = QFileInfo(QFile::decodeName(fileName_.c_str())).fileName() + QStringLiteral(": ") +
               Text(fileProfile_->note.empty() ? std::string("instrument profile")
                                               : fileProfile_->note);
    } else if (choice == InstrumentChoice::kConstant) {
        // With 0.08 typed, instrument_ becomes a profile of that FWHM at all angles and the note
        // begins "0.08 °2θ at every angle". With "0,08" typed, ReadInstrumentBreadth gives
        // nothing, instrument_ stays empty and the note quotes what was typed.
        const std::string typed = instrumentBreadth_->text().toStdString();
        if (const std::optional<double> value = ReadInstrumentBreadth(typed)) {
            instrument_ = ConstantInstrumentProfile(*value);
            instrument_->note = FormatDecimal(*value, 'g', 9) + " °2θ at every angle";
            note = Text(instrument_->note);
        } else {
            note = typed.empty() ? QStringLiteral("Type the instrument's FWHM in °2θ")
                                 : QStringLiteral(
                                       "\"%1\" is no breadth: type the instrument's "
                                       "FWHM in °2θ above 0 with a decimal point '.'")
                                       .arg(Text(typed));
        }
    }
    if (!instrument_) {
        if (note.isEmpty()) {
            note = QStringLiteral("No instrument correction");
        }
    } else {
        note += QStringLiteral(" — Lorentzian parts subtract, Gaussian parts in quadrature");
    }
    instrumentNote_->setText(note);
    instrumentNote_->setAccessibleDescription(note);
    MarkChanged();
    FillTable();
}

// Without an instrument the three breadths are NAN rather than the measured value, so an
// uncorrected breadth cannot pass for a corrected one. Callers that want the measured breadth have
// to test instrument_ first, as BreadthTexts does.
CorrectedBreadth TPatternWindow::Correction(const FittedPeak& peak) const {
    if (!instrument_) {
        CorrectedBreadth none;
        none.measured = none.instrument = none.corrected = NAN;
        return none;
    }
    return CorrectFittedBreadth(*instrument_, peak, breadth_);
}

void TPatternWindow::ShowError(const std::string& text) {
    MessageBox(0, text, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}

void TPatternWindow::AskAndOpen() {
    const std::string filter = "Patterns (" + std::string(PatternFileGlobs()) + ")";
    if (const auto path = CurrentEnvironment().AskOpenFileName(this, "Open pattern", filter)) {
        OpenPattern(*path);
    }
}

// What a background read brings back. The worker fills it through a shared pointer and the window
// looks at it only after the work has ended, so the pattern shown stays untouched while a file is
// being read.
struct TPatternWindow::PatternRead {
    Pattern pattern;
    std::string error;
    bool ok = false;
    std::string sha256;  // of the bytes read
    std::uint64_t size = 0;
};

// The return value says that the request was taken up, not that the file could be read: the read
// runs in the background and a failure is told later by ShowReadPattern. While other work is under
// way the request waits in the queue.
bool TPatternWindow::OpenPattern(const std::string& path, int block) {
    if (busy_) {
        WhenIdle([this, path, block] { OpenPattern(path, block); });
        return true;
    }
    // No question: the pattern takes the analysed one's place as one step,
    // which Undo takes back with every choice made on the one it replaced;
    // the series, the choices and the analysis stay. The session's file no
    // longer holds what the window shows, so Save asks for a name.
    auto taken = std::make_shared<bool>(false);
    // The function passed in runs only after a read that succeeded, so a bad file leaves the
    // session's file name and the flag alone.
    ReadPattern(path, block, true, [this, taken] {
        *taken = true;
        LeaveSessionFile();
    });
    // A pattern that now is all the window holds, read and fitted with the
    // defaults, is what opening its file again gives back.
    WhenIdle([this, taken] {
        // This step runs after the fit as well as the read. ShowReadPattern starts the fit before
        // the queue is looked at again, so busy_ holds the step back until the fit is done. With
        // other patterns in the series the window holds more than one file can give back, so
        // nothing is settled.
        if (*taken && series_.size() == 1) {
            SettleWork(false);
        }
    });
    return true;
}

// The function taken runs after a successful read but before ShowReadPattern. At that moment
// pattern_ and the choices are still those of the old pattern, which SetAnalysed needs to save
// them, and what taken sets is in place when the new pattern enters the series and is fitted.
void TPatternWindow::ReadPattern(const std::string& path, int block, bool guessLabel,
                                 std::function<void()> taken) {
    if (busy_) {
        WhenIdle([this, path, block, guessLabel, taken] {
            ReadPattern(path, block, guessLabel, taken);
        });
        return;
    }
    auto read = std::make_shared<PatternRead>();
    RunInBackground(
        QStringLiteral("Reading the pattern…"),
        [read, path, block](WorkProgress& progress) {
            PatternOptions options;
            options.block = block;
            // Lets the reader stop within one long file when the user cancels; the flag is asked
            // again afterwards so that a cancelled read does not go on to the checksum.
            options.cancelled = [&progress] { return progress.Cancelled(); };
            read->ok = ReadPatternFile(path, options, read->pattern, read->error);
            if (read->ok && !progress.Cancelled()) {
                std::string digestError;
                // A checksum that cannot be made leaves an empty text and does not turn a good
                // read into a failed one.
                read->sha256 = FileSha256(read->pattern.file, digestError).value_or("");
                std::error_code sizeError;
                read->size = std::filesystem::file_size(read->pattern.file, sizeError);
            }
        },
        [this, read, guessLabel, taken] {
            if (read->ok && taken) {
                taken();
            }
            ShowReadPattern(*read, guessLabel);
        });
}

// Replaces the analysed pattern with the one read and sets off its fit. Fits, starts and use marks
// belong to the old pattern and are reset first. The new one is then shown without peaks, so the
// window has content while the fit runs. A failed read returns at the top and changes nothing.
void TPatternWindow::ShowReadPattern(PatternRead& read, bool guessLabel) {
    if (!read.ok) {
        ShowError(read.error);
        return;
    }
    pattern_ = std::move(read.pattern);
    peaks_ = {};
    searched_ = false;
    start_.fill(NAN);
    used_.fill(true);
    moved_.fill(false);
    patternSha256_ = read.sha256;
    patternSize_ = read.size;
    // The label is guessed from the file only for a pattern the user opens. During a restore, or
    // when a pattern of the series is analysed again, the label is known and a guess would
    // overwrite it.
    if (guessLabel && !restoring_) {
        treatment_->setText(Text(GuessTreatmentLabel(pattern_.file)));
    }
    MarkChanged();
    file_->setText(QFileInfo(QFile::decodeName(pattern_.file.c_str())).fileName() +
                   QStringLiteral(" — %1, %2 points, λ %3 Å (%4)")
                       .arg(Text(pattern_.description))
                       .arg(pattern_.x.size())
                       .arg(Text(FormatDecimal(pattern_.radiation.alpha1, 'g', 7)))
                       .arg(Text(std::string(WavelengthSourceText(pattern_.radiation.source)))));
    if (!pattern_.note.empty()) {  // what the reading could not do, such as make cps counts
        file_->setText(file_->text() + QStringLiteral("; ") + Text(pattern_.note));
    }
    if (!pattern_.blocksNote.empty()) {  // scans the file may have lost at its end
        file_->setText(file_->text() + QStringLiteral("; ") + Text(pattern_.blocksNote));
    }
    file_->setAccessibleDescription(file_->text());
    scan_->clear();
    for (int i = 1; i <= pattern_.blockCount; ++i) {
        scan_->addItem(QStringLiteral("%1 of %2").arg(i).arg(pattern_.blockCount));
    }
    // The block counts from 1 and the box from 0, so block 2 of 3 selects index 1.
    scan_->setCurrentIndex(pattern_.block - 1);
    // An instrument file's sample and instrument, where it names them.
    QString named = Text(pattern_.sample);
    if (!pattern_.instrument.empty()) {
        named += (named.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("(") +
                 Text(pattern_.instrument) + QStringLiteral(")");
    }
    setWindowTitle(QString::fromLatin1(kWindowTitle) + QStringLiteral(" – ") +
                   QFileInfo(QFile::decodeName(pattern_.file.c_str())).fileName() +
                   (named.isEmpty() ? QString() : QStringLiteral(" – ") + named));
    // The analysis' pair replaces whatever the fields hold, and it has to do so before FindPeaks
    // reads them further down. setText sends no editingFinished, so ApplyDSpacings is not called
    // for it.
    if (link_ != nullptr) {
        d1_->setText(Text(link_->D1Text()));
        d2_->setText(Text(link_->D2Text()));
    }
    // The address is the same each time, as pattern_ is a member that is refilled. The call is
    // still needed to tell the plot that the content behind the pointer has changed.
    plot_->SetPattern(&pattern_);
    UpdateUseButton();
    // Copies pattern_ into the series before the fit starts, so the autosave and the session
    // capture that follow find the new pattern there. The fit is asked for quietly: a pattern
    // opened before D1 and D2 are typed shows no message.
    KeepAnalysedEntry();
    Refresh();
    FindPeaks(true);
    WriteAutosave();
}

// The chosen wavelength is put into the converted copy, and pattern_ keeps the radiation its file
// names. Going back to "From the file" therefore needs no new read.
PatternInput TPatternWindow::Input() const {
    PatternInput input = ToPatternInput(pattern_);
    if (wavelengthOverride_) {
        ApplyWavelengthOption(*wavelengthOverride_, input);
    }
    return input;
}

// Makes the box show a wavelength without applying it. No value selects entry 0. An anode has to
// point into kAnodes, because its entry comes from the distance to the start of that table:
// &kAnodes[2] gives entry 3.
void TPatternWindow::ShowWavelengthChoice(const std::optional<Wavelength>& wavelength) {
    int index = 0;
    if (wavelength && wavelength->anode != nullptr) {
        index = static_cast<int>(wavelength->anode - kAnodes.data()) + 1;
    } else if (wavelength) {
        // A single line a session names: shown as one more choice.
        const QString text =
            QStringLiteral("%1 Å").arg(Text(FormatDecimal(wavelength->value, 'g', 9)));
        // Looks for the text first, so putting the same session back again, as undo does, does not
        // add its line a second time.
        index = wavelengthBox_->findText(text);
        if (index < 0) {
            wavelengthBox_->addItem(text);
            index = wavelengthBox_->count() - 1;
        }
    }
    wavelengthBox_->setCurrentIndex(index);
}

// The wavelength changes the d-spacings and where the orders are looked for, so the pattern is
// fitted again. The request is quiet, as nobody asked for a search and D1 and D2 may still be
// empty.
void TPatternWindow::SetWavelengthOverride(const std::optional<Wavelength>& wavelength) {
    wavelengthOverride_ = wavelength;
    ShowWavelengthChoice(wavelength);
    MarkChanged();
    if (!pattern_.x.empty()) {
        FindPeaks(true);
    }
}

// When the box differs, setting it sends toggled, which calls this method again with the box
// already right. The first call then returns, so the peaks are searched once.
void TPatternWindow::SetAllPeaks(bool all) {
    if (allBox_->isChecked() != all) {
        allBox_->setChecked(all);  // comes back here through toggled
        return;
    }
    all_ = all;
    UpdateUseButton();
    FindPeaks();
}

// Peaks without orders cannot be handed over, and neither can the stored fits shown after a failed
// restore, for which pattern_ is empty. Callers have to run this after changing all_ or pattern_.
void TPatternWindow::UpdateUseButton() {
    use_->setEnabled(link_ != nullptr && !all_ && !pattern_.x.empty());
}

// fittedD1_ and fittedD2_ hold the pair of the last finished search, set by ShowFittedOrders, and
// not what the fields last showed. Both sides are 32-bit values read from field text, so the exact
// comparison works: 9.98 and 9.980 count as the same pair.
void TPatternWindow::ApplyDSpacings() {
    const float d1 = ReadFieldNumber(d1_->text().toStdString());
    const float d2 = ReadFieldNumber(d2_->text().toStdString());
    plot_->SetComponents(d1, d2);
    if (d1 == fittedD1_ && d2 == fittedD2_) {
        return;  // leaving a field unchanged refits nothing
    }
    if (link_ != nullptr) {
        // The analysis takes the pair and tells every view, this one among them.
        link_->SetDSpacingFields(d1_->text().toStdString(), d2_->text().toStdString());
    }
    if (d1 != fittedD1_ || d2 != fittedD2_) {
        FindPeaks(true);
    }
}

// Called by the fit listener when the analysis has news. During a restore it does nothing, since
// the session brings its own pair. A refit follows only where orders were searched before and the
// pair differs from the fitted one, so other news from the analysis costs no fit.
void TPatternWindow::FollowAnalysisPair() {
    if (link_ == nullptr || restoring_) {
        return;
    }
    const float d1 = gDSpacingPair.D1;
    const float d2 = gDSpacingPair.D2;
    // The values are compared, not the texts, so a field in which the user typed 9.98 is not
    // rewritten as 9.980 while the number is the same.
    if (ReadFieldNumber(d1_->text().toStdString()) != d1 ||
        ReadFieldNumber(d2_->text().toStdString()) != d2) {
        d1_->setText(Text(FormatFixed3(d1)));
        d2_->setText(Text(FormatFixed3(d2)));
    }
    if (!pattern_.x.empty() && searched_ && !all_ && (d1 != fittedD1_ || d2 != fittedD2_)) {
        FindPeaks(true);
    }
}

// Writes the pair into the fields and continues as if it had been typed, so the analysis hears of
// it and the refit follows by the same path.
void TPatternWindow::UseSuggestedPair() {
    if (!suggestion_.found) {
        return;
    }
    d1_->setText(Text(FormatFixed3(suggestion_.d1)));
    d2_->setText(Text(FormatFixed3(suggestion_.d2)));
    ApplyDSpacings();
}

// The old suggestion is cleared first, so UseSuggestedPair cannot apply one that belonged to
// earlier fits. Only orders that are fitted and marked for use count, and they are judged against
// the fitted pair, because the fields may hold a newer one by now.
void TPatternWindow::UpdateSuggestion() {
    suggestion_ = OrderAssignment{};
    if (!all_ && searched_) {
        std::vector<AssignedReflection> reflections;
        for (const Order l : kOrders) {
            const FittedPeak& p = peaks_[l];
            if (used_[l] && p.status == PeakStatus::kFitted) {
                reflections.push_back({p.order, p.position, ChosenBreadth(p, breadth_), p.d});
            }
        }
        suggestion_ = FindBetterAssignment(reflections, fittedD1_, fittedD2_);
    }
    if (!suggestion_.found) {
        suggestionNote_->hide();
        suggestionUse_->hide();
        return;
    }
    std::string orders;
    for (std::size_t k = 0; k < suggestion_.orders.size(); ++k) {
        orders += (k == 0 ? "" : ", ") + FormatOrderLabel(suggestion_.orders[k]);
    }
    const std::string text =
        "The fitted peaks sit better as orders " + orders + " of D1 " +
        FormatFixed3(suggestion_.d1) + " Å, D2 " + FormatFixed3(suggestion_.d2) + " Å: R " +
        Number(suggestion_.r, 4) + " instead of " +
        (std::isfinite(suggestion_.currentR) ? Number(suggestion_.currentR, 4) : "n/a") +
        ". Check the d-spacings before you use these orders.";
    suggestionNote_->setText(Text(text));
    suggestionNote_->setAccessibleDescription(Text(text));
    suggestionNote_->show();
    suggestionUse_->show();
}

// Merges the requests that come in while work is under way into one refit. If a quiet, a loud and
// another quiet request arrive, refitQuiet_ ends false and one loud refit runs. The queued step
// clears refitPending_ before it starts, so a request made after that can be queued again.
void TPatternWindow::FindPeaks(bool quiet) {
    if (busy_) {
        // One refit after the work under way, quiet only if every ask was.
        refitQuiet_ = refitQuiet_ && quiet;
        if (!refitPending_) {
            refitPending_ = true;
            // A refit the user asked for is an edit of the content shown.
            queued_.push_back({[this] {
                                   refitPending_ = false;
                                   const bool quietRefit = refitQuiet_;
                                   refitQuiet_ = true;
                                   FindPeaksNow(quietRefit);
                               },
                               restoring_ && inStep_ > 0 ? StepKind::kRestore : StepKind::kEdit,
                               true});
        }
        return;
    }
    FindPeaksNow(quiet);
}

// Runs one piece of work at a time; callers have to see to it that busy_ is false. The work
// function may touch only what it was given, while apply runs back in the window. If the work did
// not finish, apply is skipped and the window keeps what it showed, but the queue still goes on.
void TPatternWindow::RunInBackground(const QString& label, std::function<void(WorkProgress&)> work,
                                     std::function<void()> apply) {
    busy_ = true;
    stop_->setEnabled(true);
    worker_->Start(label, std::move(work), [this, apply = std::move(apply)](bool finished) {
        // Cleared before apply, because apply often starts the next work: a read starts its fit.
        // If busy_ were still set, that fit would be put in the queue behind steps that expect it
        // to be done.
        busy_ = false;
        stop_->setEnabled(false);
        if (finished) {
            // While inStep_ is above 0 the code runs as part of the window's own work, not from a
            // user's event. MarkChanged and the choice of StepKind tell the two apart by it, so it
            // has to be raised around apply and around every queued step.
            ++inStep_;
            apply();  // may start the next work, which the queue then waits for
            --inStep_;
        }
        RunQueuedEdits();
    });
}

void TPatternWindow::CancelWork() {
    worker_->Cancel();
}

// For steps that belong to an operation already begun, such as the settling after a read. They
// survive DropQueuedEdits. A step queued by the restore itself is marked kRestore, so
// RunQueuedEdits can let it pass ahead of what the user asked for.
void TPatternWindow::WhenIdle(std::function<void()> step) {
    if (busy_) {
        queued_.push_back(
            {std::move(step), restoring_ && inStep_ > 0 ? StepKind::kRestore : StepKind::kStep});
    } else {
        step();
    }
}

// For what the user asks of the content on show. Such a step is dropped when another session
// replaces that content, so follow-up steps that must run belong in WhenIdle instead.
void TPatternWindow::EditWhenIdle(std::function<void()> edit) {
    if (busy_) {
        queued_.push_back({std::move(edit), StepKind::kEdit});
    } else {
        edit();
    }
}

// The partition is stable, so the steps that stay keep their order: from step, edit, restore step,
// edit the two edits go and 2 is returned. If a refit was among them its flag is cleared, since
// FindPeaks would otherwise take it as still waiting and not queue another.
int TPatternWindow::DropQueuedEdits() {
    const auto kept =
        std::stable_partition(queued_.begin(), queued_.end(),
                              [](const QueuedStep& step) { return step.kind != StepKind::kEdit; });
    const int dropped = static_cast<int>(queued_.end() - kept);
    if (std::any_of(kept, queued_.end(), [](const QueuedStep& step) { return step.refit; })) {
        refitPending_ = false;  // a later FindPeaks queues one again
        refitQuiet_ = true;
    }
    queued_.erase(kept, queued_.end());
    return dropped;
}

// Works through the queue until it is empty or a step starts background work; the end of that work
// calls this again. When nothing is left, a waiting undo step is taken and settled is sent, so
// that signal means that reads, fits and queued steps are all done.
void TPatternWindow::RunQueuedEdits() {
    while (!busy_ && !queued_.empty()) {
        // While a session is restored, what was asked for meanwhile waits for
        // its steps: done in between, an edit would be undone by the session's
        // choices and counted as saved with it, and an open would be mixed
        // into the restored content.
        auto next = queued_.begin();
        if (restoring_) {
            next = std::find_if(queued_.begin(), queued_.end(), [](const QueuedStep& step) {
                return step.kind == StepKind::kRestore;
            });
            if (next == queued_.end()) {
                next = queued_.begin();  // no step of it left to wait for
            }
        }
        // Moved out and erased before it runs, because the step may add to the queue itself and
        // that would make the iterator invalid.
        std::function<void()> step = std::move(next->run);
        queued_.erase(next);
        ++inStep_;
        step();
        --inStep_;
    }
    if (!busy_ && queued_.empty()) {
        if (undoPending_) {
            CommitUndoStep();  // the action that waited for the work is done
        }
        emit settled();
    }
}

namespace {

// Options of the fit's own, with the progress that also carries Cancel.
PeakFitOptions FitOptions(WorkProgress& progress, const std::vector<PhaseReflection>& lines) {
    // The progress function keeps a reference to the worker's progress object, so these options
    // may be used only inside the work function they were made in. Returning false is how the fit
    // is told to stop.
    PeakFitOptions options;
    options.referenceLines = lines;
    options.progress = [&progress](std::size_t done, std::size_t total) {
        progress.Report(done, total);
        return !progress.Cancelled();
    };
    return options;
}

}  // namespace

// The table is read again each time, so an edited reference_lines.dat counts
// at the next fit; the components follow D1 and D2.
void TPatternWindow::UpdateReferenceLines(double d1, double d2) {
    const ReferenceLineTable table = LoadProgramReferenceLines();
    // A table's bad lines are named where the lines are switched on.
    QString tip = QStringLiteral(
        "Marks the other phases' reflections of reference_lines.dat and the components' orders");
    for (const std::string& problem : table.problems) {
        tip += QLatin1Char('\n') + QString::fromStdString(problem);
    }
    referenceBox_->setToolTip(tip);
    referenceBox_->setAccessibleDescription(tip);
    // With both spacings above 0 the components' own lines are added to those of the table;
    // otherwise, and also for NAN, the table's lines stand alone.
    referenceLines_ =
        d1 > 0 && d2 > 0 ? ReferenceLinesForPair(table.lines, d1, d2, gMineralTable) : table.lines;
    // The box decides about the drawing only. referenceLines_ is filled whether or not the box is
    // checked, because FindPeaksNow and FitStart pass it to the fits.
    plot_->SetReferenceLines(referenceBox_->isChecked() && !pattern_.x.empty()
                                 ? ReferenceLineMarks(referenceLines_, FitWavelength())
                                 : std::vector<DiffractogramLine>());
}

// Gives the address of the member, which UpdateReferenceLines fills anew, so callers should use it
// at once and not keep it. With the box off the result is nullptr.
const std::vector<PhaseReflection>* TPatternWindow::ShownReferenceLines() const {
    return referenceBox_->isChecked() ? &referenceLines_ : nullptr;
}

// Starts the search in one of two forms: all peaks without orders, or orders 1 to 8 of the pair in
// the fields. Callers that may meet running work should use FindPeaks, because this method does
// not look at busy_.
void TPatternWindow::FindPeaksNow(bool quiet) {
    const double d1 = FieldNumber(d1_);
    const double d2 = FieldNumber(d2_);
    plot_->SetComponents(d1, d2);
    if (pattern_.x.empty()) {
        return;
    }
    // The fit works on its own copy: the window's pattern may change meanwhile.
    auto input = std::make_shared<const PatternInput>(Input());
    UpdateReferenceLines(d1, d2);
    // A copy for the worker, since the member may be rebuilt by a click on the reference box while
    // the fit runs.
    auto lines = std::make_shared<const std::vector<PhaseReflection>>(referenceLines_);
    auto result = std::make_shared<PeakFitResult>();
    if (all_) {
        RunInBackground(
            QStringLiteral("Fitting every peak…"),
            [input, result, lines](WorkProgress& progress) {
                *result = FitAllPeaks(*input, FitOptions(progress, *lines));
            },
            [this, result] {
                if (!result->error.empty()) {
                    ShowError(pattern_.file + ": " + result->error);
                }
                // Stored after an error as well, so the list on show belongs to this search and
                // not to the one before.
                allPeaks_ = result->peaks;
                Refresh();
            });
        return;
    }
    // Written with ! and > so that NAN is refused along with zero and negative values. A quiet
    // request ends here without a word.
    if (!(d1 > 0) || !(d2 > 0)) {
        if (!quiet) {
            ShowError("Type D1 and D2 (Å) above 0 to find the orders.");
        }
        return;
    }
    // d1 and d2 travel with the work, so ShowFittedOrders records the pair that was fitted even if
    // the fields were edited meanwhile.
    RunInBackground(
        QStringLiteral("Fitting the orders…"),
        [input, result, lines, d1, d2](WorkProgress& progress) {
            *result = FitBasalPeaks(*input, d1, d2, {1, 2, 3, 4, 5, 6, 7, 8},
                                    FitOptions(progress, *lines));
        },
        [this, result, d1, d2] { ShowFittedOrders(*result, d1, d2); });
}

// Takes over the result of a whole search. moved_ is cleared because the search chose its own
// starts, so a session no longer saves the earlier picks. The fitted pair is stored before
// Refresh, as the composition is worked out from it.
void TPatternWindow::ShowFittedOrders(const PeakFitResult& result, double d1, double d2) {
    searched_ = true;
    moved_.fill(false);
    MarkChanged();
    fittedD1_ = static_cast<float>(d1);
    fittedD2_ = static_cast<float>(d2);
    if (!result.error.empty()) {
        ShowError(pattern_.file + ": " + result.error);
    }
    // Rows are placed by the order a peak carries, not by its place in the result. Order::Of gives
    // nothing for a number that is no order, and such a row is skipped. An order that was not
    // fitted gets a blank start rather than the place that led nowhere.
    for (std::size_t i = 0; i < result.peaks.size() && i < PerOrder<FittedPeak>::size(); ++i) {
        const FittedPeak& peak = result.peaks[i];
        if (const std::optional<Order> l = Order::Of(peak.order)) {
            peaks_[*l] = peak;
            start_[*l] = peak.status == PeakStatus::kFitted ? peak.start : NAN;
        }
    }
    Refresh();
    UpdateSuggestion();
    WriteAutosave();
}

// The way in for the user's own picks, from a dragged marker or the start column. It queues the
// pick as an edit, which is dropped if a session then replaces the pattern. ApplyOrderChoices
// calls FitStart directly, so its starts are queued as steps of the restore.
void TPatternWindow::MoveStart(int order, double twoTheta) {
    if (busy_) {
        EditWhenIdle([this, order, twoTheta] { FitStart(order, twoTheta); });
        return;
    }
    FitStart(order, twoTheta);
}

// Fits one order again and leaves the others alone. With kStartReach at 0.5, a start of 26.60 is
// looked for between 26.10 and 27.10 °2θ. Peaks without orders and a pattern without points are
// refused here, which also covers the stored fits of a session that was not read.
void TPatternWindow::FitStart(int order, double twoTheta) {
    if (busy_) {
        WhenIdle([this, order, twoTheta] { FitStart(order, twoTheta); });
        return;
    }
    if (all_ || order < 1 || order > kOrderCount || pattern_.x.empty() ||
        !std::isfinite(twoTheta)) {
        return;
    }
    auto input = std::make_shared<const PatternInput>(Input());
    auto peak = std::make_shared<FittedPeak>();
    // The user's own pick is taken whatever line it is at; the row says which.
    PeakFitOptions options;
    options.referenceLines = referenceLines_;
    RunInBackground(
        QStringLiteral("Fitting the order…"),
        [input, peak, order, twoTheta, options](WorkProgress&) {
            *peak = FitPeakInRange(*input, twoTheta - kStartReach, twoTheta + kStartReach, order,
                                   options);
        },
        [this, peak, order, twoTheta] {
            // The start is written when the fit is done, so cancelling leaves the earlier start
            // and its peak together. moved_ marks the start as the user's, and CaptureChoices
            // saves only starts marked so.
            const Order i(order);
            start_[i] = twoTheta;
            moved_[i] = true;
            MarkChanged();
            peak->order = order;
            peaks_[i] = *peak;
            Refresh();
            WriteAutosave();
        });
}

// The line that the reference marks and d-spacings go by: the first line of the chosen wavelength,
// or the file's own. Input puts the same choice into the fit, so marks and fits agree.
double TPatternWindow::FitWavelength() const {
    return wavelengthOverride_ ? FirstLineOf(*wavelengthOverride_) : pattern_.radiation.alpha1;
}

// Brings composition, table and plot in line with the current fits and choices. A wavelength of 0
// tells the plot to use the pattern's own. The last call switches the plot between numbered peaks
// and orders, with nullptr meaning the orders.
void TPatternWindow::Refresh() {
    plot_->SetWavelength(wavelengthOverride_ ? FitWavelength() : 0.0);
    UpdateComposition();
    FillTable();
    plot_->SetPeaks(&peaks_, &used_);
    plot_->SetAllPeaks(all_ ? &allPeaks_ : nullptr);
}

// Builds all the cells anew from the fits. filling_ is on meanwhile, because each setItem sends
// cellChanged and TableChanged would take it for an edit and start fits. The three instrument
// columns are hidden, not left out, so the column numbers stay the same.
void TPatternWindow::FillTable() {
    filling_ = true;
    const bool corrected = instrument_.has_value();
    for (int column : {kInstrumentColumn, kCorrectedColumn, kCorrectionColumn}) {
        table_->setColumnHidden(column, !corrected);
    }
    const bool fwhm = breadth_ == BreadthChoice::kFwhm;
    table_->horizontalHeaderItem(kInstrumentColumn)
        ->setText(fwhm ? QStringLiteral("Instrument FWHM (°2θ)")
                       : QStringLiteral("Instrument int. breadth (°2θ)"));
    table_->horizontalHeaderItem(kCorrectedColumn)
        ->setText(fwhm ? QStringLiteral("Corrected FWHM (°2θ)")
                       : QStringLiteral("Corrected int. breadth (°2θ)"));
    const int rows = all_ ? static_cast<int>(allPeaks_.size()) : kOrderCount;
    table_->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const std::size_t i = static_cast<std::size_t>(row);
        const FittedPeak& peak = all_ ? allPeaks_[i] : peaks_[Order::AtRow(row)];
        const bool fitted = peak.status == PeakStatus::kFitted;
        auto* use = new QTableWidgetItem;
        use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // In the list of all peaks the box is shown unchecked and is not enabled, and TableChanged
        // ignores that mode as well.
        if (all_) {
            use->setFlags(Qt::ItemIsSelectable);  // peaks without orders go nowhere
            use->setCheckState(Qt::Unchecked);
        } else {
            use->setCheckState(used_[Order::AtRow(row)] ? Qt::Checked : Qt::Unchecked);
            use->setData(Qt::AccessibleTextRole, QStringLiteral("Use order 00%1").arg(row + 1));
        }
        table_->setItem(row, kUseColumn, use);
        auto cell = [&](int column, const std::string& text, bool editable = false) {
            auto* item = new QTableWidgetItem(Text(text));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable) {
                flags |= Qt::ItemIsEditable;
            }
            item->setFlags(flags);
            table_->setItem(row, column, item);
        };
        cell(kOrderColumn, all_ ? "#" + std::to_string(row + 1) : FormatOrderLabel(row + 1));
        // The start can be typed only where a fit can follow: in the list of orders and with a
        // pattern that has points.
        cell(kStartColumn, all_ ? Number(peak.start, 3) : Number(start_[Order::AtRow(row)], 3),
             !all_ && !pattern_.x.empty());
        cell(kPositionColumn, fitted ? Number(peak.position, 4) : "");
        cell(kPositionSigmaColumn, fitted ? Number(peak.sigma.position, 4) : "");
        cell(kDColumn, fitted ? Number(peak.d, 4) : "");
        cell(kFwhmColumn, fitted ? Number(peak.fwhm, 4) : "");
        cell(kFwhmSigmaColumn, fitted ? Number(peak.sigma.fwhm, 4) : "");
        cell(kBreadthColumn, fitted ? Number(peak.integralBreadth, 4) : "");
        cell(kBreadthSigmaColumn, fitted ? Number(peak.sigma.integralBreadth, 4) : "");
        cell(kEtaColumn, fitted ? Number(peak.eta, 3) : "");
        const CorrectedBreadth c = Correction(peak);
        // A breadth the correction leaves nothing of has a status, no number.
        cell(kInstrumentColumn, corrected && fitted ? Number(c.instrument, 4) : "");
        cell(kCorrectedColumn, corrected && fitted ? Number(c.corrected, 4) : "");
        cell(kCorrectionColumn, corrected ? CorrectionText(peak, c) : "");
        // Before the first search the status stays blank, as the default status of an untouched
        // peak would read like a result. A full text has the form status, then ": reason", then
        // the notes joined by commas.
        std::string status =
            all_ || searched_ ? std::string(PeakStatusText(peak.status)) : std::string();
        if (!peak.reason.empty()) {
            status += ": " + peak.reason;
        }
        for (const std::string& note : peak.notes) {
            status += ", " + note;
        }
        // Every peak the order passed over, and why, where a reader of the row looks.
        for (const PassedCandidate& candidate : peak.passedOver) {
            // Candidates that the notes already name are left out here, so the row does not list
            // them twice.
            if (!candidate.inNotes) {
                status += ", " + PassedCandidateText(candidate);
            }
        }
        cell(kStatusColumn, status);
    }
    filling_ = false;
}

// Handles the two columns a user can change. Changes made by FillTable and those in the list of
// all peaks are turned away at the top, since a row there is not an order and Order::AtRow would
// mark the wrong thing.
void TPatternWindow::TableChanged(int row, int column) {
    if (filling_ || all_ || row < 0 || row >= kOrderCount) {
        return;
    }
    if (column == kUseColumn && restoring_) {
        // The session's choices are put back after its fits: switched then,
        // the box would be switched back.
        const Order l = Order::AtRow(row);
        const bool used = table_->item(row, column)->checkState() == Qt::Checked;
        EditWhenIdle([this, l, used] {
            used_[l] = used;
            MarkChanged();
            Refresh();
        });
    } else if (column == kUseColumn) {
        used_[Order::AtRow(row)] = table_->item(row, column)->checkState() == Qt::Checked;
        MarkChanged();
        plot_->SetPeaks(&peaks_, &used_);
    } else if (column == kStartColumn) {
        const std::string text = table_->item(row, column)->text().toStdString();
        const double start = ReadFieldNumber(text);
        // Row 0 is order 1, hence the + 1. For a text that is no number above 0 the table is
        // written again from start_, which puts the earlier start back in the cell.
        if (start > 0) {
            MoveStart(row + 1, start);
        } else {
            FillTable();
        }
    }
}

// An order gets a position only if it is marked for use, fitted and, with an instrument, still has
// a breadth after the correction. BreadthTexts leaves the same orders blank, so the analysis is
// not given a position without its breadth.
PerOrder<std::string> TPatternWindow::PositionTexts() const {
    PerOrder<std::string> texts;
    for (const Order l : kOrders) {
        if (!all_ && used_[l] && peaks_[l].status == PeakStatus::kFitted &&
            (!instrument_ || std::isfinite(Correction(peaks_[l]).corrected))) {
            texts[l] = Number(peaks_[l].position, 4);
        }
    }
    return texts;
}

// Gives the corrected breadth when an instrument is set, otherwise the measured one of the chosen
// kind, to four decimals. Number turns the NAN of a correction that leaves nothing into an empty
// text.
PerOrder<std::string> TPatternWindow::BreadthTexts() const {
    PerOrder<std::string> texts;
    for (const Order l : kOrders) {
        if (all_ || !used_[l] || peaks_[l].status != PeakStatus::kFitted) {
            continue;
        }
        if (instrument_) {
            texts[l] = Number(Correction(peaks_[l]).corrected, 4);  // empty where none is left
        } else {
            texts[l] = Number(
                breadth_ == BreadthChoice::kFwhm ? peaks_[l].fwhm : peaks_[l].integralBreadth, 4);
        }
    }
    return texts;
}

PerOrder<double> TPatternWindow::BreadthErrors() const {
    PerOrder<double> errors;
    // NAN stands for "no error known" and is the default for every order, so the loop only has to
    // fill the orders that qualify.
    errors.fill(NAN);
    // The fit's σ is the measured breadth's; a corrected breadth has none of
    // its own, and passing the measured one would weight it wrongly.
    for (const Order l : kOrders) {
        if (!all_ && !instrument_ && used_[l] && peaks_[l].status == PeakStatus::kFitted) {
            errors[l] = breadth_ == BreadthChoice::kFwhm ? peaks_[l].sigma.fwhm
                                                         : peaks_[l].sigma.integralBreadth;
        }
    }
    return errors;
}

// Hands over fields, errors, wavelength and origin in one go, so that the analysis holds one
// consistent set. If a fit is under way the request waits and takes that fit's result. The
// positions, breadths and errors leave out the same unused and unfitted orders.
void TPatternWindow::UseInAnalysis() {
    if (busy_) {
        EditWhenIdle([this] { UseInAnalysis(); });  // hands over what the fit gives
        return;
    }
    if (link_ != nullptr && !all_) {
        MarkChanged();
        link_->SetPeakFields(PositionTexts(), BreadthTexts());
        link_->SetBreadthStandardErrors(BreadthErrors());
        link_->SetPatternWavelength(wavelengthOverride_ ? wavelengthOverride_
                                                        : PatternWavelength(pattern_.radiation));
        link_->SetPeakOrigin(HandedOrigin());
        // The report names where these peaks came from.
        const PatternInput fitted = Input();
        // The session is captured after the hand-over, because CaptureSession asks link_ for the
        // analysis' state and origin and should find the ones just set.
        KeepPatternPeakSource(PeakSourceOf(CaptureSession(), pattern_, peaks_, instrument_, &fitted,
                                           ShownReferenceLines()));
    }
}

// Describes where the handed peaks came from. It takes its orders from PositionTexts, so it lists
// the ones that were handed over and leaves out those with a blank position.
PeakOrigin TPatternWindow::HandedOrigin() const {
    PeakOrigin origin;
    origin.patternFile = pattern_.file;
    origin.sha256 = patternSha256_;
    origin.treatment = treatment_->text().toStdString();
    origin.breadth = breadth_ == BreadthChoice::kFwhm ? "fwhm" : "integral";
    origin.instrument = applied_ == InstrumentChoice::kFile       ? "file"
                        : applied_ == InstrumentChoice::kConstant ? "constant"
                                                                  : "none";
    origin.instrumentFile = applied_ == InstrumentChoice::kFile ? fileName_ : std::string();
    origin.instrumentFileKnown = fileProfile_.has_value();
    const PerOrder<std::string> positions = PositionTexts();
    for (const Order l : kOrders) {
        if (positions[l].empty()) {
            continue;  // not handed over
        }
        const FittedPeak& p = peaks_[l];
        // Both positions are kept: the handed one, rounded to the field's four decimals, and the
        // fitted one. A fit at 26.64237 is recorded as 26.6424 and 26.64237, so the rounding is
        // not mistaken for an edit.
        origin.reflections.push_back({l.Number(), ReadFieldNumber(positions[l]), p.position,
                                      p.expectedLow, p.expectedHigh, p.d, p.sigma.d});
    }
    return origin;
}

// Writes the rows the table shows, with more digits and with height and area added. The instrument
// columns appear only when a correction is on, so the number of columns can be 14 or 17. In the
// list of all peaks the order is left empty and "used" reads no.
std::string TPatternWindow::TableCsv() const {
    QString csv = QStringLiteral(
        "order,position_2theta_deg,d_A,fwhm_2theta_deg,integral_breadth_2theta_deg,height_counts,"
        "area_counts_2theta_deg,eta,sigma_position_2theta_deg,sigma_fwhm_2theta_deg,"
        "sigma_integral_breadth_2theta_deg,start_2theta_deg,used,status");
    if (instrument_) {
        const QString chosen = breadth_ == BreadthChoice::kFwhm
                                   ? QStringLiteral("fwhm")
                                   : QStringLiteral("integral_breadth");
        csv += QStringLiteral(",instrument_%1_2theta_deg,corrected_%1_2theta_deg,correction")
                   .arg(chosen);
    }
    csv += QLatin1Char('\n');
    const int rows = all_ ? static_cast<int>(allPeaks_.size()) : kOrderCount;
    for (int l = 1; l <= rows; ++l) {
        const std::size_t i = static_cast<std::size_t>(l - 1);
        const FittedPeak& p = all_ ? allPeaks_[i] : peaks_[Order(l)];
        const bool fitted = p.status == PeakStatus::kFitted;
        auto value = [&](double v) { return Text(fitted ? CsvNumber(v) : std::string()); };
        std::string status =
            all_ || searched_ ? std::string(PeakStatusText(p.status)) : std::string();
        if (!p.reason.empty()) {
            status += ": " + p.reason;
        }
        for (const std::string& note : p.notes) {
            status += ", " + note;
        }
        // The status goes in with the last arg call. Inserted earlier, a text such as "%12" inside
        // it would be taken as a place to fill.
        csv += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14\n")
                   .arg(all_ ? QString() : QString::number(l))
                   .arg(value(p.position), value(p.d), value(p.fwhm), value(p.integralBreadth),
                        value(p.height), value(p.area), value(p.eta), value(p.sigma.position),
                        value(p.sigma.fwhm))
                   .arg(value(p.sigma.integralBreadth),
                        Text(CsvNumber(all_ ? p.start : start_[Order(l)])),
                        !all_ && used_[Order(l)] ? QStringLiteral("yes") : QStringLiteral("no"),
                        CsvField(status));
        if (instrument_) {
            // Takes off the line feed just written, so the three instrument fields join the same
            // row.
            csv.chop(1);
            const CorrectedBreadth c = Correction(p);
            csv +=
                QStringLiteral(",%1,%2,%3\n")
                    .arg(value(c.instrument), value(c.corrected), CsvField(CorrectionText(p, c)));
        }
    }
    return csv.toStdString();
}

bool TPatternWindow::ExportTable(const std::string& path) {
    const WriteResult written = WriteFileAtomically(path, TableCsv());
    if (!written.ok) {
        ShowWriteFailure(0, path, kProgramCaption, written.error);
    }
    return written.ok;
}

// The ending of the name decides the format, so it is checked before the picture is drawn. The
// picture is recorded anew at the fixed export size and shows the range now in view, whatever the
// size of the window.
bool TPatternWindow::ExportPicture(const std::string& path) {
    if (!PictureFormatForPath(path)) {
        ShowError(path + ": a picture is saved as .svg, .png or .pdf");
        return false;
    }
    const WriteResult written = SavePicture(plot_->Picture(kPictureWidth, kPictureHeight), path);
    if (!written.ok) {
        ShowWriteFailure(0, path, kProgramCaption, written.error);
    }
    return written.ok;
}

void TPatternWindow::CopyPicture() {
    auto block = std::make_unique<MetafilePict>();
    block->hMF = std::make_unique<Metafile>(plot_->Picture(kPictureWidth, kPictureHeight));
    // The chain stops at the first step that fails, and copied is true only if all three worked.
    // The block moves into SetClipboardData, so it must not be used after this statement.
    const bool copied =
        OpenClipboard(0) && EmptyClipboard() && SetClipboardData(CF_METAFILEPICT, std::move(block));
    CloseClipboard();
    if (!copied) {
        ShowError("The picture could not be put on the clipboard.");
    }
}

// The plot's menu: the analysis' own views, as the breadth-Q plot's menu
// offers them, and the pattern's picture.
void TPatternWindow::ShowPlotMenu(const QPoint& position) {
    // The menu runs its own event loop, in which this window can be closed and destroyed. The
    // pointer turns null in that case, and the method then returns without touching a member.
    const QPointer<TPatternWindow> self(this);
    QMenu menu(plot_);
    QAction* details = menu.addAction(QString::fromUtf8(kDetailsMenuText));
    QAction* surface = menu.addAction(QString::fromUtf8(kSurfaceMenuText));
    QAction* report = menu.addAction(QString::fromUtf8(kExportReportMenuText));
    // The greyed entries cannot be chosen, so the branches below may use link_ without testing it.
    for (QAction* action : {details, surface, report}) {
        action->setEnabled(link_ != nullptr);
    }
    menu.addSeparator();
    QAction* copy = menu.addAction(QString::fromUtf8(kCopyPictureMenuText));
    QAction* save = menu.addAction(QString::fromUtf8(kSavePictureMenuText));
    QAction* chosen = menu.exec(plot_->mapToGlobal(position));
    if (self.isNull() || chosen == nullptr) {
        return;
    }
    if (chosen == details) {
        link_->ShowFitDetails();
    } else if (chosen == surface) {
        link_->ShowRefinementSurface();
    } else if (chosen == report) {
        link_->ExportFitReport();
    } else if (chosen == copy) {
        CopyPicture();
    } else if (chosen == save) {
        // Uses the button, so the file dialog and the export behind it are the same from both
        // places.
        picture_->click();
    }
}

namespace {

// Taken by the row in the series, modulo the six entries, both in the table and for the drawn
// curves. A file's name and its curve therefore match, and the seventh pattern has the first
// colour again.
constexpr Rgb kSeriesColours[] = {{31, 119, 180},  {230, 120, 20}, {44, 150, 44},
                                  {148, 103, 189}, {140, 86, 75},  {200, 60, 160}};

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string LegendOf(const TPatternWindow::SeriesEntry& entry) {
    const std::string name = FileNameOf(entry.pattern.file);
    return entry.label.empty() ? name : entry.label + " — " + name;
}

// Starts at 0, so an empty pattern gives 0. UpdateOverlay tests for that before it divides.
double Tallest(const std::vector<double>& counts) {
    double tallest = 0.0;
    for (double c : counts) {
        tallest = std::max(tallest, c);
    }
    return tallest;
}

}  // namespace

// Puts a copy of pattern_ into its place in the series, or at the end when nothing is analysed
// yet. The shown mark of the old entry is carried over. Stored choices are not, as the window
// itself holds those of the analysed pattern until SetAnalysed saves them.
void TPatternWindow::KeepAnalysedEntry() {
    // The plot's overlay points into the entries of series_. Adding, removing or replacing an
    // entry can move or free that storage, so the overlay is emptied first and built again by
    // UpdateOverlay at the end.
    plot_->SetOverlay({}, "");  // the series' storage may move
    SeriesEntry entry;
    entry.pattern = pattern_;
    entry.label = treatment_->text().toStdString();
    entry.sha256 = patternSha256_;
    entry.size = patternSize_;
    if (analysed_ >= 0 && analysed_ < static_cast<int>(series_.size())) {
        entry.shown = series_[static_cast<std::size_t>(analysed_)].shown;
        series_[static_cast<std::size_t>(analysed_)] = std::move(entry);
    } else {
        series_.push_back(std::move(entry));
        analysed_ = static_cast<int>(series_.size()) - 1;
    }
    FillSeriesTable();
    UpdateOverlay();
}

void TPatternWindow::AddPatterns(const std::vector<std::string>& paths) {
    AddToSeries(paths, std::string());
}

// Sorts the dropped paths into patterns, sessions and refusals. A single session dropped alone is
// opened. Two sessions dropped with a pattern add the pattern and refuse both sessions. The
// refusals travel with the read, so they and the files that cannot be read come in one message.
void TPatternWindow::DropFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> patterns;
    std::vector<std::string> sessions;
    std::string refused;
    auto refuse = [&refused](const std::string& path, const std::string& why) {
        refused += (refused.empty() ? "" : "\n") + path + ": " + why;
    };
    for (const std::string& path : paths) {
        // Looked at before anything reads it: reading a FIFO would wait.
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (error || !std::filesystem::exists(status)) {
            refuse(path, "not found");
        } else if (std::filesystem::is_directory(status)) {
            refuse(path, "a folder, not a file");
        } else if (!std::filesystem::is_regular_file(status)) {
            refuse(path, "not a regular file");
        } else if (IsSessionFile(path)) {
            sessions.push_back(path);
        } else if (InSeries(path)) {
            refuse(path, "already in the series");
        } else {
            patterns.push_back(path);
        }
    }
    if (sessions.size() == 1 && patterns.empty() && refused.empty()) {
        OpenSession(sessions.front());
        return;
    }
    for (const std::string& session : sessions) {
        refuse(session, "a session opens alone: drop it by itself");
    }
    if (!patterns.empty()) {
        AddToSeries(patterns, refused);
    } else if (!refused.empty()) {
        ShowError(refused);
    }
}

// Asks the file system whether two paths lead to the same file, so a link or a relative path to a
// file of the series is recognised as well. The error_code form gives false for a file that has
// gone since, where the other form would throw.
bool TPatternWindow::InSeries(const std::string& path) const {
    std::error_code error;
    return std::any_of(series_.begin(), series_.end(), [&](const SeriesEntry& entry) {
        return std::filesystem::equivalent(entry.pattern.file, path, error);
    });
}

struct TPatternWindow::SeriesRead {
    std::vector<SeriesEntry> entries;
    std::string failures;
};

// Reads all the files in one piece of work. A file that cannot be read adds a line to failures and
// the rest go on. Whether the window was empty is noted before the read, because afterwards the
// series would already hold something.
void TPatternWindow::AddToSeries(const std::vector<std::string>& paths, std::string failures) {
    if (busy_) {
        EditWhenIdle([this, paths, failures] { AddToSeries(paths, failures); });
        return;
    }
    const bool fresh = !HoldsAnything();
    auto read = std::make_shared<SeriesRead>();
    read->failures = std::move(failures);
    RunInBackground(
        QStringLiteral("Reading the patterns…"),
        [read, paths](WorkProgress& progress) {
            for (std::size_t k = 0; k < paths.size() && !progress.Cancelled(); ++k) {
                progress.Report(k, paths.size());
                const std::string& path = paths[k];
                SeriesEntry entry;
                std::string error;
                PatternOptions options;
                options.cancelled = [&progress] { return progress.Cancelled(); };
                if (!ReadPatternFile(path, options, entry.pattern, error)) {
                    read->failures += (read->failures.empty() ? "" : "\n") + error;
                    continue;
                }
                entry.label = GuessTreatmentLabel(path);
                std::string digestError;
                entry.sha256 = FileSha256(entry.pattern.file, digestError).value_or("");
                std::error_code sizeError;
                entry.size = std::filesystem::file_size(entry.pattern.file, sizeError);
                read->entries.push_back(std::move(entry));
            }
        },
        [this, read] { AddReadPatterns(*read); });
    // Patterns added to an empty window, read and fitted with the defaults,
    // are what opening them again gives back.
    if (fresh) {
        // Queued behind the read and everything it sets off, so the analysed pattern is read again
        // and fitted before the content counts as settled. If none of the files could be read the
        // series is empty and nothing is settled.
        WhenIdle([this] {
            if (!series_.empty()) {
                SettleWork(false);
            }
        });
    }
}

// Adds the entries and, if no pattern is analysed yet, chooses one: the first new entry with a
// glycolated label, else the first new entry. With labels AD, EG and 550 °C the second is taken. A
// pattern already under analysis keeps its place.
void TPatternWindow::AddReadPatterns(SeriesRead& read) {
    plot_->SetOverlay({}, "");  // the series' storage may move
    const std::size_t first = series_.size();
    const bool added = !read.entries.empty();
    for (SeriesEntry& entry : read.entries) {
        series_.push_back(std::move(entry));
    }
    if (added) {
        MarkChanged();
    }
    if (analysed_ < 0 && added) {
        std::size_t chosen = first;
        for (std::size_t k = first; k < series_.size(); ++k) {
            if (IsGlycolatedLabel(series_[k].label)) {
                chosen = k;
                break;
            }
        }
        SetAnalysed(static_cast<int>(chosen));
    } else {
        FillSeriesTable();
        UpdateOverlay();
    }
    if (!read.failures.empty()) {
        // Shown last, so the patterns that could be read are in the series before the message box
        // waits for an answer.
        ShowError(read.failures);
    }
}

void TPatternWindow::AskAndAddPattern() {
    const std::string filter = "Patterns (" + std::string(PatternFileGlobs()) + ")";
    if (const auto path = CurrentEnvironment().AskOpenFileName(this, "Add pattern", filter)) {
        AddPatterns({*path});
    }
}

// Switches the analysis to another entry. The entry's values are copied before the read, because
// series_ may change while it runs. Everything that replaces the old state is inside the function
// passed to ReadPattern, so an unreadable file changes nothing.
void TPatternWindow::SetAnalysed(int index) {
    if (busy_) {
        EditWhenIdle([this, index] { SetAnalysed(index); });
        return;
    }
    if (index < 0 || index >= static_cast<int>(series_.size())) {
        return;
    }
    if (index == analysed_ && !pattern_.file.empty()) {
        return;
    }
    // The entry becomes the analysed one once its file is read again, with
    // its label and the choices it was last analysed with; a read that fails
    // or is cancelled leaves the analysed one as it was.
    const SeriesEntry& entry = series_[static_cast<std::size_t>(index)];
    const std::string label = entry.label;
    const std::string file = entry.pattern.file;
    const std::optional<SessionPattern> choices = entry.choices;
    ReadPattern(file, entry.pattern.block, false, [this, index, label, choices] {
        // The old pattern is still in pattern_ here, with its fits and choices. They are stored in
        // its entry, so coming back to it later finds the same wavelength, instrument, starts and
        // use marks.
        if (analysed_ >= 0 && analysed_ < static_cast<int>(series_.size()) &&
            !pattern_.file.empty()) {
            CaptureChoices(series_[static_cast<std::size_t>(analysed_)].choices.emplace());
        }
        analysed_ = index;
        treatment_->setText(Text(label));
        // Applied before the fit that follows the read, so that the fit uses this pattern's own
        // wavelength and mode.
        if (choices) {
            ApplyPatternSettings(*choices);
        }
        MarkChanged();
    });
    if (choices) {
        // Waits for that fit, because ShowFittedOrders replaces the starts and clears moved_.
        // Comparing the file name tells whether the read took place: after a cancelled read
        // pattern_ still names the old one.
        WhenIdle([this, choices, file] {
            if (pattern_.file == file) {  // read, not cancelled
                ApplyOrderChoices(*choices);
            }
        });
    }
}

// The analysed entry cannot be removed, since pattern_ and the fits belong to it. Removing an
// entry before it shifts the analysed index: with analysed_ at 3, removing row 1 makes it 2.
void TPatternWindow::RemoveFromSeries(int index) {
    if (busy_) {
        EditWhenIdle([this, index] { RemoveFromSeries(index); });
        return;
    }
    if (index < 0 || index >= static_cast<int>(series_.size())) {
        return;
    }
    if (index == analysed_) {
        ShowError("The analysed pattern stays in the series: analyse another one first.");
        return;
    }
    plot_->SetOverlay({}, "");
    series_.erase(series_.begin() + index);
    if (index < analysed_) {
        --analysed_;
    }
    MarkChanged();
    FillSeriesTable();
    UpdateOverlay();
}

// Setting the box sends valueChanged and comes back here with the value as the box rounded it. An
// offset of 0.333 thus ends as 0.33 in overlayOffset_, and the second round finds box and value
// equal and stops.
void TPatternWindow::SetOverlayOffset(double offset) {
    overlayOffset_ = offset;
    if (offset_->value() != offset) {
        offset_->setValue(offset);
    }
    UpdateOverlay();
}

// Setting the box calls this method again through toggled, with box and member already equal, so
// the calls end after one round.
void TPatternWindow::SetNormalised(bool normalised) {
    normalised_ = normalised;
    if (normalise_->isChecked() != normalised) {
        normalise_->setChecked(normalised);
    }
    UpdateOverlay();
}

// Signals are blocked because the cellChanged handler would write the cells back into series_ and
// mark a change with every fill. Analysing or removing another entry needs at least two patterns,
// hence the state of the two buttons.
void TPatternWindow::FillSeriesTable() {
    seriesTable_->blockSignals(true);
    seriesTable_->setRowCount(static_cast<int>(series_.size()));
    for (int row = 0; row < static_cast<int>(series_.size()); ++row) {
        const SeriesEntry& entry = series_[static_cast<std::size_t>(row)];
        auto* shown = new QTableWidgetItem;
        shown->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        shown->setCheckState(entry.shown ? Qt::Checked : Qt::Unchecked);
        shown->setData(Qt::AccessibleTextRole,
                       QStringLiteral("Show %1").arg(Text(LegendOf(entry))));
        seriesTable_->setItem(row, 0, shown);
        auto* label = new QTableWidgetItem(Text(entry.label));
        label->setFlags(Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        seriesTable_->setItem(row, 1, label);
        auto* file = new QTableWidgetItem(Text(FileNameOf(entry.pattern.file)));
        file->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        file->setToolTip(Text(entry.pattern.file));
        const Rgb colour =
            kSeriesColours[static_cast<std::size_t>(row) % std::size(kSeriesColours)];
        file->setForeground(QColor(colour.r, colour.g, colour.b));
        seriesTable_->setItem(row, 2, file);
        auto* analysed =
            new QTableWidgetItem(row == analysed_ ? QStringLiteral("analysed") : QString());
        analysed->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        seriesTable_->setItem(row, 3, analysed);
    }
    seriesTable_->blockSignals(false);
    const bool several = series_.size() > 1;
    analyse_->setEnabled(several);
    removePattern_->setEnabled(several);
}

// Scales and lifts the other patterns for drawing. Say the analysed pattern peaks at 1000, the
// offset is 0.5 and the second shown pattern peaks at 400. Normalised, its scale is 2.5 and its
// lift 2 x 0.5 x 1000 = 1000, so a count of 200 is drawn at 1500. Hidden entries take no rank and
// leave no gap.
void TPatternWindow::UpdateOverlay() {
    std::vector<DiffractogramSeries> overlay;
    const double tallest = Tallest(pattern_.y);
    int rank = 0;
    for (std::size_t k = 0; k < series_.size(); ++k) {
        SeriesEntry& entry = series_[k];
        entry.drawn.clear();
        if (static_cast<int>(k) == analysed_ || !entry.shown || entry.pattern.x.empty()) {
            continue;
        }
        ++rank;
        const double own = Tallest(entry.pattern.y);
        const double scale = normalised_ && own > 0.0 ? tallest / own : 1.0;
        const double shift = rank * overlayOffset_ * tallest;
        entry.drawn.reserve(entry.pattern.y.size());
        for (double y : entry.pattern.y) {
            entry.drawn.push_back(y * scale + shift);
        }
        DiffractogramSeries series;
        // The plot receives addresses of the entry's angles and of drawn, not copies. Both have to
        // stay as they are until the next SetOverlay, so series_ may not be resized while an
        // overlay is set.
        series.twoTheta = &entry.pattern.x;
        series.counts = &entry.drawn;
        series.colour = kSeriesColours[k % std::size(kSeriesColours)];
        series.legend = LegendOf(entry);
        overlay.push_back(series);
    }
    std::string legend;
    if (analysed_ >= 0 && analysed_ < static_cast<int>(series_.size())) {
        legend = LegendOf(series_[static_cast<std::size_t>(analysed_)]) + " (analysed)";
    }
    plot_->SetOverlay(std::move(overlay), legend);
}

// Works from the orders that are fitted and marked for use, with the fitted pair. Without a
// search, or in the list of all peaks, the result is empty and the label is hidden. Orders whose
// position lies at the edge of their interval are collected for a warning.
void TPatternWindow::UpdateComposition() {
    compositionResult_ = Composition{};
    std::vector<CompositionInput> reflections;
    std::vector<int> edges;
    if (!all_ && searched_) {
        for (const Order l : kOrders) {
            const FittedPeak& p = peaks_[l];
            if (!used_[l] || p.status != PeakStatus::kFitted) {
                continue;
            }
            reflections.push_back({p.order, p.d, p.sigma.d});
            if (AtIntervalEdge(p.position, p.expectedLow, p.expectedHigh)) {
                edges.push_back(p.order);
            }
        }
        compositionResult_ = ComputeComposition(reflections, fittedD1_, fittedD2_);
    }
    const QString text = CompositionText();
    composition_->setText(text);
    composition_->setAccessibleDescription(text);
    composition_->setVisible(!text.isEmpty());
    // The warnings are added after the composition, or stand alone when none could be worked out,
    // so the label is made visible again here.
    if (!edges.empty()) {
        ResultWarningInput input;
        input.statistics.n = 3;  // only the edge warning is asked for here
        input.edgeOrders = edges;
        const std::vector<std::string> warnings = ResultWarnings(input);
        std::string all = text.toStdString();
        for (const std::string& warning : warnings) {
            all += (all.empty() ? "" : " ") + warning;
        }
        composition_->setText(Text(all));
        composition_->setAccessibleDescription(Text(all));
        composition_->setVisible(true);
    }
}

QString TPatternWindow::CompositionText() const {
    const Composition& c = compositionResult_;
    if (c.orders.empty() || !std::isfinite(c.fraction)) {
        return QString();
    }
    std::string text = "Composition (interpolation between the components' orders): " +
                       Number(100.0 * c.fraction, 1) + " % of the layers are D2's";
    if (std::isfinite(c.sigma)) {
        text += " (σ " + Number(100.0 * c.sigma, 2) + " %)";
    }
    text +=
        ", from " + std::to_string(c.orders.size()) + (c.orders.size() == 1 ? " order" : " orders");
    if (std::isfinite(c.spread)) {
        text += ", spread " + Number(100.0 * c.spread, 2) + " %";
    }
    text += ".";
    if (c.disagree) {
        text += " The " + std::string(kOrdersDisagreeText) + ".";
    }
    return Text(text);
}

void TPatternWindow::CreateMenus() {
    // Made before the menus, since the Undo and Redo actions below are created by the stack and
    // follow its state.
    undo_ = new QUndoStack(this);
    menuBar_ = new QMenuBar(this);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Open &pattern…"), QKeySequence::Open, this,
                    [this] { AskAndOpen(); });
    file->addAction(QStringLiteral("Open &session…"), this, [this] { AskAndOpenSession(); });
    recentMenu_ = file->addMenu(QStringLiteral("&Recent sessions"));
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    FillRecentMenu();
    file->addSeparator();
    // A save asked for while a session is put back waits for it to show.
    file->addAction(QStringLiteral("Sa&ve session"), QKeySequence::Save, this, [this] {
        if (restoring_) {
            WhenIdle([this] { SaveSessionAsked(); });
        } else {
            SaveSessionAsked();
        }
    });
    file->addAction(QStringLiteral("Save session &as…"), QKeySequence::SaveAs, this, [this] {
        if (restoring_) {
            WhenIdle([this] { SaveSessionAsked(true); });
        } else {
            SaveSessionAsked(true);
        }
    });
    file->addSeparator();
    file->addAction(QStringLiteral("&Close"), QKeySequence::Close, this, &QWidget::close);
    QMenu* edit = menuBar_->addMenu(QStringLiteral("&Edit"));
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    // The analysis plot's own views, within reach of the keyboard here.
    QMenu* analysis = menuBar_->addMenu(QStringLiteral("&Analysis"));
    analysis->addAction(QStringLiteral("&Use in analysis"), this, [this] {
        // Asks the button, so the rules of UpdateUseButton hold for the menu entry without being
        // repeated.
        if (use_->isEnabled()) {
            UseInAnalysis();
        }
    });
    analysis->addSeparator();
    analysis->addAction(QStringLiteral("&Details…"), this, [this] {
        if (link_ != nullptr) {
            link_->ShowFitDetails();
        }
    });
    analysis->addAction(QStringLiteral("Refinement &surface…"), this, [this] {
        if (link_ != nullptr) {
            link_->ShowRefinementSurface();
        }
    });
    analysis->addAction(QStringLiteral("Export &report…"), this, [this] {
        if (link_ != nullptr) {
            link_->ExportFitReport();
        }
    });
    analysis->setEnabled(link_ != nullptr);
}

void TPatternWindow::FillRecentMenu() {
    recentMenu_->clear();
    const std::vector<std::string> recent = RecentSessions();
    for (std::size_t k = 0; k < recent.size(); ++k) {
        const QString name = QFileInfo(QFile::decodeName(recent[k].c_str())).fileName();
        // A copy for the action to keep, because the list it comes from ends with this method
        // while the menu stays.
        const std::string path = recent[k];
        QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(k + 1).arg(name),
                                                 this, [this, path] { OpenSession(path); });
        action->setToolTip(Text(path));
    }
    recentMenu_->setEnabled(!recent.empty());
}

// Called after anything that a session would save has changed. Several calls within one action,
// such as a choice that also fills the table, lead to one undo step, because undoPending_ lets
// only the first start the timer.
void TPatternWindow::MarkChanged() {
    if (restoring_) {
        // A change the user makes meanwhile is theirs, not the session's.
        touchedWhileRestoring_ = touchedWhileRestoring_ || inStep_ == 0;
        return;
    }
    // One undo step per user action: what it changed is taken once the action
    // is done and the window is back in the event loop.
    if (!undoPending_) {
        undoPending_ = true;
        QTimer::singleShot(0, this, [this] { CommitUndoStep(); });
    }
}

namespace {

// A snapshot of the window for undo: the session without its time stamp.
Session Snapshot(Session session) {
    // The time of saving differs between two captures of the same content. With it left in,
    // CommitUndoStep would find a change each time and the work would not compare equal to what
    // was saved.
    session.saved.clear();
    return session;
}

// Undoes and redoes one step by putting the window's snapshot before or
// after it back, with the session file each belonged to.
class SnapshotStep : public QUndoCommand {
  public:
    SnapshotStep(TPatternWindow* window, Session before, Session after,
                 TPatternWindow::SessionTie tieBefore, TPatternWindow::SessionTie tieAfter)
        : QUndoCommand(QStringLiteral("change")),
          window_(window),
          before_(std::move(before)),
          after_(std::move(after)),
          tieBefore_(std::move(tieBefore)),
          tieAfter_(std::move(tieAfter)) {}
    void undo() override { window_->ApplySnapshot(before_, tieAfter_, tieBefore_); }
    void redo() override {
        // QUndoStack::push calls redo() itself. The user's action has been carried out by then, so
        // the first call is passed over; without this, every edit would start a restore of the
        // whole window.
        if (first_) {
            first_ = false;  // done already, by the user
            return;
        }
        window_->ApplySnapshot(after_, tieBefore_, tieAfter_);
    }

  private:
    TPatternWindow* window_;
    Session before_;
    Session after_;
    TPatternWindow::SessionTie tieBefore_;
    TPatternWindow::SessionTie tieAfter_;
    bool first_ = true;
};

}  // namespace

// Turns what happened since lastSnapshot_ into one undo step. While work runs it returns with
// undoPending_ still set, and RunQueuedEdits calls it again at the end, so opening a file and its
// fit form a single step. If the captured text is the same, nothing is pushed.
void TPatternWindow::CommitUndoStep() {
    if (Busy()) {
        return;  // still pending: taken once the work the action started is done
    }
    undoPending_ = false;
    if (restoring_) {
        return;
    }
    SessionTie after{sessionPath_, work_};
    // left_ holds the session file that the content belonged to before LeaveSessionFile let it go,
    // so undo can bring that tie back. For other actions the tie is the same before and after.
    SessionTie before = left_ ? *left_ : after;
    left_.reset();
    Session now = Snapshot(CaptureSession());
    if (SessionText(now) == SessionText(lastSnapshot_)) {
        return;
    }
    undo_->push(new SnapshotStep(this, lastSnapshot_, now, std::move(before), std::move(after)));
    lastSnapshot_ = std::move(now);
}

// Takes the snapshot as the new base first, so the next step is measured from it. The ties change
// only if the window still has the file the step left it with: after opening a pattern over
// a.lemvo, undo gives a.lemvo back, but if the content was saved as b.lemvo meanwhile it stays
// with b.lemvo.
void TPatternWindow::ApplySnapshot(const Session& snapshot, const SessionTie& from,
                                   const SessionTie& to) {
    lastSnapshot_ = snapshot;
    SessionTie tie{sessionPath_, work_};
    if (from.path != to.path && sessionPath_ == from.path) {
        tie = to;  // the session file the content belongs to again, or no longer
    }
    RestoreSession(snapshot, {}, [this, tie] {
        // Content put back only in part is no session file's.
        sessionPath_ = restoredWhole_ ? tie.path : std::string();
        work_ = tie.work;
    });
}

// Cuts the content loose from its session file, so the next save asks for a name. The first tie
// since the last undo step is kept in left_; a second call before that step is taken must not
// overwrite it.
void TPatternWindow::LeaveSessionFile() {
    if (sessionPath_.empty()) {
        return;
    }
    if (!left_) {
        left_ = SessionTie{sessionPath_, work_};
    }
    sessionPath_.clear();
}

bool TPatternWindow::HoldsAnything() const {
    return !series_.empty() || searched_ || !pattern_.file.empty();
}

// Compares the present content with what SettleWork last recorded, both as session text without
// the time. The answer is worked out anew at each call, so an edit that is taken back counts as no
// change.
WorkKind TPatternWindow::Work() const {
    return work_.Of(SessionText(Snapshot(CaptureSession())), HoldsAnything());
}

// Records the present content as the point that Work compares with. saved tells a real save, or a
// decision to let the work go, from content that opening the files again would give back.
void TPatternWindow::SettleWork(bool saved) {
    work_.Settle(SessionText(Snapshot(CaptureSession())), saved);
}

namespace {

std::string BreadthName(BreadthChoice choice) {
    return choice == BreadthChoice::kFwhm ? "fwhm" : "integral";
}

// Makes the path absolute and resolves "." and ".." by text alone, so /a/b/../c.xy becomes
// /a/c.xy. If the current folder cannot be found the path is returned as it came.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// A d-spacing as a field text that reads back as the same 32-bit value: the
// three decimals the windows show where they do, else every digit needed.
std::string SpacingText(float value) {
    // Take 9.98, which is written "9.980" and reads back the same. 9.9876 would be written
    // "9.988", which is another value, so nine significant digits are used; that many bring any
    // 32-bit value back exactly. Otherwise a restored pair would differ from the fitted one and
    // set off refits.
    const std::string fixed = FormatFixed3(value);
    return ReadFieldNumber(fixed) == value ? fixed : FormatDecimal(value, 'g', 9);
}

// A peak that was not fitted is saved with its status and NAN for all numbers, so leftovers of a
// failed fit do not end up in the file as results. The start is not part of this record;
// CaptureChoices saves it with the order.
SessionFit ToSessionFit(const FittedPeak& p) {
    SessionFit fit;
    fit.order = p.order;
    fit.status = std::string(PeakStatusText(p.status));
    const bool fitted = p.status == PeakStatus::kFitted;
    auto value = [fitted](double v) { return fitted ? v : NAN; };
    fit.position = value(p.position);
    fit.positionSigma = value(p.sigma.position);
    fit.d = value(p.d);
    fit.dSigma = value(p.sigma.d);
    fit.height = value(p.height);
    fit.area = value(p.area);
    fit.fwhm = value(p.fwhm);
    fit.fwhmSigma = value(p.sigma.fwhm);
    fit.integralBreadth = value(p.integralBreadth);
    fit.integralBreadthSigma = value(p.sigma.integralBreadth);
    fit.eta = value(p.eta);
    return fit;
}

FittedPeak FromSessionFit(const SessionFit& fit) {
    FittedPeak p;
    p.order = fit.order;
    // The status is recognised by its text, so these strings have to match what PeakStatusText
    // writes. A text that is not known counts as not found.
    p.status = fit.status == "fitted"                ? PeakStatus::kFitted
               : fit.status == "outside the pattern" ? PeakStatus::kOutsidePattern
               : fit.status == "not converged"       ? PeakStatus::kNotConverged
                                                     : PeakStatus::kNotFound;
    p.position = fit.position;
    p.sigma.position = fit.positionSigma;
    p.d = fit.d;
    p.sigma.d = fit.dSigma;
    p.height = fit.height;
    p.area = fit.area;
    p.fwhm = fit.fwhm;
    p.sigma.fwhm = fit.fwhmSigma;
    p.integralBreadth = fit.integralBreadth;
    p.sigma.integralBreadth = fit.integralBreadthSigma;
    p.eta = fit.eta;
    return p;
}

// This and FromSessionOrigin mirror each other. The reflections are filled by position, not by
// name, so a field added or moved has to be changed in both, in the same order.
SessionOrigin ToSessionOrigin(const PeakOrigin& origin) {
    SessionOrigin o;
    o.patternFile = origin.patternFile;
    o.sha256 = origin.sha256;
    o.treatment = origin.treatment;
    o.breadth = origin.breadth;
    o.instrument = origin.instrument;
    o.instrumentFile = origin.instrumentFile;
    o.instrumentFileKnown = origin.instrumentFileKnown;
    for (const HandedReflection& h : origin.reflections) {
        o.reflections.push_back(
            {h.order, h.position, h.fitted, h.expectedLow, h.expectedHigh, h.d, h.dSigma});
    }
    return o;
}

PeakOrigin FromSessionOrigin(const SessionOrigin& o) {
    PeakOrigin origin;
    origin.patternFile = o.patternFile;
    origin.sha256 = o.sha256;
    origin.treatment = o.treatment;
    origin.breadth = o.breadth;
    origin.instrument = o.instrument;
    origin.instrumentFile = o.instrumentFile;
    origin.instrumentFileKnown = o.instrumentFileKnown;
    for (const SessionReflection& h : o.reflections) {
        origin.reflections.push_back(
            {h.order, h.position, h.fitted, h.expectedLow, h.expectedHigh, h.d, h.dSigma});
    }
    return origin;
}

}  // namespace

// Gathers the whole state that a session saves; autosave, undo and the test for unsaved work use
// the same capture. What is left out here can be neither undone nor noticed as unsaved. The
// analysis' state and origin are included, so an undo step reaches them too.
Session TPatternWindow::CaptureSession() const {
    Session s;
    s.program = StartVersionText();
    s.program.pop_back();  // its line end
    s.saved = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    // The sample takes the name of the session's file without folder and ending, so
    // /data/clay1.lemvo gives clay1. SaveSession therefore sets sessionPath_ before it captures.
    s.sample =
        sessionPath_.empty() ? std::string() : std::filesystem::path(sessionPath_).stem().string();
    s.d1 = ReadFieldNumber(d1_->text().toStdString());
    s.d2 = ReadFieldNumber(d2_->text().toStdString());
    s.display.dScale = dAxis_->isChecked();
    s.display.referenceLines = referenceBox_->isChecked();
    for (std::size_t k = 0; k < series_.size(); ++k) {
        const SeriesEntry& entry = series_[k];
        SessionPattern p;
        p.path = AbsolutePath(entry.pattern.file);
        p.sha256 = entry.sha256;
        p.size = entry.size;
        p.treatment = entry.label;
        p.block = entry.pattern.block;
        p.shown = entry.shown;
        if (static_cast<int>(k) != analysed_ || pattern_.file.empty()) {
            // Another pattern keeps the choices it was last analysed with.
            if (entry.choices) {
                const SessionPattern& c = *entry.choices;
                p.breadth = c.breadth;
                p.allPeaks = c.allPeaks;
                p.wavelength = c.wavelength;
                p.instrument = c.instrument;
                p.orders = c.orders;
                p.fits = c.fits;
            }
            s.patterns.push_back(p);
            continue;
        }
        // The analysed pattern carries the window's choices and fits.
        CaptureChoices(p);
        // Each entry adds one pattern, so this index is also the entry's place in series_. It
        // stays at the default when no pattern is analysed.
        s.analysed = static_cast<int>(s.patterns.size());
        s.patterns.push_back(p);
    }
    s.display.offset = overlayOffset_;
    s.display.normalise = normalised_;
    if (link_ != nullptr) {
        s.analysis = link_->AnalysisState();
        if (const std::optional<PeakOrigin> origin = link_->HeldPeakOrigin()) {
            s.origin = ToSessionOrigin(*origin);
        }
    }
    if (gRefinementLog.count > 0) {
        SessionRefinement refinement;
        refinement.improvements = gRefinementLog.improvements;
        refinement.refused = gRefinementLog.refused;
        // The log counts its lines from 1, so the loop runs to count inclusive; ApplySession
        // writes them back with the same shift.
        for (int k = 1; k <= gRefinementLog.count; ++k) {
            refinement.lines.emplace_back(gRefinementLog.Line(k));
        }
        s.refinement = refinement;
    }
    return s;
}

// Writes the window's present choices and fits into a record. Label, checksum, size and shown mark
// are not touched, so the caller has to fill those where they are needed.
void TPatternWindow::CaptureChoices(SessionPattern& p) const {
    p.path = AbsolutePath(pattern_.file);
    p.block = pattern_.block;
    p.breadth = BreadthName(breadth_);
    p.allPeaks = all_;
    p.wavelength.reset();  // the file's radiation
    if (wavelengthOverride_) {
        const Anode* anode = wavelengthOverride_->anode;
        // An anode is saved as its two lines and their ratio, a single line as its value with
        // zeros for the other two. ApplyPatternSettings tells them apart by comparing with the
        // anodes.
        p.wavelength = anode != nullptr
                           ? SessionWavelength{anode->kalpha1, anode->kalpha2, anode->ratio}
                           : SessionWavelength{wavelengthOverride_->value, 0.0, 0.0};
    }
    p.instrument.kind = applied_ == InstrumentChoice::kFile       ? "file"
                        : applied_ == InstrumentChoice::kConstant ? "constant"
                                                                  : "none";
    p.instrument.file = fileName_.empty() ? std::string() : AbsolutePath(fileName_);
    p.instrument.fwhm = ReadInstrumentBreadth(instrumentBreadth_->text().toStdString())
                            .value_or(std::numeric_limits<double>::quiet_NaN());
    for (const Order l : kOrders) {
        SessionOrder& order = p.orders[l];
        order.used = used_[l];
        order.start.reset();
        // Only starts the user picked are saved. The others come out of the search again when the
        // session is fitted, while saving them would turn each into a pick and cost a fit of its
        // own.
        if (moved_[l] && std::isfinite(start_[l])) {
            order.start = start_[l];
        }
    }
    p.fits.clear();
    for (const FittedPeak& peak : peaks_) {
        // Peaks that no search or pick has given an order are left out of the saved fits.
        if (peak.order >= 1) {
            p.fits.push_back(ToSessionFit(peak));
        }
    }
}

// Puts back what has to be known before the fit: wavelength, breadth, mode and instrument. The
// caller then reads the pattern, and that read's fit uses them. Starts and use marks come
// afterwards through ApplyOrderChoices, because the read and the fit reset them.
void TPatternWindow::ApplyPatternSettings(const SessionPattern& p) {
    std::optional<Wavelength> wavelength;
    if (p.wavelength) {
        wavelength = Wavelength{p.wavelength->kalpha1, nullptr};
        for (const Anode& anode : kAnodes) {
            // Compared exactly, which works because the numbers were saved from this same table.
            // If no anode matches, the first line alone is used as a single wavelength.
            if (anode.kalpha1 == p.wavelength->kalpha1 && anode.kalpha2 == p.wavelength->kalpha2 &&
                anode.ratio == p.wavelength->ratio) {
                wavelength = Wavelength{anode.mean, &anode};
            }
        }
    }
    wavelengthOverride_ = wavelength;  // the fit that follows the read takes it
    {
        const QSignalBlocker quiet(wavelengthBox_);
        ShowWavelengthChoice(wavelength);
    }
    SetBreadthChoice(p.breadth == "fwhm" ? BreadthChoice::kFwhm : BreadthChoice::kIntegral);
    // With signals on, SetAllPeaks would start a search of the pattern that is about to be
    // replaced. all_ is set by hand for that reason.
    allBox_->blockSignals(true);
    allBox_->setChecked(p.allPeaks);
    allBox_->blockSignals(false);
    all_ = p.allPeaks;
    if (p.instrument.kind == "file") {
        // The instrument file is read only if it is not the one already loaded, so undo steps do
        // not read it again each time.
        if (p.instrument.file != AbsolutePath(fileName_) || !fileProfile_) {
            SetInstrumentFile(p.instrument.file);
        } else {
            instrumentBox_->setCurrentIndex(static_cast<int>(InstrumentChoice::kFile));
            ApplyInstrumentChoice(false);
        }
    } else if (p.instrument.kind == "constant") {
        // Seventeen significant digits bring a double back exactly, so the constant breadth does
        // not drift from one save to the next.
        instrumentBreadth_->setText(Text(FormatDecimal(p.instrument.fwhm, 'g', 17)));
        instrumentBox_->setCurrentIndex(static_cast<int>(InstrumentChoice::kConstant));
        ApplyInstrumentChoice(false);
    } else {
        instrumentBox_->setCurrentIndex(static_cast<int>(InstrumentChoice::kNone));
        ApplyInstrumentChoice(false);
    }
}

// Each FitStart is one piece of background work. With starts saved for orders 2 and 5, the fit of
// order 2 begins at once, that of order 5 is queued, and the marks below wait behind both.
void TPatternWindow::ApplyOrderChoices(const SessionPattern& p) {
    for (const Order l : kOrders) {
        if (const SessionOrder& order = p.orders[l]; order.start) {
            FitStart(l.Number(), *order.start);
        }
    }
    WhenIdle([this, p] {
        for (const Order l : kOrders) {
            const SessionOrder& order = p.orders[l];
            // Set after the fits, so the saved marks have the last word: FitStart sets moved_ for
            // the orders it fits, and the others are cleared here.
            used_[l] = order.used;
            moved_[l] = order.start.has_value();
        }
        Refresh();
    });
}

// The new path is set first because the captured sample name comes from it, and it is taken back
// if the write fails, so the window stays tied to its earlier file. After a good write the content
// counts as saved.
bool TPatternWindow::SaveSession(const std::string& path) {
    const std::string previous = sessionPath_;
    sessionPath_ = path;  // the sample takes the session's name
    const WriteResult written = WriteSessionFile(path, CaptureSession());
    if (!written.ok) {
        sessionPath_ = previous;
        ShowWriteFailure(0, path, kProgramCaption, written.error);
        return false;
    }
    SettleWork(true);
    AddRecentSession(AbsolutePath(path));
    return true;
}

// Returns false when the user cancels the dialog or the write fails. MayDiscardWork passes that
// on, so a save that did not happen does not let the work go.
bool TPatternWindow::SaveSessionAsked(bool askAlways) {
    if (restoring_) {
        // Half put back, the content is neither the file's nor the one it
        // replaces: written, it would take the place of either.
        ShowError("A session is still being put back in the pattern window: save once it shows.");
        return false;
    }
    if (!sessionPath_.empty() && !askAlways) {
        return SaveSession(sessionPath_);
    }
    std::string proposed = "sample.lemvo";
    if (!sessionPath_.empty()) {
        proposed = sessionPath_;
    } else if (!pattern_.file.empty()) {
        // The name of the pattern is offered for a first save: /data/clay1.xy proposes
        // clay1.lemvo.
        proposed = std::filesystem::path(pattern_.file).stem().string() + ".lemvo";
    }
    std::optional<std::string> path = CurrentEnvironment().AskSaveAsName(this, proposed);
    if (!path) {
        return false;
    }
    // Adds the ending to a name typed without it, so "clay" is saved as clay.lemvo and the open
    // dialog's filter shows it.
    if (!path->ends_with(kSessionExtension)) {
        *path += kSessionExtension;
    }
    return SaveSession(*path);
}

void TPatternWindow::AskAndOpenSession() {
    if (const auto path =
            CurrentEnvironment().AskOpenFileName(this, "Open session", "Sessions (*.lemvo)")) {
        OpenSession(*path);
    }
}

// Shows saved fits when the pattern itself is not at hand. pattern_ is emptied on purpose:
// searches, new starts and the Use button all look at its points, so nothing can be refitted or
// handed over from here. searched_ is set so that the rows show their status.
void TPatternWindow::ShowStoredFits(const SessionPattern& stored, const std::string& why) {
    pattern_ = Pattern{};
    plot_->SetPattern(&pattern_);
    peaks_ = {};
    for (const SessionFit& fit : stored.fits) {
        if (const std::optional<Order> l = Order::Of(fit.order)) {
            peaks_[*l] = FromSessionFit(fit);
        }
    }
    for (const Order l : kOrders) {
        const SessionOrder& order = stored.orders[l];
        used_[l] = order.used;
        start_[l] = order.start.value_or(NAN);
    }
    searched_ = true;
    const QString name = QFileInfo(QFile::decodeName(stored.path.c_str())).fileName();
    file_->setText(name + QStringLiteral(" — the session's fits, not refitted: ") + Text(why));
    file_->setAccessibleDescription(file_->text());
    UpdateUseButton();
    Refresh();
}

namespace {

// The session's patterns beside the analysed one, read as the series holds
// them; those that moved or changed, and those that cannot be read, are left
// out.
std::vector<TPatternWindow::SeriesEntry> ReadSeriesOf(const Session& session,
                                                      const std::vector<PatternProblem>& problems,
                                                      WorkProgress& progress) {
    std::vector<TPatternWindow::SeriesEntry> series;
    for (std::size_t k = 0; k < session.patterns.size() && !progress.Cancelled(); ++k) {
        progress.Report(k, session.patterns.size());
        const SessionPattern& p = session.patterns[k];
        const bool problem = std::any_of(problems.begin(), problems.end(),
                                         [&](const PatternProblem& q) { return q.index == k; });
        if (problem) {
            continue;
        }
        TPatternWindow::SeriesEntry entry;
        // The analysed pattern is not read here but gets an entry with a path and no points.
        // ApplySession recognises it by just that, and ReadPattern fills it later. This keeps its
        // place in the order of the series, and with it its colour.
        if (static_cast<int>(k) == session.analysed) {
            // Its place in the series, kept for the read that follows.
            entry.pattern.file = p.path;
            entry.label = p.treatment;
            entry.shown = p.shown;
            series.push_back(std::move(entry));
            continue;
        }
        std::string readError;
        PatternOptions options;
        options.block = p.block;
        options.cancelled = [&progress] { return progress.Cancelled(); };
        if (ReadPatternFile(p.path, options, entry.pattern, readError)) {
            entry.label = p.treatment;
            entry.shown = p.shown;
            entry.sha256 = p.sha256;
            entry.size = p.size;
            // Fits are kept only for a pattern that was analysed before.
            if (!p.fits.empty()) {
                entry.choices = p;
            }
            series.push_back(std::move(entry));
        }
    }
    return series;
}

}  // namespace

// Reads the other patterns first and changes the window only in ApplySession, so a restore
// cancelled during this read leaves the content as it was and then is not called.
void TPatternWindow::RestoreSession(const Session& session,
                                    const std::vector<PatternProblem>& problems,
                                    std::function<void()> then) {
    if (busy_) {
        WhenIdle([this, session, problems, then] { RestoreSession(session, problems, then); });
        return;
    }
    auto series = std::make_shared<std::vector<SeriesEntry>>();
    RunInBackground(
        QStringLiteral("Reading the session's patterns…"),
        [series, session, problems](WorkProgress& progress) {
            *series = ReadSeriesOf(session, problems, progress);
        },
        [this, series, session, problems, then] {
            ApplySession(session, problems, std::move(*series), then);
        });
}

// Puts a session into the window: analysis, fields, series, settings, then the read and fits of
// the analysed pattern, and last what finish does. restoring_ is set before anything else, because
// putting the analysis' state back can call FollowAnalysisPair, and it stays set over several
// pieces of background work until finish clears it.
void TPatternWindow::ApplySession(const Session& session,
                                  const std::vector<PatternProblem>& problems,
                                  std::vector<SeriesEntry> series, std::function<void()> then) {
    restoring_ = true;
    restoredWhole_ = problems.empty();
    touchedWhileRestoring_ = false;
    if (link_ != nullptr && session.analysis) {
        link_->RestoreAnalysisState(*session.analysis);
    }
    d1_->setText(Text(SpacingText(session.d1)));
    d2_->setText(Text(SpacingText(session.d2)));
    dAxis_->setChecked(session.display.dScale);
    // A session that does not say whether the lines were shown leaves the box as it is.
    if (session.display.referenceLines) {
        referenceBox_->setChecked(*session.display.referenceLines);
    }
    plot_->SetOverlay({}, "");
    series_ = std::move(series);
    analysed_ = -1;
    if (session.analysed >= 0) {
        const std::string& path = session.patterns[static_cast<std::size_t>(session.analysed)].path;
        for (std::size_t k = 0; k < series_.size(); ++k) {
            // An entry without points is the place kept by ReadSeriesOf; another scan of the same
            // file has points and is not mistaken for it.
            if (series_[k].pattern.x.empty() && series_[k].pattern.file == path) {
                analysed_ = static_cast<int>(k);  // the analysed pattern's place
            }
        }
    }
    // Emptied so that the file name can tell later whether the analysed pattern was read: it
    // equals p.path only after a read that succeeded.
    pattern_ = Pattern{};
    auto problemOf = [&](std::size_t index) {
        return std::find_if(problems.begin(), problems.end(),
                            [&](const PatternProblem& q) { return q.index == index; });
    };
    overlayOffset_ = session.display.offset;
    normalised_ = session.display.normalise;
    offset_->blockSignals(true);
    // The signals are blocked because the box rounds to two decimals and would send that value
    // back; overlayOffset_ keeps the saved one. A saved offset that is not finite is shown as 0.
    offset_->setValue(std::isfinite(overlayOffset_) ? overlayOffset_ : 0.0);
    offset_->blockSignals(false);
    normalise_->blockSignals(true);
    normalise_->setChecked(normalised_);
    normalise_->blockSignals(false);
    // What follows the analysed pattern's read and fits: the rest of the
    // session, and the end of the restore.
    auto finish = [this, session, then] {
        if (session.refinement) {
            // Starts from a fresh log. Lines beyond its capacity are dropped, entry k goes to line
            // k + 1, and at most kLineSize - 1 bytes are copied, so the last byte of a line stays
            // as the fresh log set it.
            gRefinementLog = RefinementLog{};
            const auto& lines = session.refinement->lines;
            const std::size_t count = std::min<std::size_t>(lines.size(), RefinementLog::kCapacity);
            for (std::size_t k = 0; k < count; ++k) {
                std::strncpy(gRefinementLog.lines[k + 1].data(), lines[k].c_str(),
                             RefinementLog::kLineSize - 1);
            }
            gRefinementLog.count = static_cast<std::int16_t>(count);
            gRefinementLog.improvements = session.refinement->improvements;
            gRefinementLog.refused = session.refinement->refused;
        }
        // A session without an analysed pattern starts no read or fit, so what these would have
        // reset is cleared here.
        if (session.analysed < 0) {
            peaks_ = {};
            searched_ = false;
            plot_->SetPattern(&pattern_);
            file_->setText(QStringLiteral("No pattern"));
            UpdateUseButton();
            Refresh();
        }
        // The table and overlay are built once the series has its final form, after the analysed
        // entry has been filled or taken out.
        FillSeriesTable();
        UpdateOverlay();
        if (link_ != nullptr && session.originKept) {
            // Where the analysis' peaks came from, as they were handed over.
            link_->SetPeakOrigin(session.origin ? std::optional(FromSessionOrigin(*session.origin))
                                                : std::nullopt);
        }
        if (link_ != nullptr && !pattern_.x.empty()) {
            // The analysis' orders that the restored fits handed over are
            // known as the pattern's again; a file saved before the origin
            // was kept has it rebuilt from the refit.
            if (!session.originKept) {
                link_->SetPeakOrigin(HandedOrigin());
            }
            const PatternInput fitted = Input();
            KeepPatternPeakSourceIfHeld(PeakSourceOf(CaptureSession(), pattern_, peaks_,
                                                     instrument_, &fitted, ShownReferenceLines()),
                                        PositionTexts(), BreadthTexts());
        }
        // Cleared before then runs, so the caller works on a finished window. RunQueuedEdits takes
        // up the user's waiting edits only after this step returns; what then records as saved
        // does not include them.
        restoring_ = false;
        if (then) {
            then();
        }
    };
    if (session.analysed < 0) {
        finish();
        return;
    }
    const SessionPattern& p = session.patterns[static_cast<std::size_t>(session.analysed)];
    treatment_->setText(Text(p.treatment));
    // Before the read, so the fit that follows uses the session's wavelength, mode and instrument
    // instead of the window's earlier ones.
    ApplyPatternSettings(p);
    const auto problem = problemOf(static_cast<std::size_t>(session.analysed));
    if (problem != problems.end()) {
        ShowStoredFits(p, problem->text);
        finish();
        return;
    }
    ReadPattern(p.path, p.block, false, nullptr);
    // Once it is read and fitted: the user's starts, then the choices. A
    // read that failed or was cancelled leaves the saved fits to show, as
    // for a pattern that changed.
    WhenIdle([this, p, finish] {
        if (pattern_.file == p.path) {
            ApplyOrderChoices(p);
        } else {
            plot_->SetOverlay({}, "");  // the series' storage moves
            if (analysed_ >= 0 && analysed_ < static_cast<int>(series_.size())) {
                series_.erase(series_.begin() + analysed_);
            }
            analysed_ = -1;
            restoredWhole_ = false;
            ShowStoredFits(p, "the file was not read");
        }
        // Queued last, so it comes after the fits and marks that ApplyOrderChoices has put in the
        // queue. Called directly it would clear restoring_ while those were still running.
        WhenIdle(finish);
    });
}

namespace {
struct SessionRead {
    Session session;
    std::string error;
    bool ok = false;
    std::vector<PatternProblem> problems;
    std::vector<TPatternWindow::SeriesEntry> series;
};
}  // namespace

// The return value says that the request was taken, as for OpenPattern. The session and its other
// patterns are read in one piece of work; only then does the window ask about unsaved work and
// begin to change.
bool TPatternWindow::OpenSession(const std::string& path) {
    if (busy_) {
        WhenIdle([this, path] { OpenSession(path); });
        return true;
    }
    auto read = std::make_shared<SessionRead>();
    RunInBackground(
        QStringLiteral("Reading the session…"),
        [read, path](WorkProgress& progress) {
            read->ok = ReadSessionFile(path, read->session, read->error);
            if (read->ok) {
                read->problems = LocateSessionPatterns(read->session, path);
                read->series = ReadSeriesOf(read->session, read->problems, progress);
            }
        },
        [this, read, path] {
            if (!read->ok) {
                ShowError("Cannot open session \"" + path + "\": " + read->error);
                return;
            }
            // Asked once the session is known to open: a session that cannot
            // be read replaces nothing and asks nothing.
            if (!MayDiscardWork(Leaving::kContentReplaced, "before the session opens?",
                                "Yes saves the session, No discards the work, Cancel keeps it "
                                "and does not open the other session.")) {
                return;
            }
            // The edits asked for while the session was read were meant for
            // the content it replaces.
            const int dropped = DropQueuedEdits();
            const std::vector<PatternProblem> problems = read->problems;
            const Session& session = read->session;
            const std::string analysedName =
                session.analysed >= 0
                    ? FileNameOf(session.patterns[static_cast<std::size_t>(session.analysed)].path)
                    : std::string();
            ApplySession(
                session, problems, std::move(read->series),
                [this, path, problems, dropped, analysedName] {
                    // A restored autosave gets no session file and its work is forgotten as
                    // settled, so it counts as unsaved and Save asks for a name. It is not added
                    // to the recent sessions either.
                    if (path == AutosavePath()) {
                        // Restored after a crash: still to be saved where the user chooses.
                        sessionPath_.clear();
                        work_.Forget();
                    } else {
                        // Opened in part, the window holds less than the file: the
                        // file keeps it all, and Save asks for a name.
                        sessionPath_ = restoredWhole_ ? path : std::string();
                        // An edit made during the restore is mixed into the content, so it cannot
                        // be recorded as equal to the file.
                        if (touchedWhileRestoring_) {
                            work_.Forget();  // the user's own changes: asked about
                        } else {
                            SettleWork(true);
                        }
                        AddRecentSession(AbsolutePath(path));
                    }
                    left_.reset();
                    // Another session's history begins: undoing past this point
                    // would put back the content the open replaced.
                    undo_->clear();
                    // The base for the first undo step after the open. It is taken once path and
                    // content are settled, as the captured sample name depends on sessionPath_.
                    lastSnapshot_ = Snapshot(CaptureSession());
                    std::string text;
                    if (!problems.empty()) {
                        text = "Some patterns of the session are not as they were saved:";
                        for (const PatternProblem& problem : problems) {
                            text += "\n" + problem.text;
                        }
                        text += "\nTheir saved fits are shown; open the file again to refit it.";
                    }
                    // No pattern was reported as changed, yet the restore is not whole: the read
                    // of the analysed one failed or was cancelled, and its name is given instead.
                    if (!restoredWhole_ && problems.empty()) {
                        text = analysedName +
                               ": not read; the session's fits are shown, not refitted.";
                    }
                    if (!restoredWhole_ && path != AutosavePath()) {
                        text += std::string(text.empty() ? "" : "\n") +
                                "The session file keeps all it holds: Save asks for a file name.";
                    }
                    if (dropped > 0) {
                        text +=
                            std::string(text.empty() ? "" : "\n") +
                            (dropped == 1 ? "An edit asked for while the session was read was "
                                            "meant for what it replaced and was not done."
                                          : std::to_string(dropped) +
                                                " edits asked for while the session was read were "
                                                "meant for what it replaced and were not done.");
                    }
                    if (!text.empty()) {
                        ShowError(text);
                    }
                });
        });
    return true;
}

bool TPatternWindow::MayClose() {
    return MayDiscardWork(Leaving::kWindowGoes, "before the window closes?",
                          "Yes saves the session, No discards the work, Cancel keeps the window "
                          "open.");
}

// Returns true if the caller may go on. With Yes that depends on the save, so cancelling the file
// dialog or a failed write keeps the content; No goes on without saving, and any other answer
// stays. The window is not asked about when UnsavedWork sees nothing worth it for this way of
// leaving.
bool TPatternWindow::MayDiscardWork(Leaving leaving, const std::string& when,
                                    const std::string& answers) {
    if (!UnsavedWork::AsksBefore(Work(), leaving)) {
        return true;
    }
    const int answer = MessageBox(
        0, "The pattern window holds work that is not saved in a session. Save it " + when,
        kProgramCaption, MB_YESNOCANCEL | MB_ICONQUESTION, answers);
    if (answer == IDYES) {
        return SaveSessionAsked();
    }
    if (answer == IDNO) {
        if (leaving == Leaving::kWindowGoes) {
            // Let go: the window's close that follows does not ask again. A
            // replacement that then fails keeps the work, still unsaved.
            SettleWork(true);
        }
        return true;
    }
    return false;
}

// Ignoring the event is what keeps the window open, so a cancelled question or a save that failed
// stops the close.
void TPatternWindow::closeEvent(QCloseEvent* event) {
    if (MayClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace lemvo
