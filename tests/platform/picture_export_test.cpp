// Saving a recorded picture as SVG, PNG or PDF by the file's extension, through
// the atomic write.
#include "platform/picture_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <optional>
#include <ostream>

#include "drawing/metafile.h"
#include "platform/painter_surface.h"
#include "tests/files/ordinary_user.h"
#include "tests/files/temp_dir.h"

namespace lemvo {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Saves one small recording through SavePicture and judges the outcome by the returned
// WriteResult, the bytes on disk and the entries left in a temporary directory. Successful saves
// are checked by content and size for each format. The failing ones must return an error text and
// leave the directory's content as it was. RenderPicture is also called directly, to look at PDF
// bytes without a file.
Metafile SamplePicture() {
    Metafile picture;
    picture.SetMapMode(MM_ANISOTROPIC);
    // Scales by 500/555, about 0.9, in both directions: the line's end at (500, 250) lands near
    // (450, 225), at the right edge of the frame.
    picture.SetWindowExt(555, 333);
    picture.SetViewportExt(500, 300);
    picture.MoveTo(0, 250);
    picture.LineTo(500, 250);
    picture.SetTextAlign(TA_CENTER);
    picture.TextOut(250, 280, "mean size = 678 Å");
    // Differs from the 500 x 300 viewport on purpose, so the size checks can tell which of the two
    // the export uses.
    picture.SetFrame(450, 270);
    return picture;
}

struct TypeCase {
    const char* name;
    // Looked for near the start and not at offset 0, because an SVG file may begin with an XML
    // declaration.
    const char* magic;  // how the file starts
};

// Test names and failure messages show the case by name, not its bytes.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureExportTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PictureExportTypeTest, WritesTheTypeOfTheExtension) {
    TempDir dir;
    const std::string path = dir.File(GetParam().name);
    const WriteResult result = SavePicture(SamplePicture(), path);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find(GetParam().magic), std::string::npos) << bytes.substr(0, 80);
    // A missing mark fails here too, since npos is far above 64.
    EXPECT_LT(bytes.find(GetParam().magic), 64u);
    // Compares the whole listing, so the name must also keep its upper and lower case as given.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{GetParam().name});  // no temporary left
}

// Each format appears twice with different case, which shows that the extension is matched without
// regard to it.
INSTANTIATE_TEST_SUITE_P(
    Types, PictureExportTypeTest,
    ::testing::Values(TypeCase{"plot.svg", "<svg"}, TypeCase{"PLOT.SVG", "<svg"},
                      TypeCase{"plot.png", "\x89PNG"}, TypeCase{"Plot.Png", "\x89PNG"},
                      TypeCase{"plot.pdf", "%PDF-"}, TypeCase{"plot.PDF", "%PDF-"}));

TEST(PictureExport, PngIsTheReplayAtTheFrameOnWhite) {
    TempDir dir;
    const Metafile picture = SamplePicture();
    ASSERT_TRUE(SavePicture(picture, dir.File("plot.png")).ok);
    QImage saved(QString::fromStdString(dir.File("plot.png")));
    ASSERT_EQ(saved.size(), QSize(450, 270));
    // Built without the export code: the same recording replayed on white at the frame size, so
    // the PNG must contain neither more nor less.
    QImage direct(450, 270, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        ReplayOnPainter(picture, painter);
    }
    // The loaded PNG may have another pixel format, and QImage compares formats as well as pixels,
    // so both sides are brought to the same one.
    EXPECT_TRUE(saved.convertToFormat(QImage::Format_ARGB32_Premultiplied) == direct);
}

TEST(PictureExport, PdfPageHasTheFrameSize) {
    // One unit of the frame becomes one PDF point, hence 450 x 270 in the page box.
    const QByteArray pdf = RenderPicture(SamplePicture(), PictureFormat::kPdf);
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 450.000000 270.000000]"))
        << pdf.left(600).toStdString();
}

TEST(PictureExport, OtherExtensionsAreRefusedAndNothingIsWritten) {
    TempDir dir;
    // Only the end of the name counts: "plot.svg.txt" and ".png.bak" contain a known extension
    // further in, and "svg" has no dot.
    for (const char* name : {"plot.jpg", "plot", "plot.svg.txt", "svg", ".png.bak"}) {
        const WriteResult result = SavePicture(SamplePicture(), dir.File(name));
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.error,
                  "unknown picture type: the file name must end in .svg, .png or .pdf");
    }
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(PictureExport, PictureWithoutFrameIsRefused) {
    TempDir dir;
    Metafile picture;
    // Something is drawn but SetFrame is never called, so the refusal comes from the missing frame
    // and not from an empty recording.
    picture.LineTo(10, 10);
    const WriteResult result = SavePicture(picture, dir.File("plot.svg"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "the picture has no size");
    EXPECT_TRUE(dir.Entries().empty());
}

// A directory that cannot be written: the old picture stays as it was. As an
// ordinary user, whom directory permissions bind.
TEST(PictureExport, UnwritableTargetKeepsTheOldFile) {
    const std::optional<testing::OrdinaryUser> user = testing::FindOrdinaryUser();
    if (!user) {
        GTEST_SKIP() << testing::NoOrdinaryUserMessage();
    }
    TempDir dir;
    dir.Write("plot.svg", "old");
    // Ownership moves to the ordinary user so that the owner bits set next are the ones that apply
    // to that user.
    testing::GiveTreeTo(dir.path(), *user);
    // 0500 lets the owner list and enter the directory but not create, rename or remove entries,
    // so a temporary file cannot be made beside the target.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    WriteResult result;
    {
        // The changed identity lasts for this block only; the permissions are put back and the
        // file is read after it ends.
        const testing::ActingAs acting(*user);
        result = SavePicture(SamplePicture(), dir.File("plot.svg"));
    }
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(ReadBytes(dir.File("plot.svg")), "old");
}

TEST(PictureExport, TargetThatIsADirectoryIsRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "plot.png");
    const WriteResult result = SavePicture(SamplePicture(), dir.File("plot.png"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "plot.png"));
}

TEST(PictureExport, UnreachableDirectoryIsAFailedWrite) {
    TempDir dir;
    dir.Write("file", "x");
    // The first path lacks its parent directories, which the save must not paper over with
    // success; the second runs through a regular file.
    for (const char* name : {"no/such/plot.pdf", "file/plot.svg"}) {
        const WriteResult result = SavePicture(SamplePicture(), dir.File(name));
        EXPECT_FALSE(result.ok) << name;
        EXPECT_FALSE(result.error.empty()) << name;
    }
    EXPECT_EQ(ReadBytes(dir.File("file")), "x");
}

}  // namespace
}  // namespace lemvo
