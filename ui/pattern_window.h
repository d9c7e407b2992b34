#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/peak_origin.h"
#include "files/session_file.h"
#include "files/unsaved_work.h"
#include "model/anode.h"
#include "model/order_tables.h"
#include "pattern/pattern.h"
#include "profile/basal_peaks.h"
#include "statistics/composition.h"
#include "statistics/instrument_profile.h"
#include "statistics/order_assignment.h"
#include "ui/pattern_fit_worker.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QUndoStack;
class QPushButton;
class QShortcut;
class QSplitter;
class QTableWidget;

namespace lemvo {

class AnalysisLink;
class PatternPlot;

// The pattern window: a measured diffractogram, the basal peaks found and fitted
// where D1 and D2 put the orders, a table of the eight orders kept in step with
// the plot's markers, and "Use in analysis", which fills the analysis dialog's
// position and breadth fields through its AnalysisLink. With an instrument
// (a profile file or a constant breadth) the chosen breadth is shown measured
// and corrected, and the corrected one is handed over.
class TPatternWindow : public QWidget {
    Q_OBJECT

  public:
    // `link` (may be nullptr) must outlive the window; the window is a top-level
    // window of its own, owned by `parent`.
    TPatternWindow(AnalysisLink* link, QWidget* parent = nullptr);
    ~TPatternWindow() override;

    // Reads scan `block` (from 1) of `path` off the GUI thread, shows it as
    // soon as it is read, takes D1 and D2 from the analysis dialog and finds
    // the orders. Returns at once (true: the read is under way, or queued
    // behind the work that runs); `settled` follows when all is done. On
    // failure says why in a message box and keeps what it showed; Cancel
    // keeps it too. The pattern takes the analysed one's place as one undo
    // step, so nothing is lost and nothing is asked; the window's content is
    // then no longer the session file's, so Save asks for a name.
    bool OpenPattern(const std::string& path, int block = 1);
    // Asks for a file and opens it.
    void AskAndOpen();

    // The treatment series: several patterns of one sample, each with its
    // label (guessed from its name, editable), drawn over the analysed one
    // with an optional offset and normalisation, each in its colour. The
    // analysed pattern is the one whose orders are fitted and handed over.
    struct SeriesEntry {
        Pattern pattern;
        std::string label;
        bool shown = true;
        std::string sha256;
        std::uint64_t size = 0;
        std::vector<double> drawn;  // the counts as overlaid
        // The choices made on it and its fits when it was last the analysed
        // pattern; they come back when it is analysed again, and are kept in
        // a session. None for a pattern never analysed, which then takes the
        // window's breadth and instrument as they stand.
        std::optional<SessionPattern> choices;
    };
    // Reads every file off the GUI thread; files that cannot be read are
    // named in one message. Without an analysed pattern yet, the glycolated
    // one (else the first) becomes it.
    void AddPatterns(const std::vector<std::string>& paths);
    // Files dropped onto the window: pattern files join the series, one
    // session file alone opens (after asking about unsaved work); a folder,
    // a session among other files or a file no reader takes is named in one
    // message with the reason, and the rest is still taken.
    void DropFiles(const std::vector<std::string>& paths);
    void AskAndAddPattern();
    // Makes entry `index` the analysed pattern (its orders are fitted anew).
    void SetAnalysed(int index);
    void RemoveFromSeries(int index);
    const std::vector<SeriesEntry>& Series() const { return series_; }
    int Analysed() const { return analysed_; }
    void SetOverlayOffset(double offset);  // share of the analysed pattern's tallest count
    void SetNormalised(bool normalised);
    QTableWidget* SeriesTable() const { return seriesTable_; }
    // Fits every order anew from the D1 and D2 fields, or with "All peaks" every
    // peak above the noise without orders. Without D1 and D2 above 0 it asks for
    // them, unless `quiet` (a pattern just opened shows itself without orders).
    // The fit runs off the GUI thread (progress and Cancel); a refit or a
    // moved start asked for meanwhile is queued and done after it.
    void FindPeaks(bool quiet = false);
    // Whether a read or fit of this window runs, or an edit waits for one.
    bool Busy() const { return busy_ || !queued_.empty(); }
    // Stops the read or fit under way (Escape, or Cancel in its progress
    // dialog): its result is dropped and the window keeps what it showed; the
    // edits queued behind it still run.
    void CancelWork();
    void SetAllPeaks(bool all);
    // The one D1/D2 pair: the window's fields as finished (Enter, or leaving
    // the field) become the analysis dialog's pair and refit the orders; a
    // pair the analysis applies (Update!, Fine-tune, a peak set file) comes
    // back into the fields and refits them too.
    void ApplyDSpacings();
    void FollowAnalysisPair();
    // Where the fitted positions sit better as other orders of another pair,
    // the offer beside the fields; empty when there is none.
    const OrderAssignment& SuggestedAssignment() const { return suggestion_; }
    // The composition by the interpolation between the two components' orders
    // from the used, fitted orders, and what the window says of it and of
    // orders fitted beyond their expected interval.
    const Composition& CurrentComposition() const { return compositionResult_; }
    QString CompositionText() const;
    // Takes the offered pair: into the fields, the analysis and the fit.
    void UseSuggestedPair();

