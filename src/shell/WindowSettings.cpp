// LoadSettings and SaveSettings of frmMain: the window's position and size (frame included) and the
// splitter's place, in twips, in the per-user settings under "Form" and "Splitter"; and the start-up
// fit of the window to the screen.
#include "shell/MainWindow.h"
#include "shell/ScreenFit.h"
#include "shell/WindowLayout.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSettings>

namespace dw {

namespace {

// The plain text of a single-precision number in the user's locale; whole numbers without decimals.
QString numberText(float value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 7);
}

// The stored number, or the current value when the key is missing or holds no number.
float storedNumber(const QSettings& settings, const QString& key, float current)
{
    bool ok = false;
    const float value = QLocale().toFloat(settings.value(key, numberText(current)).toString(), &ok);
    return ok ? value : current;
}

} // namespace

void frmMain::LoadSettings()
{
    try {
        const auto settings = m_ctx.settings();
        const QRect frame = frameGeometry();
        const QSize outside = frame.size() - size();
        const float left = storedNumber(*settings, QStringLiteral("Form/Left"), pixelsToTwips(frame.x()));
        const float top = storedNumber(*settings, QStringLiteral("Form/Top"), pixelsToTwips(frame.y()));
        // Without a stored position the window keeps the place the system gives new windows.
        if (settings->contains(QStringLiteral("Form/Left")) || settings->contains(QStringLiteral("Form/Top")))
            move(twipsToPixels(left), twipsToPixels(top));
        const float height = storedNumber(*settings, QStringLiteral("Form/height"), pixelsToTwips(frame.height()));
        const float width = storedNumber(*settings, QStringLiteral("Form/width"), pixelsToTwips(frame.width()));
        const QSize restored(twipsToPixels(width), twipsToPixels(height));
        const bool placeSaved = settings->contains(QStringLiteral("Form/Left")) || settings->contains(QStringLiteral("Form/Top"))
                             || settings->contains(QStringLiteral("Form/width")) || settings->contains(QStringLiteral("Form/height"));
        m_savedFrame.reset();
        if (placeSaved)
            m_savedFrame = QRect(pos(), restored);
        resize(restored - outside);
        if (!isVisible())
            m_restoredFrameSize = restored;
        // Applied last: a hidden window lays itself out with it when it is shown.
        m_splitterLeft = storedNumber(*settings, QStringLiteral("Splitter/left"), m_splitterLeft);
        if (isVisible())
            applyLayout();
    } catch (...) {
        // Settings that cannot be read leave the window as it is.
    }
}

void frmMain::SaveSettings()
{
    try {
        const auto settings = m_ctx.settings();
        const QRect frame = frameGeometry();
        settings->setValue(QStringLiteral("Form/Left"), numberText(pixelsToTwips(frame.x())));
        settings->setValue(QStringLiteral("Form/Top"), numberText(pixelsToTwips(frame.y())));
        settings->setValue(QStringLiteral("Form/height"), numberText(pixelsToTwips(frame.height())));
        settings->setValue(QStringLiteral("Form/width"), numberText(pixelsToTwips(frame.width())));
        settings->setValue(QStringLiteral("Splitter/left"), numberText(m_splitterLeft));
    } catch (...) {
        // A store that cannot be written loses the settings silently.
    }
}

void frmMain::fitToScreen()
{
    // Once, before the window is first shown; a backup opened later leaves the window where it is.
    if (isVisible())
        return;
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    const QRect frame = startUpFrame(m_savedFrame, areas,
                                     QSize(twipsToPixels(MinWindowWidth), twipsToPixels(MinWindowHeight)));
    const QSize outside = frameGeometry().size() - size();
    move(frame.topLeft());
    resize(frame.size() - outside);
    // The frame of a window not yet shown is unknown: its first layout corrects the size by it.
    m_restoredFrameSize = frame.size();
}

} // namespace dw
