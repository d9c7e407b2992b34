#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace lemvo {

class TDialog;

// Honest feedback on what the fields of a dialog read as, beside the reading
// that stays as it is: a field whose text is not wholly a number ("14,2"
// reads as 14), a d-spacing that reads as 0 or less, and an order whose
// position and breadth are typed but which is switched off get a small
// warning mark in the field's corner and a tooltip saying what it reads as
// and why, which is also the field's accessible description. Neither the
// field's text nor the model changes. Lives as long as the dialog's window.
class InputFeedback : public QObject {
  public:
    struct Order {
        int positionId;
        int breadthId;
        int buttonId;
        int order;
    };

    InputFeedback(TDialog& dialog, const std::vector<int>& numberIds,
                  const std::vector<int>& dSpacingIds, const std::vector<Order>& orders);
    ~InputFeedback() override;

    // Brings every mark and note in line with the texts and switches.
    void Update();

  private:
    struct Field {
        QPointer<QLineEdit> edit;
        bool dSpacing = false;
    };
    struct OrderFields {
        QPointer<QLineEdit> position;
        QPointer<QLineEdit> breadth;
        QPointer<QAbstractButton> button;
        int order = 0;
    };
    std::vector<Field> fields_;
    std::vector<OrderFields> orders_;
    int listener_ = 0;
};

// The feedback of the main dialog (its d-spacing fields) and of the analysis
// dialog (positions, breadths, D1, D2 and the order switches).
void InstallMainDialogFeedback(TDialog& dialog);
void InstallAnalysisDialogFeedback(TDialog& dialog);

// The note a control shows ("" when it has none); whether it carries a mark.
std::string FeedbackNote(const QWidget* control);
bool HasFeedbackMark(const QWidget* control);

}  // namespace lemvo
