#include "ui/pattern_window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "files/atomic_write.h"
#include "model/number_text.h"
#include "model/read_number.h"
#include "pattern/pattern_reader.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "platform/picture_export.h"
#include "platform/program_environment.h"
#include "ui/analysis_link.h"
#include "ui/pattern_plot.h"

namespace lemvo {

namespace {

constexpr const char* kWindowTitle = "Pattern";
// How far either side of a start position the fit of one order looks, °2θ.
constexpr double kStartReach = 0.5;
constexpr int kPictureWidth = 1000;
constexpr int kPictureHeight = 600;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Number(double value, int decimals) {
    return std::isfinite(value) ? FormatDecimal(value, 'f', decimals) : std::string();
}

std::string CsvNumber(double value) {
    return std::isfinite(value) ? FormatDecimal(value, 'g', 9) : std::string();
}

double FieldNumber(const QLineEdit* edit) {
    return ReadFieldNumber(edit->text().toStdString());
}

QString CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) {
        return Text(text);
    }
    QString quoted = Text(text);
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("\"") + quoted + QStringLiteral("\"");
}

}  // namespace

TPatternWindow::TPatternWindow(AnalysisLink* link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link) {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setAccessibleName(QStringLiteral("Pattern window"));
    used_.fill(true);
    start_.fill(NAN);
    BuildControls();
    resize(900, 680);
}

void TPatternWindow::BuildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("&Open…"), this);
    open->setAccessibleName(QStringLiteral("Open a pattern file"));
    connect(open, &QPushButton::clicked, this, [this] { AskAndOpen(); });
    top->addWidget(open);
    file_ = new QLabel(QStringLiteral("No pattern"), this);
    file_->setAccessibleName(QStringLiteral("Pattern file"));
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    top->addWidget(file_, 1);
    auto* scanLabel = new QLabel(QStringLiteral("&Scan:"), this);
    scan_ = new QComboBox(this);
    scan_->setAccessibleName(QStringLiteral("Scan"));
    scanLabel->setBuddy(scan_);
    connect(scan_, &QComboBox::activated, this, [this](int index) {
        if (!pattern_.file.empty() && index + 1 != pattern_.block) {
            OpenPattern(pattern_.file, index + 1);
        }
    });
    top->addWidget(scanLabel);
    top->addWidget(scan_);
    layout->addLayout(top);

    auto* options = new QHBoxLayout;
    auto* d1Label = new QLabel(QStringLiteral("D&1 (Å):"), this);
    d1_ = new QLineEdit(this);
    d1_->setAccessibleName(QStringLiteral("D1 in Å"));
    d1Label->setBuddy(d1_);
    auto* d2Label = new QLabel(QStringLiteral("D&2 (Å):"), this);
    d2_ = new QLineEdit(this);
    d2_->setAccessibleName(QStringLiteral("D2 in Å"));
    d2Label->setBuddy(d2_);
    for (QLineEdit* edit : {d1_, d2_}) {
        edit->setMaximumWidth(80);
        connect(edit, &QLineEdit::editingFinished, this,
                [this] { plot_->SetComponents(FieldNumber(d1_), FieldNumber(d2_)); });
    }
    auto* find = new QPushButton(QStringLiteral("&Find peaks"), this);
    find->setAccessibleName(QStringLiteral("Find and fit the basal peaks"));
    connect(find, &QPushButton::clicked, this, [this] { FindPeaks(); });
    allBox_ = new QCheckBox(QStringLiteral("&All peaks"), this);
    allBox_->setToolTip(QStringLiteral("Every peak above the noise, without orders"));
    connect(allBox_, &QCheckBox::toggled, this, [this](bool on) { SetAllPeaks(on); });
    auto* scaleLabel = new QLabel(QStringLiteral("&Intensity:"), this);
    scale_ = new QComboBox(this);
    scale_->addItems(
        {QStringLiteral("Linear"), QStringLiteral("Square root"), QStringLiteral("Log")});
    scale_->setAccessibleName(QStringLiteral("Intensity scale"));
    scaleLabel->setBuddy(scale_);
    connect(scale_, &QComboBox::currentIndexChanged, this,
            [this](int index) { plot_->SetScale(static_cast<IntensityScale>(index)); });
    dAxis_ = new QCheckBox(QStringLiteral("&d-spacing scale"), this);
    connect(dAxis_, &QCheckBox::toggled, this, [this](bool on) { plot_->SetDSpacingAxis(on); });
    auto* reset = new QPushButton(QStringLiteral("&Reset view"), this);
    connect(reset, &QPushButton::clicked, this, [this] { plot_->ResetView(); });
    for (QWidget* w : std::initializer_list<QWidget*>{d1Label, d1_, d2Label, d2_, find, allBox_,
                                                      scaleLabel, scale_, dAxis_, reset}) {
        options->addWidget(w);
    }
    options->addStretch(1);
    layout->addLayout(options);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    plot_ = new PatternPlot(splitter);
    plot_->SetPeaks(&peaks_, &used_);
    connect(plot_, &PatternPlot::markerMoved, this,
            [this](int order, double twoTheta) { MoveStart(order, twoTheta); });
    table_ = new QTableWidget(kOrderCount, kColumnCount, splitter);
    table_->setAccessibleName(QStringLiteral("Basal orders"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Use"), QStringLiteral("Order"), QStringLiteral("Start (°2θ)"),
         QStringLiteral("Position (°2θ)"), QStringLiteral("σ pos."), QStringLiteral("d (Å)"),
         QStringLiteral("FWHM (°2θ)"), QStringLiteral("σ FWHM"),
         QStringLiteral("Integral breadth (°2θ)"), QStringLiteral("σ breadth"), QStringLiteral("η"),
         QStringLiteral("Status")});
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    connect(table_, &QTableWidget::cellChanged, this,
            [this](int row, int column) { TableChanged(row, column); });
    splitter->addWidget(plot_);
    splitter->addWidget(table_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    auto* breadthLabel = new QLabel(QStringLiteral("&Breadth to use:"), this);
    breadthBox_ = new QComboBox(this);
    breadthBox_->addItems({QStringLiteral("Integral breadth"), QStringLiteral("FWHM")});
    breadthBox_->setAccessibleName(QStringLiteral("Breadth to use"));
    breadthLabel->setBuddy(breadthBox_);
    connect(breadthBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        breadth_ = index == 1 ? BreadthChoice::kFwhm : BreadthChoice::kIntegral;
    });
    use_ = new QPushButton(QStringLiteral("&Use in analysis"), this);
    use_->setEnabled(link_ != nullptr);
    connect(use_, &QPushButton::clicked, this, [this] { UseInAnalysis(); });
    auto* picture = new QPushButton(QStringLiteral("Export &picture…"), this);
    connect(picture, &QPushButton::clicked, this, [this] {
        if (const auto path = CurrentEnvironment().AskPictureFileName(this, "pattern.svg")) {
            ExportPicture(*path);
        }
    });
    auto* csv = new QPushButton(QStringLiteral("Export &table…"), this);
    connect(csv, &QPushButton::clicked, this, [this] {
        if (const auto path = CurrentEnvironment().AskSaveAsName(this, "peaks.csv")) {
            ExportTable(*path);
        }
    });
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    for (QWidget* w : std::initializer_list<QWidget*>{breadthLabel, breadthBox_}) {
        bottom->addWidget(w);
    }
    bottom->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{use_, picture, csv, close}) {
        bottom->addWidget(w);
    }
    layout->addLayout(bottom);
    FillTable();
}

