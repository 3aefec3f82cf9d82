#include "shell/ScreenFit.h"

namespace dw {

namespace {
// A frame drawn a few pixels past the screen's edge still counts as on the screen.
constexpr int Slack = 8;
} // namespace

QRect startUpFrame(const std::optional<QRect>& saved, const QList<QRect>& availableAreas, const QSize& minimum)
{
    if (availableAreas.isEmpty())
        return saved.value_or(QRect(QPoint(0, 0), minimum));
    QRect area = availableAreas.first();
    if (saved) {
        for (const QRect& screen : availableAreas)
            if (screen.adjusted(-Slack, -Slack, Slack, Slack).contains(*saved))
                return *saved;
        for (const QRect& screen : availableAreas)
            if (screen.intersects(*saved)) {
                area = screen;
                break;
            }
    }
    return QRect(area.topLeft(), area.size().expandedTo(minimum));
}

} // namespace dw