    // Sessions: the window's pattern with every choice made on it and its
    // fits, the pair, the analysis dialog's fields and the last refinement.
    Session CaptureSession() const;
    // Writes the session to `path` (atomically); on failure says why.
    bool SaveSession(const std::string& path);
    // Saves to the session's own file, or asks for one; false when cancelled
    // or failed, or while a session or an undo step is being put back.
    bool SaveSessionAsked(bool askAlways = false);
    // Reads a session and restores the windows: the analysis dialog's fields
    // and model exactly, the pair, the pattern with its choices refitted to
    // the same numbers. A pattern that moved away or changed is named in a
    // message and its saved fits are shown, not refitted, as are the analysed
    // pattern's when its read fails or is cancelled; the window then holds
    // less than the file, so Save asks for a name. The session and its
    // patterns are read off the GUI thread: returns at once (true: under way),
    // and `settled` follows. It replaces the window's content and starts a
    // new undo history, so once the session has been read it asks about the
    // user's own unsaved work (files/unsaved_work); Cancel, or a save that
    // fails, keeps everything. A session that cannot be read asks nothing.
    // Edits asked for while the session's file is read, meant for the content
    // it replaces, are not done and the window says so; those asked for once
    // it shows are done after its restore.
    bool OpenSession(const std::string& path);
    void AskAndOpenSession();
    const std::string& SessionPath() const { return sessionPath_; }
    // Work not saved in a session: a pattern opened, a fit, an edit.
    bool HasUnsavedWork() const { return Work() != WorkKind::kNone; }
    // What the window holds that no file gives back (files/unsaved_work).
    WorkKind Work() const;
    // Asks about unsaved work before the window goes: Yes saves the session,
    // No discards the work, Cancel keeps the window. True when it may go.
    bool MayClose();
    QMenuBar* MenuBar() const { return menuBar_; }

    // Unsaved work is kept in this session file every few minutes and after
    // each fit, and removed when the window goes normally; one left behind
    // by a crash is offered at the next start.
    static std::string AutosavePath();
    // Keeps the autosave file in `folder` instead of the user's data folder
    // (empty: the data folder again), for runs that must not share it.
    static void SetAutosaveFolder(const std::string& folder);
    void WriteAutosave();

