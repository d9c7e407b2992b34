#pragma once

#include <string>

#include <QSize>

class QIODevice;
class QPaintDevice;
class QPainter;
class QRectF;
class QString;

namespace lemvo {

// A drawing read from an SVG file, drawn at any size.
class SvgDrawing {
  public:
    virtual ~SvgDrawing() = default;
    // The drawing's own size; empty when the file holds none.
    virtual QSize DefaultSize() const = 0;
    // Draws it into `target`, or over the painter's whole device when null.
    virtual void Render(QPainter& painter, const QRectF* target) = 0;
};

// The module that writes and draws SVG with the toolkit's SVG library
// (svg_module_entry.cpp), which every program loads the first time it saves
// an SVG picture or draws the program's icon, so that the window program
// starts without that library: its file name, found beside the program in the
// build and in the package's module folder relative to the program when
// installed (analysis/program_module), and the entry points it exports (C
// names, C++ types: both sides are built from one tree, with one toolkit).
inline constexpr const char* kSvgModuleName = "lemvo-svg.so";
// Raised whenever SvgDrawing or the entry points change, so that a module of
// another build is refused instead of misread.
inline constexpr int kSvgModuleVersion = 1;

// A paint device that writes what is painted on it to `output` as an SVG
// document of `size` (its view box the same), titled `title`.
using ModuleNewSvgWriter = QPaintDevice* (*)(QIODevice& output, const QSize& size,
                                             const QString& title);
// The drawing of an SVG file (drawing nothing when it cannot be read).
using ModuleReadSvgDrawing = SvgDrawing* (*)(const QString& fileName);

// The module's entry points, or why it could not be used (then both are null).
struct SvgModule {
    ModuleNewSvgWriter newWriter = nullptr;
    ModuleReadSvgDrawing readDrawing = nullptr;
    std::string failure;
};

// Loads the module of that file name (as OpenProgramModule finds it) and keeps
// it loaded to the end of the program.
SvgModule LoadSvgModule(const std::string& name);

// The program's module, loaded on the first call (once, also with several
// threads).
const SvgModule& LoadedSvgModule();

}  // namespace lemvo
