#pragma once

// A picture is drawn from its own bytes only. Its SVG comes from whoever wrote the document, and
// the renderer would otherwise follow references out of it: an image element naming a local
// file draws that file (into the window, onto paper, into an export's picture files), and one
// naming a named pipe blocks the program for ever. Every picture therefore reaches the renderer
// through `SelfContainedSvg`, which keeps the drawing and drops every way out of it.

#include "document/DrawPort.h"

#include <QByteArray>

// The picture's SVG rewritten to reach nothing outside itself: every href (in any namespace)
// that is not a reference inside the picture ("#...") or a data: URI is dropped, and with it the
// whole element when that element shows what it refers to (an image, a use), a url(...) of
// another kind in an attribute or a style sheet becomes none, style sheets import nothing, and
// no processing instruction or document type declaration is kept (they could name style sheets
// or entities elsewhere). Empty when the bytes are no well-formed XML, so nothing is drawn from
// them.
QByteArray SelfContainedSvg(const PictureBytes& picture);
