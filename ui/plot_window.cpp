/*
 * Shows the plot inside its parent window and offers saving, copying, the report and two further
 * windows from a context menu. It keeps its own copies of the breadth errors, pattern wavelength
 * and peak origin, so a details window opened later starts with the same data that an open one is
 * sent at once. Menus and file dialogs run their own event loop, during which this window can be
 * destroyed; the methods that open them therefore take a LifeGuard first and test it before they
 * touch a member again.
 */
#include "ui/plot_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#include "drawing/draw_plot.h"
#include "drawing/metafile.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/picture_export.h"
#include "platform/program_environment.h"
#include "platform/system_text.h"
#include "ui/analysis_link.h"
#include "ui/copy_plot_to_clipboard.h"
#include "ui/details_window.h"
#include "ui/report_export.h"
#include "ui/surface_window.h"

namespace lemvo {

namespace {

constexpr const char* kProposedPictureName = "plot.svg";
constexpr const char* kPlotAccessibleName = "Breadth–Q plot";

}  // namespace

TPlotWindow::TPlotWindow(TWindow* parent) : TWindow(parent, "") {}

void TPlotWindow::Paint(DrawingSurface& surface) {
    DrawPlot(surface, Attr.W);
    // Assistive tools read the fit the picture shows from its description.
    if (QWidget* widget = Widget()) {
        const QString legend = FromSystemText(PlotLegendText(gBreadthQFit, gDSpacingPair));
        // Painting happens often, and setting the description notifies assistive tools, so it is
        // set only when the legend has changed.
        if (widget->accessibleDescription() != legend) {
            widget->setAccessibleDescription(legend);
        }
    }
}

void TPlotWindow::SetupWindow() {
    QWidget* widget = Widget();
    if (widget == nullptr) {
        return;
    }
    // The picture has no text of its own for assistive tools: name it.
    widget->setAccessibleName(FromSystemText(kPlotAccessibleName));
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click or F6 puts the focus here; Tab does not, so the dialog's own
    // tab order stays as its template gives it.
    widget->setFocusPolicy(Qt::ClickFocus);
    // The connections below are bound to the widget, not to this object, so each handler tests the
    // guard before it uses a member.
    const std::weak_ptr<void> guard = LifeGuard();
    QObject::connect(qApp, &QApplication::focusChanged, widget,
                     [this, guard, widget](QWidget* before, QWidget* now) {
                         // Only a control of the dialog: the focus may come
                         // back from another window (the details view).
                         if (!guard.expired() && now == widget && before != nullptr &&
                             before != widget && before->window() == widget->window()) {
                             focusBefore_ = before;
                         }
                     });
    // Needed only when the plot sits inside another window. The shortcut belongs to that window,
    // so F6 works from its other controls too, and a second F6 goes back.
    if (widget->window() != widget) {
        auto* toPlot = new QShortcut(QKeySequence(Qt::Key_F6), widget->window());
        toPlot->setContext(Qt::WindowShortcut);
        QObject::connect(toPlot, &QShortcut::activated, widget, [this, guard, widget] {
            if (guard.expired()) {
                return;
            }
            if (widget->hasFocus()) {
                GiveFocusBack();
            } else {
                TakeFocus();
            }
        });
    }
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [this, guard](const QPoint& position) {
                         if (!guard.expired()) {
                             ShowContextMenu(position);
                         }
                     });
}

// Does nothing while the plot is hidden, so the focus stays with a control the user can see.
void TPlotWindow::TakeFocus() {
    if (QWidget* widget = Widget(); widget != nullptr && widget->isVisible()) {
        widget->setFocus(Qt::ShortcutFocusReason);
    }
}

void TPlotWindow::GiveFocusBack() {
    QWidget* widget = Widget();
    if (widget == nullptr) {
        return;
    }
    // The remembered control may since have been hidden, disabled or moved to another window, and
    // then the next widget in the focus chain is taken. That chain is a ring, so a widget alone in
    // it finds itself, which the last test rules out.
    if (focusBefore_ != nullptr && focusBefore_->window() == widget->window() &&
        focusBefore_->isVisible() && focusBefore_->isEnabled()) {
        focusBefore_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* next = widget->nextInFocusChain(); next != nullptr && next != widget) {
        next->setFocus(Qt::TabFocusReason);
    }
}

bool TPlotWindow::KeyPressed(QKeyEvent& event) {
    // The keypad flag is masked out so that it cannot spoil the exact comparisons with no modifier
    // and with Shift.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier;
    const bool shiftF10 = event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
    if (menuKey || shiftF10) {
        if (QWidget* widget = Widget()) {
            // A key press brings no mouse position, so the menu opens at the middle of the plot.
            ShowContextMenu(widget->rect().center());
        }
        return true;
    }
    switch (event.key()) {
        // Tab does not walk the focus chain from here: all three keys return to the control that
        // had the focus before, as F6 does.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            GiveFocusBack();
            return true;
        default:
            return false;
    }
}

