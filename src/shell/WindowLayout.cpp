/*
 * Lays out the main window in twips and turns a splitter drag into a new splitter position, both
 * as functions of their arguments alone. designedLayout gives the controls' designed rectangles,
 * which layoutWindow takes as its base and then overrides for the actual size. layoutWindow first
 * clamps the window to its minimum, then keeps both panes at their minimum widths, then places the
 * grids and buttons relative to the splitter and the client area. moveSplitter's relayout flag
 * tells the caller whether the rounded position changed, and toPixels converts a rectangle for
 * drawing.
 */
#include "shell/WindowLayout.h"

#include <cmath>

namespace dw {

PixelRect toPixels(const TwipRect& rect)
{
    return {twipsToPixels(rect.left), twipsToPixels(rect.top), twipsToPixels(rect.width), twipsToPixels(rect.height)};
}

WindowLayout designedLayout()
{
    WindowLayout l;
    l.width = 17835;
    l.height = 6285;
    l.imgSplitter_Vertical = {6960, 60, 90, 6165};
    l.gridSubscribers = {60, 420, 6915, 5835};
    l.gridMessages = {7080, 420, 10695, 5115};
    l.cmdExtractWAVFile = {7080, 5700, 2175, 495};
    l.cmdRestoreMessages = {9360, 5700, 2475, 495};
    l.cmdExit = {16740, 5700, 1035, 495};
    return l;
}

std::optional<WindowLayout> layoutWindow(const WindowMetrics& window)
{
    if (window.minimized)
        return std::nullopt;
    WindowLayout l = designedLayout();
    l.width = std::max(window.width, MinWindowWidth);
    l.height = std::max(window.height, MinWindowHeight);
    // The frame and the menu keep their size when the window springs back to its minimum.
    const float scaleWidth = window.scaleWidth + (l.width - window.width);
    const float scaleHeight = window.scaleHeight + (l.height - window.height);

    // s refers into the splitter's rectangle, so every assignment to s below moves the splitter
    // itself.
    float& s = l.imgSplitter_Vertical.left;
    l.imgSplitter_Vertical.height = l.height;
    s = window.splitterLeft;
    // Since l.width is at least 13200, both clamps can hold together. For example, with width
    // 13200 and splitter 8000 the right pane would be 5200, so s becomes 6900.
    if (l.width - s < MinRightPane)
        s = l.width - MinRightPane;
    if (s < MinLeftPane)
        s = MinLeftPane;

    // For example, scaleHeight 6000 gives subscribers 5520 high, messages 4800 high and the
    // buttons' top at 5400.
    l.gridSubscribers.height = scaleHeight - 480;
    l.gridMessages.height = l.gridSubscribers.height - 720;
    l.gridMessages.width = scaleWidth - s - 20;
    l.gridMessages.left = s + 20;
    l.gridSubscribers.width = s - l.gridSubscribers.left - 20;
    l.cmdExtractWAVFile.left = s + 120;
    l.cmdRestoreMessages.left = s + 2400;
    l.cmdExit.top = scaleHeight - 600;
    l.cmdExit.left = scaleWidth - 1095;
    l.cmdExtractWAVFile.top = l.cmdExit.top;
    l.cmdRestoreMessages.top = l.cmdExit.top;
    return l;
}

// Only the current position is checked against the limits. One already outside them snaps back and
// ignores x; one inside moves by x unclamped. For example, 6960.5 plus 30 gives 6990 against an
// old 6960, so relayout is true.
std::optional<SplitterMove> moveSplitter(bool dragging, float splitterLeft, float windowWidth, float x)
{
    if (!dragging)
        return std::nullopt;
    // Whole twips round half to even, as the position has always been rounded.
    const int old = int(std::nearbyint(splitterLeft));
    float target;
    if (splitterLeft < MinLeftPane)
        target = MinLeftPane;
    else if (windowWidth - splitterLeft < MinRightPane)
        target = windowWidth - MinRightPane;
    else
        target = splitterLeft + x;
    const int left = int(std::nearbyint(target));
    return SplitterMove{left, left != old};
}

} // namespace dw
