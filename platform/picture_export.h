#pragma once

#include <QByteArray>
#include <optional>
#include <string>
#include <string_view>

#include "files/atomic_write.h"

namespace lemvo {

class Metafile;

enum class PictureFormat { kSvg, kPng, kPdf };

// The format a file name asks for by its extension, without regard to case
// (".svg", ".png", ".pdf"); nullopt for any other name.
std::optional<PictureFormat> PictureFormatForPath(std::string_view path);

// The picture played back at its frame size: SVG with no background, PNG on
// white, PDF on one page of the frame's size. In SVG and PDF a frame unit is
// one point (1/72 inch). Empty when the picture has no frame.
QByteArray RenderPicture(const Metafile& picture, PictureFormat format);

// Why SVG pictures cannot be written (their module cannot be loaded), or empty
// when they can.
std::string SvgWriteProblem();

// Saves the picture in the format of the file's extension through the atomic
// write: an existing file is replaced only by a complete picture. A name with
// another extension, a picture without a frame and a failed write give a
// result with its reason, as does an SVG name where SVG cannot be written.
WriteResult SavePicture(const Metafile& picture, const std::string& path);

}  // namespace lemvo
