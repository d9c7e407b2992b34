/*
 * Keeps the notes and corner marks of a dialog's fields in step with what their texts read as. A
 * changed text, a toggled order switch and a recomputed fit each lead to Update, which works out
 * all notes afresh and hands them to SetNote. SetNote stores its state on the controls themselves,
 * as dynamic properties and a child widget, so FeedbackNote and HasFeedbackMark need only the
 * control.
 */
#include "ui/input_feedback.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>
#include <QWidget>

#include "model/field_reading.h"
#include "platform/dialog.h"
#include "platform/system_text.h"
#include "resources/analysis_dialog_ids.h"
#include "resources/main_dialog_ids.h"
#include "ui/fit_notice.h"

namespace lemvo {

namespace {

// Dynamic properties of a control: the note it shows now, and the tooltip and description it had
// before SetNote first touched it.
constexpr const char* kNoteProperty = "lemvoFeedbackNote";
constexpr const char* kOwnToolTipProperty = "lemvoOwnToolTip";
constexpr const char* kOwnDescriptionProperty = "lemvoOwnDescription";
constexpr const char* kMarkName = "feedbackMark";
constexpr int kMarkSize = 7;

// The mark: a small amber triangle in the field's top right corner. A child of
// the field, so it covers no other control and leaves the field's width, and
// with it how much can be typed, as it is.
class FeedbackMark : public QWidget {
  public:
    explicit FeedbackMark(QWidget* field) : QWidget(field) {
        setObjectName(kMarkName);
        // The field's description carries the note; the mark only names itself.
        setAccessibleName(QStringLiteral("Warning"));
        // Clicks on the corner go through to the field.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        resize(kMarkSize, kMarkSize);
        Place();
    }
    // Keeps one pixel free at the top and right: in a field 100 wide the mark sits at x = 92.
    void Place() { move(parentWidget()->width() - kMarkSize - 1, 1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(0, 0);
        triangle.lineTo(kMarkSize, 0);
        triangle.lineTo(kMarkSize, kMarkSize);
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor(230, 140, 0));
    }
};

FeedbackMark* MarkOf(QWidget* control) {
    // FeedbackMark declares no meta-object of its own, so the search by type matches any QWidget;
    // the object name is what picks out the mark. No other direct child of a control may bear that
    // name.
    return control->findChild<FeedbackMark*>(kMarkName, Qt::FindDirectChildrenOnly);
}

// Shows `note` on `control` ("" takes it away), keeping the control's own
// tooltip and description to return to.
void SetNote(QWidget* control, const std::string& note, bool mark) {
    if (control == nullptr) {
        return;
    }
    // Done once per control: a later call would save a note as the control's own tooltip. An empty
    // tooltip is still stored as a valid value, so it is not taken for a missing one.
    if (!control->property(kOwnToolTipProperty).isValid()) {
        control->setProperty(kOwnToolTipProperty, control->toolTip());
        control->setProperty(kOwnDescriptionProperty, control->accessibleDescription());
    }
    const QString text = FromSystemText(note);
    // Leaves the control untouched when both the text and the mark are already right, as for most
    // fields when another one is edited.
    if (control->property(kNoteProperty).toString() == text &&
        (MarkOf(control) != nullptr) == (mark && !note.empty())) {
        return;
    }
    control->setProperty(kNoteProperty, text);
    if (note.empty()) {
        control->setToolTip(control->property(kOwnToolTipProperty).toString());
        control->setAccessibleDescription(control->property(kOwnDescriptionProperty).toString());
    } else {
        control->setToolTip(text);
        control->setAccessibleDescription(text);
    }
    FeedbackMark* existing = MarkOf(control);
    if (mark && !note.empty()) {
        if (existing == nullptr) {
            existing = new FeedbackMark(control);
        }
        existing->Place();
        // A child added to a window already on screen stays hidden until it is shown.
        existing->show();
    } else if (existing != nullptr) {
        delete existing;
    }
}

std::string Joined(const std::string& a, const std::string& b) {
    if (a.empty()) {
        return b;
    }
    return b.empty() ? a : a + "; " + b;
}

QLineEdit* Edit(TDialog& dialog, int id) {
    return qobject_cast<QLineEdit*>(dialog.Control(id));
}

}  // namespace

InputFeedback::InputFeedback(TDialog& dialog, const std::vector<int>& numberIds,
                             const std::vector<int>& dSpacingIds, const std::vector<Order>& orders)
    : QObject(dialog.Widget()) {
    const auto watch = [this](QLineEdit* edit) {
        if (edit != nullptr) {
            connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
        }
    };
    for (int id : numberIds) {
        // A control that is missing or no line edit is entered as null, and Update passes over it.
        fields_.push_back({Edit(dialog, id), false});
        watch(fields_.back().edit);
    }
    for (int id : dSpacingIds) {
        fields_.push_back({Edit(dialog, id), true});
        watch(fields_.back().edit);
    }
    for (const Order& order : orders) {
        auto* button = qobject_cast<QAbstractButton*>(dialog.Control(order.buttonId));
        orders_.push_back(
            {Edit(dialog, order.positionId), Edit(dialog, order.breadthId), button, order.order});
        if (button != nullptr) {
            connect(button, &QAbstractButton::toggled, this, [this] { Update(); });
        }
    }
    listener_ = AddFitListener([this] { Update(); });
    // Fields may hold text already, before any signal comes.
    Update();
}

InputFeedback::~InputFeedback() {
    // The listener holds this object's address and the list outlives it, so a later notice would
    // call into a destroyed object.
    RemoveFitListener(listener_);
}

void InputFeedback::Update() {
    for (const Field& field : fields_) {
        if (field.edit == nullptr) {
            continue;
        }
        const FieldReading reading = ExplainFieldText(ToSystemText(field.edit->text()));
        std::string note = reading.note;
        // The negation also catches NaN. A value of 0 without a reading note gives "reads as", the
        // number and the rule; with a note, the rule is added to it.
        if (field.dSpacing && !(reading.value > 0.0f)) {
            note = reading.note.empty() ? "reads as " + ShortestFloatText(reading.value) +
                                              ": a d-spacing must be above 0 Å"
                                        : reading.note + "; a d-spacing must be above 0 Å";
        }
        std::string orderNote;
        // The order note hangs on the position field alone; a breadth field gets only its reading
        // note. An order that is switched on, or lacks its switch or breadth field, gives none.
        for (const OrderFields& order : orders_) {
            if (order.position != field.edit || order.button == nullptr ||
                order.breadth == nullptr || order.button->isChecked()) {
                continue;
            }
            const float position = ExplainFieldText(ToSystemText(order.position->text())).value;
            const float breadth = ExplainFieldText(ToSystemText(order.breadth->text())).value;
            if (position > 0.0f && breadth > 0.0f) {
                orderNote = "order " + std::to_string(order.order) +
                            " is switched off: its position and breadth are left out of the fit";
            }
        }
        // Called with an empty note too, since that is what takes an old one away.
        SetNote(field.edit, Joined(note, orderNote), true);
        // The switch repeats the order note without a mark, and loses it once the order is
        // switched on or a value is no longer above 0.
        for (const OrderFields& order : orders_) {
            if (order.position == field.edit) {
                SetNote(order.button, orderNote, false);
            }
        }
    }
}

void InstallMainDialogFeedback(TDialog& dialog) {
    if (dialog.Widget() != nullptr) {
        // The dialog's widget is the parent and deletes this object, so no pointer is kept.
        new InputFeedback(dialog, {}, {main_dialog_ids::kD1Edit, main_dialog_ids::kD2Edit}, {});
    }
}

void InstallAnalysisDialogFeedback(TDialog& dialog) {
    namespace ids = analysis_dialog_ids;
    if (dialog.Widget() == nullptr) {
        return;
    }
    std::vector<int> numbers;
    std::vector<InputFeedback::Order> orders;
    // Orders 1 to 8 give 16 number fields; with D1 and D2 that makes 18 fields to watch.
    for (int l = 1; l <= 8; ++l) {
        numbers.push_back(ids::PositionEdit(l));
        numbers.push_back(ids::BreadthEdit(l));
        orders.push_back({ids::PositionEdit(l), ids::BreadthEdit(l), ids::OrderButton(l), l});
    }
    new InputFeedback(dialog, numbers, {ids::kD1Edit, ids::kD2Edit}, orders);
}

std::string FeedbackNote(const QWidget* control) {
    return control != nullptr ? ToSystemText(control->property(kNoteProperty).toString()) : "";
}

bool HasFeedbackMark(const QWidget* control) {
    if (control == nullptr) {
        return false;
    }
    const auto* mark = control->findChild<const QWidget*>(kMarkName, Qt::FindDirectChildrenOnly);
    // isHidden, unlike isVisible, does not depend on the window being on screen, so a mark counts
    // before the dialog is shown.
    return mark != nullptr && !mark->isHidden();
}

}  // namespace lemvo