// Takes a position in widget coordinates, as both the mouse request and KeyPressed give it, and
// maps it to the screen for the menu.
void TPlotWindow::ShowContextMenu(const QPoint& position) {
    QWidget* widget = Widget();
    if (widget == nullptr) {
        return;
    }
    // Taken before the menu opens, since afterwards this object may be gone and could not be asked
    // for it.
    const std::weak_ptr<void> guard = LifeGuard();
    QMenu menu(widget);
    QAction* save = menu.addAction(FromSystemText(kSavePictureMenuText));
    QAction* copy = menu.addAction(FromSystemText(kCopyPictureMenuText));
    menu.addSeparator();
    QAction* details = menu.addAction(FromSystemText(kDetailsMenuText));
    QAction* surface = menu.addAction(FromSystemText(kSurfaceMenuText));
    QAction* report = menu.addAction(FromSystemText(kExportReportMenuText));
    QAction* chosen = menu.exec(widget->mapToGlobal(position));
    if (guard.expired() || chosen == nullptr) {
        return;  // the window went while the menu was open, or nothing was chosen
    }
    if (chosen == save) {
        SavePictureAs();
    } else if (chosen == copy) {
        CopyPicture();
    } else if (chosen == details) {
        ShowDetails();
    } else if (chosen == surface) {
        ShowSurface();
    } else if (chosen == report) {
        ExportReport();
    }
}

std::optional<std::string> TPlotWindow::AskForPictureFile() {
    return CurrentEnvironment().AskPictureFileName(Widget(), kProposedPictureName);
}

void TPlotWindow::SavePictureAs() {
    const std::weak_ptr<void> guard = LifeGuard();
    const std::optional<std::string> path = AskForPictureFile();
    // An empty path counts as no choice, just like a missing one.
    if (guard.expired() || !path || path->empty()) {
        return;
    }
    Metafile picture;
    // The plot is recorded after the file is chosen, with the same Attr.W that Paint uses, so the
    // file shows the state at that moment rather than when the menu opened.
    RecordPlot(picture, Attr.W);
    const WriteResult result = SavePicture(picture, *path);
    if (!result.ok) {
        ShowWriteFailure(HWindow, *path, kProgramCaption, result.error);
    }
}

void TPlotWindow::CopyPicture() {
    CopyPlotToClipboard();
}

}  // namespace lemvo

namespace lemvo {

// Makes the window on the first call and brings the same one to the front on later calls. Returns
// null when there is no widget to serve as its parent.
TDetailsWindow* TPlotWindow::ShowDetails() {
    if (details_ == nullptr) {
        QWidget* widget = Widget();
        if (widget == nullptr) {
            return nullptr;
        }
        details_ = new TDetailsWindow(widget);
        // Closing deletes the window, so details_ has to be null afterwards: the setters and
        // ExportReport take a non-null pointer to mean an open window.
        details_->setAttribute(Qt::WA_DeleteOnClose);
        // Hands over what the setters stored while no details window was open; without this it
        // would lack the data until the next change.
        details_->SetBreadthStandardErrors(breadthErrors_, errorBreadths_);
        details_->SetPatternWavelength(patternWavelength_);
        details_->SetPeakOrigin(origin_);
        const std::weak_ptr<void> guard = LifeGuard();
        details_->SetSurfaceOpener([this, guard] {
            if (!guard.expired()) {
                ShowSurface();
            }
        });
    }
    details_->show();
    details_->raise();
    details_->activateWindow();
    return details_;
}

}  // namespace lemvo

namespace lemvo {

// The errors and the breadths passed with them are stored as a pair, so that a later ShowDetails
// hands over both from the same call.
void TPlotWindow::SetBreadthStandardErrors(const PerOrder<double>& errors,
                                           const OrderFloats& breadths) {
    breadthErrors_ = errors;
    errorBreadths_ = breadths;
    if (details_ != nullptr) {
        details_->SetBreadthStandardErrors(errors, breadths);
    }
}

void TPlotWindow::SetPatternWavelength(const std::optional<Wavelength>& wavelength) {
    patternWavelength_ = wavelength;
    if (details_ != nullptr) {
        details_->SetPatternWavelength(wavelength);
    }
}

void TPlotWindow::SetPeakOrigin(const std::optional<PeakOrigin>& origin) {
    origin_ = origin;
    if (details_ != nullptr) {
        details_->SetPeakOrigin(origin);
    }
}

TSurfaceWindow* TPlotWindow::ShowSurface() {
    QWidget* widget = Widget();
    if (widget == nullptr) {
        return nullptr;
    }
    if (surface_ == nullptr) {
        // The cast gives null when there is no parent or it is not an AnalysisLink. The parent's
        // guard goes along with the link, because the parent can end before the surface window
        // does; without a parent the guard is empty and counts as expired.
        auto* link = dynamic_cast<AnalysisLink*>(Parent);
        surface_ = new TSurfaceWindow(
            link, Parent != nullptr ? Parent->LifeGuard() : std::weak_ptr<void>(), widget);
        surface_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        // A window that is already open may show older values, so it computes again before it
        // comes to the front.
        surface_->Recompute();
    }
    surface_->show();
    surface_->raise();
    surface_->activateWindow();
    return surface_;
}

}  // namespace lemvo

namespace lemvo {

// The report names the wavelength the details view has chosen, if it is open.
void TPlotWindow::ExportReport() {
    const std::weak_ptr<void> guard = LifeGuard();
    const std::optional<std::string> path =
        CurrentEnvironment().AskReportFileName(Widget(), "report.pdf");
    if (guard.expired() || !path || path->empty()) {
        return;
    }
    // Read after the file dialog has closed, so a details window opened or closed in the meantime
    // counts; without one a default Wavelength is used.
    const Wavelength wavelength =
        details_ != nullptr ? details_->Details().wavelength : Wavelength{};
    // The origin is passed as a pointer into origin_, or null when none is set, so this object
    // must stay alive during the export.
    const WriteResult result = ExportAnalysisReport(*path, wavelength, ProgramAnalysisRecords(),
                                                    origin_ ? &*origin_ : nullptr);
    if (!result.ok) {
        ShowWriteFailure(HWindow, *path, kProgramCaption, result.error);
    }
}

}  // namespace lemvo