    // Undo and redo (Edit menu, Ctrl+Z, Ctrl+Shift+Z) of every change made
    // in the window and of Use in analysis: each step puts the window, its
    // fits and the analysis dialog's fields back as they were.
    QUndoStack* UndoStack() const { return undo_; }
    // The session file the window's content belongs to (empty: none yet),
    // and what counted as unsaved work then.
    struct SessionTie {
        std::string path;
        UnsavedWork work;
    };
    // Puts `snapshot` back. A step that moved the content off a session's
    // file (a pattern opened over the session) ties it to that file again
    // when undone, and unties it when redone: `from` is the tie the step
    // left, `to` the one it goes back to. A tie a save made since is kept.
    void ApplySnapshot(const Session& snapshot, const SessionTie& from, const SessionTie& to);
    const std::vector<FittedPeak>& AllPeaks() const { return allPeaks_; }
    // Moves the start of order l (1 ... 8) to `twoTheta` and fits it there.
    void MoveStart(int order, double twoTheta);
    // Fills the analysis dialog's sixteen fields from the table, with the
    // breadths' standard errors and the wavelength the file names.
    void UseInAnalysis();
    // The texts "Use in analysis" hands over: position and chosen breadth of
    // each used, fitted order with four decimals, empty texts for the others.
    // With an instrument the breadth is the corrected one, and an order the
    // correction leaves without a breadth gets empty texts too.
    PerOrder<std::string> PositionTexts() const;
    PerOrder<std::string> BreadthTexts() const;
    // The standard errors (°2θ) of the breadths BreadthTexts hands over, by
    // order, NaN for the orders it leaves empty and for every order while an
    // instrument correction is in use.
    PerOrder<double> BreadthErrors() const;
    // Where the handed-over peaks come from: the pattern, its choices and each
    // handed order's fit, for the details view's warnings and composition.
    PeakOrigin HandedOrigin() const;
    // The table as CSV with units in the header.
    std::string TableCsv() const;
    bool ExportTable(const std::string& path);
    bool ExportPicture(const std::string& path);
    // The picture of the plot on the clipboard, as the plot's menu copies it.
    void CopyPicture();

    const Pattern& CurrentPattern() const { return pattern_; }
    const PerOrder<FittedPeak>& Peaks() const { return peaks_; }
    PatternPlot* Plot() const { return plot_; }
    QTableWidget* Table() const { return table_; }
    void SetBreadthChoice(BreadthChoice choice);
    // Fits the analysed pattern with another radiation than its file names
    // (nullopt: the file's again), as lemvo-cli peaks --wavelength does.
    void SetWavelengthOverride(const std::optional<Wavelength>& wavelength);

    // The instrument correction: none (the default), the profile of an
    // instrument file, or a constant FWHM (°2θ) typed with a decimal point.
    enum class InstrumentChoice { kNone, kFile, kConstant };
    // Asks for an instrument file and takes it; Cancel keeps what was chosen.
    void AskInstrumentFile();
    // Reads and takes an instrument file; on failure says why in a message box
    // and keeps what was chosen.
    bool SetInstrumentFile(const std::string& path);
    const std::optional<InstrumentProfile>& Instrument() const { return instrument_; }
    // The correction of one row's chosen breadth; "not measured" without a fit.
    CorrectedBreadth Correction(const FittedPeak& peak) const;

    // The table's columns.
    enum Column {
        kUseColumn,
        kOrderColumn,
        kStartColumn,
        kPositionColumn,
        kPositionSigmaColumn,
        kDColumn,
        kFwhmColumn,
        kFwhmSigmaColumn,
        kBreadthColumn,
        kBreadthSigmaColumn,
        kEtaColumn,
        kInstrumentColumn,  // these three only with an instrument
        kCorrectedColumn,
        kCorrectionColumn,
        kStatusColumn,
        kColumnCount
    };

