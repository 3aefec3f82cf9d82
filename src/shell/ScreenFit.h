#pragma once
// Where the main window goes when the program starts: a pure function of the saved place and the
// screens, in pixels with the window's frame included.

#include <QList>
#include <QRect>

#include <optional>

namespace dw {

// The saved place when there is one and it lies within a screen's available area; otherwise (nothing
// saved, or a place off every screen or larger than its screen) the whole available area of the
// screen the saved place touches, else of the first screen (the primary), never smaller than minimum.
QRect startUpFrame(const std::optional<QRect>& saved, const QList<QRect>& availableAreas, const QSize& minimum);

} // namespace dw