void TPatternWindow::SetBreadthChoice(BreadthChoice choice) {
    breadthBox_->setCurrentIndex(choice == BreadthChoice::kFwhm ? 1 : 0);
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

bool TPatternWindow::OpenPattern(const std::string& path, int block) {
    Pattern read;
    std::string error;
    PatternOptions options;
    options.block = block;
    if (!ReadPatternFile(path, options, read, error)) {
        ShowError(error);
        return false;
    }
    pattern_ = std::move(read);
    peaks_ = {};
    searched_ = false;
    start_.fill(NAN);
    used_.fill(true);
    file_->setText(QFileInfo(QFile::decodeName(pattern_.file.c_str())).fileName() +
                   QStringLiteral(" — %1, %2 points, λ %3 Å (%4)")
                       .arg(Text(pattern_.description))
                       .arg(pattern_.x.size())
                       .arg(Text(FormatDecimal(pattern_.radiation.alpha1, 'g', 7)))
                       .arg(Text(std::string(WavelengthSourceText(pattern_.radiation.source)))));
    scan_->clear();
    for (int i = 1; i <= pattern_.blockCount; ++i) {
        scan_->addItem(QStringLiteral("%1 of %2").arg(i).arg(pattern_.blockCount));
    }
    scan_->setCurrentIndex(pattern_.block - 1);
    setWindowTitle(QString::fromLatin1(kWindowTitle) + QStringLiteral(" – ") +
                   QFileInfo(QFile::decodeName(pattern_.file.c_str())).fileName());
    if (link_ != nullptr) {
        d1_->setText(Text(link_->D1Text()));
        d2_->setText(Text(link_->D2Text()));
    }
    plot_->SetPattern(&pattern_);
    Refresh();
    FindPeaks(true);
    return true;
}

PatternInput TPatternWindow::Input() const {
    PatternInput input;
    input.twoTheta = pattern_.x;
    input.counts = pattern_.y;
    input.wavelength1 = pattern_.radiation.alpha1;
    input.wavelength2 = pattern_.radiation.IsDoublet() ? pattern_.radiation.alpha2 : 0.0;
    input.ratio2 = pattern_.radiation.IsDoublet() ? pattern_.radiation.ratio : 0.0;
    return input;
}

void TPatternWindow::SetAllPeaks(bool all) {
    if (allBox_->isChecked() != all) {
        allBox_->setChecked(all);  // comes back here through toggled
        return;
    }
    all_ = all;
    use_->setEnabled(link_ != nullptr && !all_);
    FindPeaks();
}

void TPatternWindow::FindPeaks(bool quiet) {
    const double d1 = FieldNumber(d1_);
    const double d2 = FieldNumber(d2_);
    plot_->SetComponents(d1, d2);
    if (pattern_.x.empty()) {
        return;
    }
    if (all_) {
        const PeakFitResult result = FitAllPeaks(Input(), PeakFitOptions{});
        if (!result.error.empty()) {
            ShowError(pattern_.file + ": " + result.error);
        }
        allPeaks_ = result.peaks;
        Refresh();
        return;
    }
    if (!(d1 > 0) || !(d2 > 0)) {
        if (!quiet) {
            ShowError("Type D1 and D2 (Å) above 0 to find the orders.");
        }
        return;
    }
    const PeakFitResult result =
        FitBasalPeaks(Input(), d1, d2, {1, 2, 3, 4, 5, 6, 7, 8}, PeakFitOptions{});
    searched_ = true;
    if (!result.error.empty()) {
        ShowError(pattern_.file + ": " + result.error);
    }
    for (std::size_t i = 0; i < result.peaks.size() && i < peaks_.size(); ++i) {
        const FittedPeak& peak = result.peaks[i];
        if (peak.order >= 1 && peak.order <= kOrderCount) {
            peaks_[static_cast<std::size_t>(peak.order - 1)] = peak;
            start_[static_cast<std::size_t>(peak.order - 1)] =
                peak.status == PeakStatus::kFitted ? peak.start : NAN;
        }
    }
    Refresh();
}

void TPatternWindow::MoveStart(int order, double twoTheta) {
    if (all_ || order < 1 || order > kOrderCount || pattern_.x.empty() ||
        !std::isfinite(twoTheta)) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(order - 1);
    start_[i] = twoTheta;
    FittedPeak peak = FitPeakInRange(Input(), twoTheta - kStartReach, twoTheta + kStartReach, order,
                                     PeakFitOptions{});
    peak.order = order;
    peaks_[i] = peak;
    Refresh();
}

void TPatternWindow::Refresh() {
    FillTable();
    plot_->SetPeaks(&peaks_, &used_);
    plot_->SetAllPeaks(all_ ? &allPeaks_ : nullptr);
}

void TPatternWindow::FillTable() {
    filling_ = true;
    const int rows = all_ ? static_cast<int>(allPeaks_.size()) : kOrderCount;
    table_->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const std::size_t i = static_cast<std::size_t>(row);
        const FittedPeak& peak = all_ ? allPeaks_[i] : peaks_[i];
        const bool fitted = peak.status == PeakStatus::kFitted;
        auto* use = new QTableWidgetItem;
        use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (all_) {
            use->setFlags(Qt::ItemIsSelectable);  // peaks without orders go nowhere
            use->setCheckState(Qt::Unchecked);
        } else {
            use->setCheckState(used_[i] ? Qt::Checked : Qt::Unchecked);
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
        cell(kStartColumn, all_ ? Number(peak.start, 3) : Number(start_[i], 3),
             !all_ && !pattern_.x.empty());
        cell(kPositionColumn, fitted ? Number(peak.position, 4) : "");
        cell(kPositionSigmaColumn, fitted ? Number(peak.sigma.position, 4) : "");
        cell(kDColumn, fitted ? Number(peak.d, 4) : "");
        cell(kFwhmColumn, fitted ? Number(peak.fwhm, 4) : "");
        cell(kFwhmSigmaColumn, fitted ? Number(peak.sigma.fwhm, 4) : "");
        cell(kBreadthColumn, fitted ? Number(peak.integralBreadth, 4) : "");
        cell(kBreadthSigmaColumn, fitted ? Number(peak.sigma.integralBreadth, 4) : "");
        cell(kEtaColumn, fitted ? Number(peak.eta, 3) : "");
        std::string status =
            all_ || searched_ ? std::string(PeakStatusText(peak.status)) : std::string();
        if (!peak.reason.empty()) {
            status += ": " + peak.reason;
        }
        cell(kStatusColumn, status);
    }
    filling_ = false;
}

void TPatternWindow::TableChanged(int row, int column) {
    if (filling_ || all_ || row < 0 || row >= kOrderCount) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(row);
    if (column == kUseColumn) {
        used_[i] = table_->item(row, column)->checkState() == Qt::Checked;
        plot_->SetPeaks(&peaks_, &used_);
    } else if (column == kStartColumn) {
        const std::string text = table_->item(row, column)->text().toStdString();
        const double start = ReadFieldNumber(text);
        if (start > 0) {
            MoveStart(row + 1, start);
        } else {
            FillTable();
        }
    }
}

std::array<std::string, kOrderCount> TPatternWindow::PositionTexts() const {
    std::array<std::string, kOrderCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!all_ && used_[i] && peaks_[i].status == PeakStatus::kFitted) {
            texts[i] = Number(peaks_[i].position, 4);
        }
    }
    return texts;
}