  signals:
    // The window's reads and fits, and the edits queued behind them, are done.
    void settled();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The wavelength box showing `wavelength`: the file's own (none), an anode,
    // or a single line added as one more choice.
    void ShowWavelengthChoice(const std::optional<Wavelength>& wavelength);
    // The window's construction: its controls, what they do, where they sit.
    void BuildControls();
    void CreateControls();
    void CreateActions();
    void CreateLayout();
    void FillTable();
    void TableChanged(int row, int column);
    void ShowError(const std::string& text);
    PatternInput Input() const;
    // The reference lines the plot shows, for the report to draw; nullptr
    // while "Reference lines" is off.
    const std::vector<PhaseReflection>* ShownReferenceLines() const;
    void FindPeaksNow(bool quiet);
    void UpdateReferenceLines(double d1, double d2);
    // The Kα1 line the fits use: the chosen wavelength's, or the pattern's.
    double FitWavelength() const;
    void ShowFittedOrders(const PeakFitResult& result, double d1, double d2);
    // Starts `work` off the GUI thread and returns; `apply` runs on the GUI
    // thread once it has ended, unless it was cancelled. Edits asked for
    // meanwhile wait in the queue and run after it, in their order.
    void RunInBackground(const QString& label, std::function<void(WorkProgress&)> work,
                         std::function<void()> apply);
    // Runs `step` now when nothing runs, else queues it. While a session is
    // restored, what its own steps queue runs before anything asked for
    // meanwhile, which waits for the restore's end.
    void WhenIdle(std::function<void()> step);
    // The same for an edit the user asked for on the content shown: queued,
    // it waits for a session's restore to end, and it is dropped when a
    // session opened meanwhile replaces the content it was meant for.
    void EditWhenIdle(std::function<void()> edit);
    // Drops the queued edits; how many there were.
    int DropQueuedEdits();
    void RunQueuedEdits();
    struct PatternRead;
    // Reads a pattern and shows it; `taken`, where given, runs first once
    // the read has succeeded.
    void ReadPattern(const std::string& path, int block, bool guessLabel,
                     std::function<void()> taken);
    void ShowReadPattern(PatternRead& read, bool guessLabel);
    struct SeriesRead;
    void AddReadPatterns(SeriesRead& read);
    void RestoreSession(const Session& session, const std::vector<PatternProblem>& problems,
                        std::function<void()> then);
    void Refresh();
    void ApplyInstrumentChoice(bool ask);
    void UpdateSuggestion();
    void UpdateComposition();
    void CreateMenus();
    void FillRecentMenu();
    void MarkChanged();
    void ShowStoredFits(const SessionPattern& stored, const std::string& why);
    void ApplySession(const Session& session, const std::vector<PatternProblem>& problems,
                      std::vector<SeriesEntry> series, std::function<void()> then);
    void CommitUndoStep();
    void FillSeriesTable();
    void UpdateOverlay();
    void KeepAnalysedEntry();
    void UpdateUseButton();
    void ShowPlotMenu(const QPoint& position);
    void AddToSeries(const std::vector<std::string>& paths, std::string failures);
    bool InSeries(const std::string& path) const;
    // The analysed pattern's choices and fits, as a session keeps them.
    void CaptureChoices(SessionPattern& p) const;
    // A pattern's breadth, peak mode and instrument, before it is read and
    // fitted; its used orders and moved starts, once it is.
    void ApplyPatternSettings(const SessionPattern& p);
    void ApplyOrderChoices(const SessionPattern& p);
    // MoveStart's fit, queued as a step of the work that asks for it.
    void FitStart(int order, double twoTheta);
    // Asks about unsaved work, where the rule says leaving it this way asks
    // (`when` ends the question); true when it may go. Yes saves the session
    // first (a save that fails or is cancelled keeps everything), No lets it
    // go, Cancel keeps it.
    bool MayDiscardWork(Leaving leaving, const std::string& when, const std::string& answers);
    // The content as it stands is what a save or an open left.
    void SettleWork(bool saved);
    // The window's content is no longer what its session's file holds: a
    // pattern took the analysed one's place. Save then asks for a name, as
    // for new work, so the file keeps what it holds; the undo step of the
    // change takes the tie it leaves.
    void LeaveSessionFile();
    bool HoldsAnything() const;

