#pragma once
// The main window's layout in twips (15 twips make one pixel at 96 dots per inch): where the grids,
// the splitter and the buttons go for a window size and splitter position, and how a drag moves the
// splitter. Pure functions; frmMain applies their results.

#include "platform/Twips.h"

#include <optional>

namespace dw {

// Limits: the whole window, the left pane (splitter Left) and the right pane (Width - splitter Left).
constexpr float MinWindowWidth = 13200;
constexpr float MinWindowHeight = 5700;
constexpr float MinLeftPane = 2000;
constexpr float MinRightPane = 6300;

struct TwipRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    bool operator==(const TwipRect&) const = default;
};

// What the layout starts from: the whole window (frame included), its client area, the splitter.
struct WindowMetrics {
    float width = 0;
    float height = 0;
    float scaleWidth = 0;
    float scaleHeight = 0;
    float splitterLeft = 0;
    bool minimized = false;
};

struct WindowLayout {
    float width = 0; // the window's size once its limits are applied
    float height = 0;
    TwipRect imgSplitter_Vertical;
    TwipRect gridSubscribers;
    TwipRect gridMessages;
    TwipRect cmdExtractWAVFile;
    TwipRect cmdRestoreMessages;
    TwipRect cmdExit;
};

// The controls' places as designed, before any layout ran; its width and height are those of the
// client area (the window designed without frame or menu).
WindowLayout designedLayout();

// The layout for the window as it is; nothing while it is minimised.
std::optional<WindowLayout> layoutWindow(const WindowMetrics& window);

struct SplitterMove {
    int left = 0;          // the splitter's new Left, a whole twip
    bool relayout = false; // it differs from the old rounded position
};

// In pixels, rounded to the nearest.
struct PixelRect {
    int left, top, width, height;
};
PixelRect toPixels(const TwipRect& rect);

// A mouse move over the splitter, x in twips from the splitter's own left edge. Nothing unless a
// drag is under way (a button was pressed on the splitter and not yet released).
std::optional<SplitterMove> moveSplitter(bool dragging, float splitterLeft, float windowWidth, float x);

} // namespace dw
