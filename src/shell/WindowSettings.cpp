// LoadSettings and SaveSettings of frmMain: window position and size and the splitter's place, in
// twips, in the per-user settings under "Form" and "Splitter".
#include "shell/MainWindow.h"

#include <QLocale>
#include <QSettings>

namespace dw {

namespace {
constexpr double TwipsPerPixel = 15.0;

QString numberText(float value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 7);
}

// Reads a stored number; a missing or unreadable value keeps the current one.
float storedNumber(QSettings& settings, const QString& key, float current)
{
    bool ok = false;
    QLocale locale;
    const float value = locale.toFloat(settings.value(key, numberText(current)).toString(), &ok);
    return ok ? value : current;
}
} // namespace

void frmMain::LoadSettings()
{
    try {
        auto settings = m_ctx.settings();
        const QRect frame = frameGeometry();
        const float left = storedNumber(*settings, QStringLiteral("Form/Left"), float(frame.x() * TwipsPerPixel));
        const float top = storedNumber(*settings, QStringLiteral("Form/Top"), float(frame.y() * TwipsPerPixel));
        const float height = storedNumber(*settings, QStringLiteral("Form/height"), float(frame.height() * TwipsPerPixel));
        const float width = storedNumber(*settings, QStringLiteral("Form/width"), float(frame.width() * TwipsPerPixel));
        const float splitter = storedNumber(*settings, QStringLiteral("Splitter/left"),
                                            float(imgSplitter_Vertical->x() * TwipsPerPixel));
        move(int(left / TwipsPerPixel), int(top / TwipsPerPixel));
        resize(int(width / TwipsPerPixel) - (frame.width() - geometry().width()),
               int(height / TwipsPerPixel) - (frame.height() - geometry().height()));
        imgSplitter_Vertical->move(int(splitter / TwipsPerPixel), imgSplitter_Vertical->y());
    } catch (...) {
        // Settings that cannot be read leave the window as designed.
    }
}

void frmMain::SaveSettings()
{
    try {
        auto settings = m_ctx.settings();
        const QRect frame = frameGeometry();
        settings->setValue(QStringLiteral("Form/Left"), numberText(float(frame.x() * TwipsPerPixel)));
        settings->setValue(QStringLiteral("Form/Top"), numberText(float(frame.y() * TwipsPerPixel)));
        settings->setValue(QStringLiteral("Form/height"), numberText(float(frame.height() * TwipsPerPixel)));
        settings->setValue(QStringLiteral("Form/width"), numberText(float(frame.width() * TwipsPerPixel)));
        settings->setValue(QStringLiteral("Splitter/left"), numberText(float(imgSplitter_Vertical->x() * TwipsPerPixel)));
    } catch (...) {
        // A store that cannot be written loses the settings silently.
    }
}

} // namespace dw