    AnalysisLink* link_ = nullptr;
    Pattern pattern_;
    PerOrder<FittedPeak> peaks_{};
    PerOrder<bool> used_{};
    PerOrder<double> start_{};
    bool all_ = false;
    bool searched_ = false;  // the orders have been looked for in this pattern
    std::vector<FittedPeak> allPeaks_;
    BreadthChoice breadth_ = BreadthChoice::kIntegral;
    bool filling_ = false;
    std::optional<InstrumentProfile> instrument_;
    std::optional<InstrumentProfile> fileProfile_;  // the last instrument file read
    std::string fileName_;
    InstrumentChoice applied_ = InstrumentChoice::kNone;
    float fittedD1_ = 0.0f;  // the pair the orders were last looked for with
    float fittedD2_ = 0.0f;
    OrderAssignment suggestion_;
    Composition compositionResult_;
    int fitListener_ = 0;
    PerOrder<bool> moved_{};     // starts the user chose
    std::string patternSha256_;  // of the bytes read
    std::uint64_t patternSize_ = 0;
    std::string sessionPath_;
    UnsavedWork work_;
    // The tie LeaveSessionFile undid, until the undo step of the change
    // takes it.
    std::optional<SessionTie> left_;
    // The last restore brought back the analysed pattern as it was saved.
    bool restoredWhole_ = true;
    // The user changed the content while the last restore ran.
    bool touchedWhileRestoring_ = false;
    bool restoring_ = false;
    bool autosaved_ = false;  // this window wrote the autosave file
    QUndoStack* undo_ = nullptr;
    Session lastSnapshot_;
    bool undoPending_ = false;
    PatternFitWorker* worker_ = nullptr;
    QShortcut* stop_ = nullptr;  // Escape while a read or fit runs
    bool busy_ = false;          // a read or fit runs off the GUI thread
    bool refitPending_ = false;  // FindPeaks asked for while busy
    bool refitQuiet_ = true;
    enum class StepKind {
        kStep,     // asked for by the user, or a step of other work
        kEdit,     // an edit the user asked for on the content shown
        kRestore,  // a step of the session restore under way
    };
    struct QueuedStep {
        std::function<void()> run;
        StepKind kind = StepKind::kStep;
        bool refit = false;  // the one refit FindPeaks queues
    };
    std::deque<QueuedStep> queued_;  // steps and edits asked for while busy
    int inStep_ = 0;                 // the window runs a step of its own work, not a user's event
    std::vector<SeriesEntry> series_;
    int analysed_ = -1;
    double overlayOffset_ = 0.0;
    bool normalised_ = false;

    QLabel* file_ = nullptr;
    QComboBox* scan_ = nullptr;
    QLineEdit* d1_ = nullptr;
    QLineEdit* d2_ = nullptr;
    QComboBox* scale_ = nullptr;
    QCheckBox* dAxis_ = nullptr;
    QCheckBox* referenceBox_ = nullptr;
    // The reference lines the orders are searched with (reference_lines.dat
    // and the pair's components), drawn while referenceBox_ is checked.
    std::vector<PhaseReflection> referenceLines_;
    QCheckBox* allBox_ = nullptr;
    QComboBox* breadthBox_ = nullptr;
    QComboBox* instrumentBox_ = nullptr;
    QComboBox* wavelengthBox_ = nullptr;
    QLabel* wavelengthLabel_ = nullptr;
    // The radiation chosen in place of the file's (an anode's Kα pair, or a
    // single line a session names); none: the file's.
    std::optional<Wavelength> wavelengthOverride_;
    QLineEdit* instrumentBreadth_ = nullptr;
    QLabel* instrumentNote_ = nullptr;
    PatternPlot* plot_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* use_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QLabel* treatmentLabel_ = nullptr;
    QLineEdit* treatment_ = nullptr;
    QTableWidget* seriesTable_ = nullptr;
    QPushButton* addPattern_ = nullptr;
    QPushButton* removePattern_ = nullptr;
    QPushButton* analyse_ = nullptr;
    QLabel* offsetLabel_ = nullptr;
    QDoubleSpinBox* offset_ = nullptr;
    QCheckBox* normalise_ = nullptr;
    QLabel* suggestionNote_ = nullptr;
    QLabel* composition_ = nullptr;
    QPushButton* suggestionUse_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* instrumentFile_ = nullptr;
    QPushButton* picture_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* scanLabel_ = nullptr;
    QLabel* d1Label_ = nullptr;
    QLabel* d2Label_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
    QLabel* instrumentLabel_ = nullptr;
    QLabel* breadthFieldLabel_ = nullptr;
    QLabel* breadthLabel_ = nullptr;
    QSplitter* splitter_ = nullptr;
};

}  // namespace lemvo
