#pragma once

#include <memory>

#include <QWidget>

#include "statistics/refinement_surface.h"

#include "ui/analysis_records.h"
class QLabel;
class QTableWidget;

namespace lemvo {

class AnalysisLink;

// The heat map of 1 − R over the grid that "Fine-tune d-spacings" searches:
// D1 across, D2 up, the running improvements of the search as dots and its
// best pair as a ring, with the line of the best pair's D2/D1 (R depends on
// the ratio alone, so it is constant along every line through the origin).
class SurfaceMapWidget : public QWidget {
  public:
    explicit SurfaceMapWidget(QWidget* parent = nullptr);
    void SetSurface(const RefinementSurface* surface);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const RefinementSurface* surface_ = nullptr;
};

// "Refinement surface": the surface for the d-spacings and peaks of the latest
// recompute, computed when the window opens and on "Recompute" (never during
// Fine-tune itself), the heat map and the best candidates with exact D1, D2
// and R. "Adopt" (or a double click) puts a candidate's exact D1 and D2 into
// the analysis dialog's fields and recomputes there.
class TSurfaceWindow : public QWidget {
  public:
    // `link` may be null (nothing to adopt into); `guard` tells when the
    // dialog behind it has gone.
    TSurfaceWindow(AnalysisLink* link, std::weak_ptr<void> guard, QWidget* parent = nullptr);

    // From the program-wide pair and peaks.
    void Recompute();
    // Adopts candidate `row` of the list (0: the best); false when there is
    // none or no dialog to adopt into.
    bool Adopt(int row);

    const RefinementSurface& Surface() const { return surface_; }

  private:
    const AnalysisRecords& records_ = ProgramAnalysisRecords();
    AnalysisLink* link_ = nullptr;
    std::weak_ptr<void> guard_;
    RefinementSurface surface_;
    std::vector<std::size_t> candidates_;  // indices into surface_.R, best first
    SurfaceMapWidget* map_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* candidatesTable_ = nullptr;
};

inline constexpr const char* kSurfaceTitle = "Refinement surface";

}  // namespace lemvo
