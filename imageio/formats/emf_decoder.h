#pragma once
// The EMF reader.
//
// Input: a whole EMF file in memory. Before anything is drawn, every record up to
// EMR_EOF is checked to lie inside the file and to be sound in itself (libUEMF's checks,
// plus the bitmaps and regions a record carries lying inside it, and no field that
// libUEMF or libemf2svg would compute or read with out of their reach); a damaged
// file, or one that ends before EMR_EOF, is refused with a reason.
//
// An EMF that is nothing but one bitmap placed 1:1 over its bounds (one
// EMR_STRETCHDIBITS or EMR_SETDIBITSTODEVICE of a 24- or 32-bit uncompressed DIB, with
// no other record that could move or change it) gives that bitmap pixel for pixel.
// Any other EMF is drawn: libemf2svg turns it into SVG, and Qt SVG paints that on white
// at the frame's size in pixels (emf_units.h). The frame, placed on the drawing through
// the header's reference device, fills the picture as the system's own player shows
// it, whatever the drawing's bounds. Both sizes pass SizeRefusal first.
// EMF+ records are not drawn; a dual EMF+ file carries a plain EMF drawing too.
// Drawing text needs a QGuiApplication, for the fonts.
#include "imageio/picture_result.h"

#include <QByteArray>

namespace tess {

PictureResult DecodeEmf(const QByteArray& bytes, Colours = Colours::Shown); // a drawing: its colours are sRGB

} // namespace tess
