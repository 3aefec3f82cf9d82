// frmMain's layout on resize and the splitter drag; the geometry itself comes from WindowLayout.
#include "shell/MainWindow.h"
#include "shell/MessageActions.h"
#include "shell/WindowLayout.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace dw {

namespace {
// Converts the twip rectangle to pixels and clamps a negative width or height to zero, so a layout
// squeezed below its minimum gives an empty widget rather than a negative size.
void place(QWidget* widget, const TwipRect& rect)
{
    const PixelRect p = toPixels(rect);
    widget->setGeometry(p.left, p.top, std::max(p.width, 0), std::max(p.height, 0));
}
} // namespace

void frmMain::applyLayout()
{
    const QSize frame = frameGeometry().size();
    const QSize client = centralWidget()->size();
    const std::optional<WindowLayout> layout = layoutWindow({pixelsToTwips(frame.width()), pixelsToTwips(frame.height()),
                                                             pixelsToTwips(client.width()), pixelsToTwips(client.height()),
                                                             m_splitterLeft, isMinimized()});
    // When layoutWindow gives no layout, nothing is resized or moved.
    if (!layout)
        return;
    // The frame and menu around the client area: the window's minimum is that of the whole window.
    const QSize outside = frame - size();
    setMinimumSize(twipsToPixels(MinWindowWidth) - outside.width(), twipsToPixels(MinWindowHeight) - outside.height());
    // The stored size is applied only on the first layout after the window is visible, when its
    // frame is known. It is reset before resizing so that the nested applyLayout call does not
    // apply it again. The return leaves the placing of controls to that nested call.
    if (m_restoredFrameSize && isVisible()) {
        const QSize restored = *m_restoredFrameSize;
        m_restoredFrameSize.reset();
        if (restored != frame) {
            resize(restored - outside);
            applyLayout();
            return;
        }
    }
    // The layout's width and height may differ from the current frame; the window is resized to
    // them, less the decoration.
    const QSize limited(twipsToPixels(layout->width), twipsToPixels(layout->height));
    if (limited != frame)
        resize(limited - outside);

    // Keeps the place layoutWindow chose, which may differ from the one passed in, so the next
    // drag starts from it.
    m_splitterLeft = layout->imgSplitter_Vertical.left;
    place(imgSplitter_Vertical, layout->imgSplitter_Vertical);
    place(gridSubscribersTable, layout->gridSubscribers);
    place(gridMessagesTable, layout->gridMessages);
    place(cmdExtractWAVFile, layout->cmdExtractWAVFile);
    place(cmdRestoreMessages, layout->cmdRestoreMessages);
    place(cmdExit, layout->cmdExit);
    // The filter row starts after room for a six-digit count, not after the count label's designed
    // width: on a small screen every pixel of that row is needed.
    const int countEnd = txtMessageCount->x() + txtMessageCount->fontMetrics().horizontalAdvance(QStringLiteral("000000"));
    // Layouts that run before MessageActions exists skip the filter row.
    if (m_messageActions)
        m_messageActions->place(std::min(countEnd, txtMessageCount->geometry().right()) + 12, gridMessagesTable->y() - 2,
                                gridMessagesTable->geometry().right(), cmdRestoreMessages->geometry(),
                                cmdExit->geometry());
}

void frmMain::imgSplitter_Vertical_MouseDown()
{
    // MouseMove acts only while this flag is set.
    m_form.bMovingSplitter = true;
}

void frmMain::imgSplitter_Vertical_MouseUp()
{
    m_form.bMovingSplitter = false;
}

// moveSplitter decides from the drag flag, the current place, the frame width in twips and the
// pointer's x. No result means the move is ignored, and a relayout happens only when it asks for
// one.
void frmMain::imgSplitter_Vertical_MouseMove(float x)
{
    const std::optional<SplitterMove> move =
        moveSplitter(m_form.bMovingSplitter, m_splitterLeft, pixelsToTwips(frameGeometry().width()), x);
    if (!move)
        return;
    m_splitterLeft = float(move->left);
    if (move->relayout)
        applyLayout();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Splitter mouse events return true, so the splitter widget itself never sees them.
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        applyLayout();
    } else if (watched == imgSplitter_Vertical) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            imgSplitter_Vertical_MouseDown();
            return true;
        case QEvent::MouseButtonRelease:
            imgSplitter_Vertical_MouseUp();
            return true;
        case QEvent::MouseMove:
            // The pointer's pixel position relative to the splitter becomes twips, the unit of
            // m_splitterLeft.
            imgSplitter_Vertical_MouseMove(float(static_cast<QMouseEvent*>(event)->position().x()) * TwipsPerPixel);
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace dw