std::array<std::string, kOrderCount> TPatternWindow::BreadthTexts() const {
    std::array<std::string, kOrderCount> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!all_ && used_[i] && peaks_[i].status == PeakStatus::kFitted) {
            texts[i] = Number(
                breadth_ == BreadthChoice::kFwhm ? peaks_[i].fwhm : peaks_[i].integralBreadth, 4);
        }
    }
    return texts;
}

void TPatternWindow::UseInAnalysis() {
    if (link_ != nullptr && !all_) {
        link_->SetPeakFields(PositionTexts(), BreadthTexts());
    }
}

std::string TPatternWindow::TableCsv() const {
    QString csv = QStringLiteral(
        "order,position_2theta_deg,d_A,fwhm_2theta_deg,integral_breadth_2theta_deg,height_counts,"
        "area_counts_2theta_deg,eta,sigma_position_2theta_deg,sigma_fwhm_2theta_deg,"
        "sigma_integral_breadth_2theta_deg,start_2theta_deg,used,status\n");
    const int rows = all_ ? static_cast<int>(allPeaks_.size()) : kOrderCount;
    for (int l = 1; l <= rows; ++l) {
        const std::size_t i = static_cast<std::size_t>(l - 1);
        const FittedPeak& p = all_ ? allPeaks_[i] : peaks_[i];
        const bool fitted = p.status == PeakStatus::kFitted;
        auto value = [&](double v) { return Text(fitted ? CsvNumber(v) : std::string()); };
        std::string status =
            all_ || searched_ ? std::string(PeakStatusText(p.status)) : std::string();
        if (!p.reason.empty()) {
            status += ": " + p.reason;
        }
        csv += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14\n")
                   .arg(all_ ? QString() : QString::number(l))
                   .arg(value(p.position), value(p.d), value(p.fwhm), value(p.integralBreadth),
                        value(p.height), value(p.area), value(p.eta), value(p.sigma.position),
                        value(p.sigma.fwhm))
                   .arg(value(p.sigma.integralBreadth), Text(CsvNumber(all_ ? p.start : start_[i])),
                        !all_ && used_[i] ? QStringLiteral("yes") : QStringLiteral("no"),
                        CsvField(status));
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

bool TPatternWindow::ExportPicture(const std::string& path) {
    const std::optional<PictureFormat> format = PictureFormatForPath(path);
    if (!format) {
        ShowError(path + ": a picture is saved as .svg, .png or .pdf");
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (*format == PictureFormat::kSvg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(kPictureWidth, kPictureHeight));
        svg.setViewBox(QRect(0, 0, kPictureWidth, kPictureHeight));
        svg.setTitle(QStringLiteral("Lemvo pattern"));
        QPainter painter(&svg);
        plot_->Render(painter, kPictureWidth, kPictureHeight);
    } else if (*format == PictureFormat::kPng) {
        QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            plot_->Render(painter, kPictureWidth, kPictureHeight);
        }
        image.save(&buffer, "PNG");
    } else {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(
            QPageSize(QSizeF(kPictureWidth * 0.75, kPictureHeight * 0.75), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(96);
        QPainter painter(&pdf);
        plot_->Render(painter, kPictureWidth, kPictureHeight);
    }
    buffer.close();
    const WriteResult written = WriteFileAtomically(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!written.ok) {
        ShowWriteFailure(0, path, kProgramCaption, written.error);
    }
    return written.ok;
}

}  // namespace lemvo
