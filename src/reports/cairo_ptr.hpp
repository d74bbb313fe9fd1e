#pragma once
// Owning aliases for the C handles of cairo, pango, libqrencode and zint.
// Nobody outside this header calls their free functions.

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <qrencode.h>
#include <zint.h>

#include <memory>

namespace reports {

template <auto Free>
struct FreeWith {
  template <class T> void operator()(T* p) const noexcept { Free(p); }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

struct GObjectUnref {
  void operator()(void* p) const noexcept { g_object_unref(p); }
};

using CairoSurfacePtr = Owned<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = Owned<cairo_t, cairo_destroy>;
using CairoFontOptionsPtr = Owned<cairo_font_options_t, cairo_font_options_destroy>;
using PangoContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using FontDescriptionPtr = Owned<PangoFontDescription, pango_font_description_free>;
using QRcodePtr = Owned<QRcode, QRcode_free>;
using ZintSymbolPtr = Owned<zint_symbol, ZBarcode_Delete>;

} // namespace reports
