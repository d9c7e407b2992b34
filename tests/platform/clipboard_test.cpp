// The clipboard: the four steps, the ways each refuses, the release of a
// refused picture, and the picture as another reader of the system clipboard
// sees it.
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStringList>
#include <ostream>

#include "platform/painter_surface.h"
#include "platform/picture_export.h"

namespace lemvo {
namespace {

std::unique_ptr<Metafile> SamplePicture() {
    auto picture = std::make_unique<Metafile>();
    picture->SetMapMode(MM_ANISOTROPIC);
    picture->SetWindowExt(390, 234);
    picture->SetViewportExt(500, 300);
    const HGDIOBJ brush = picture->CreateSolidBrush({255, 0, 0});
    const HGDIOBJ old = picture->SelectObject(brush);
    picture->Ellipse(100, 100, 140, 140);
    picture->SelectObject(old);
    picture->DeleteObject(brush);
    picture->MoveTo(0, 250);
    picture->LineTo(500, 250);
    picture->SetBkMode(TRANSPARENT);
    picture->TextOut(250, 20, "ßcosØ");
    picture->SetFrame(641, 385);
    return picture;
}

std::unique_ptr<MetafilePict> PictureBlock(std::unique_ptr<Metafile> picture = SamplePicture()) {
    auto block = std::make_unique<MetafilePict>();
    block->mm = MM_ANISOTROPIC;
    block->xExt = 0;
    block->yExt = 0;
    block->hMF = std::move(picture);
    return block;
}

class ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetClipboard();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override { ResetClipboard(); }
};

TEST_F(ClipboardTest, AnotherReaderSeesTheHandedOverPictureAsSvgAndPng) {
    const std::unique_ptr<Metafile> expected = SamplePicture();
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardData(CF_METAFILEPICT, PictureBlock()));
    ASSERT_TRUE(CloseClipboard());

    // The data of record.
    const MetafilePict* held = ClipboardPicture();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->mm, 8);
    EXPECT_EQ(held->xExt, 0);
    EXPECT_EQ(held->yExt, 0);
    ASSERT_NE(held->hMF, nullptr);
    EXPECT_EQ(held->hMF->Records(), expected->Records());

    // What other programs read.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("image/svg+xml"));
    EXPECT_TRUE(data->hasFormat("image/png"));
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 641 385\"")) << svg.left(400).toStdString();

    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(641, 385));
    QImage direct(641, 385, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        ReplayOnPainter(*expected, painter);
    }
    EXPECT_TRUE(png.convertToFormat(QImage::Format_ARGB32_Premultiplied) == direct);
    // The ellipse (100 ... 140 logical) is drawn at 1.28 times that.
    EXPECT_EQ(png.pixel(154, 154) & 0xFFFFFF, 0xFF0000u);
}

// The clipboard renders the formats only when a reader asks; what the reader
// gets is byte for byte what rendering the picture at once gives, in the same
// formats and order, on every read.
TEST_F(ClipboardTest, PictureRenderedOnRequestIsTheEagerRendering) {
    const std::unique_ptr<Metafile> expected = SamplePicture();
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardData(CF_METAFILEPICT, PictureBlock()));
    ASSERT_TRUE(CloseClipboard());

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList({"image/svg+xml", "image/png"}));
    const QByteArray svg = RenderPicture(*expected, PictureFormat::kSvg);
    const QByteArray png = RenderPicture(*expected, PictureFormat::kPng);
    ASSERT_FALSE(svg.isEmpty());
    ASSERT_FALSE(png.isEmpty());
    for (int read = 1; read <= 2; ++read) {
        EXPECT_EQ(data->data("image/png"), png) << "read " << read;
        EXPECT_EQ(data->data("image/svg+xml"), svg) << "read " << read;
    }
    EXPECT_FALSE(data->hasFormat("text/plain"));
    EXPECT_TRUE(data->data("text/plain").isEmpty());
}

// A picture without a frame has no size to render at: other readers get none
// of it, as before, while the clipboard still holds it.
TEST_F(ClipboardTest, PictureWithoutFrameIsOfferedInNoFormat) {
    auto picture = SamplePicture();
    picture->SetFrame(0, 0);
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(SetClipboardData(CF_METAFILEPICT, PictureBlock(std::move(picture))));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_NE(ClipboardPicture(), nullptr);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->formats().isEmpty());
    EXPECT_TRUE(data->data("image/png").isEmpty());
}

struct FaultCase {
    const char* name;
    ClipboardFaults faults;
    bool opened, emptied, handedOver, closed;
};

// Test names and failure messages show the case by name, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class ClipboardFaultTest : public ClipboardTest, public ::testing::WithParamInterface<FaultCase> {};

// Every step is tried whatever became of the one before; without an open
// clipboard neither emptying nor handing over can succeed.
TEST_P(ClipboardFaultTest, StepsAnswerAsTheClipboardAllows) {
    const FaultCase& c = GetParam();
    SetClipboardFaults(c.faults);
    const int live = Metafile::LiveCount();
    EXPECT_EQ(OpenClipboard(0), c.opened);
    EXPECT_EQ(EmptyClipboard(), c.emptied);
    EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, PictureBlock()), c.handedOver);
    EXPECT_EQ(CloseClipboard(), c.closed);
    EXPECT_EQ(ClipboardPicture() != nullptr, c.handedOver);
    // A refused picture is released at once; a taken one lives on the clipboard.
    EXPECT_EQ(Metafile::LiveCount(), live + (c.handedOver ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ClipboardFaultTest,
    ::testing::Values(
        FaultCase{"None", {}, true, true, true, true},
        FaultCase{"Open", {.open = true}, false, false, false, false},
        FaultCase{"Empty", {.empty = true}, true, false, true, true},
        FaultCase{"SetData", {.setData = true}, true, true, false, true},
        FaultCase{"Close", {.close = true}, true, true, true, false},
        FaultCase{"EmptyAndSetData", {.empty = true, .setData = true}, true, false, false, true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, RefusesOtherFormatsAndEmptyBlocks) {
    ASSERT_TRUE(OpenClipboard(0));
    const int live = Metafile::LiveCount();
    EXPECT_FALSE(SetClipboardData(1, PictureBlock()));
    EXPECT_FALSE(SetClipboardData(CF_METAFILEPICT, nullptr));
    EXPECT_FALSE(SetClipboardData(CF_METAFILEPICT, std::make_unique<MetafilePict>()));
    EXPECT_EQ(Metafile::LiveCount(), live);
    EXPECT_EQ(ClipboardPicture(), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, OpenOnlyOnceAndEmptyDropsThePicture) {
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(OpenClipboard(0));
    ASSERT_TRUE(SetClipboardData(CF_METAFILEPICT, PictureBlock()));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    ASSERT_NE(ClipboardPicture(), nullptr);

    const int live = Metafile::LiveCount();
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(ClipboardPicture(), nullptr);
    EXPECT_EQ(Metafile::LiveCount(), live - 1);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(data == nullptr || !data->hasFormat("image/png"));
    EXPECT_TRUE(CloseClipboard());
}

}  // namespace
}  // namespace lemvo
