/*
 * Tests of the window's geometry in twips, at 15 twips a pixel: layoutWindow places every control
 * for a window size and splitter, moveSplitter turns a mouse move into a new splitter position,
 * and startUpFrame chooses the first frame from a saved one and the screens. The later tests check
 * that frmMain applies these on resize, on a splitter drag, and when settings are saved and
 * loaded, where positions are stored in twips as text.
 */
#include "shell/WindowLayout.h"

#include "shell/MainWindow.h"
#include "shell/ScreenFit.h"

#include "TestContext.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

namespace {

// One layoutWindow case: the metrics given, then the expected size, splitter left and the two
// grids' rectangles, and the buttons' shared top and each one's left.
struct LayoutCase {
    const char* what;
    WindowMetrics window;
    float width, height, splitter;
    TwipRect gridSubscribers, gridMessages;
    float buttonsTop, extractLeft, restoreLeft, exitLeft;
};

} // namespace

// Traced from the designed case (width 17835, client height 6285, splitter 6960): the owner grid
// is splitter − 80 wide and client − 480 high; the message grid starts at splitter + 20 and runs
// to the window's width; buttons sit at client − 600, Extract at splitter + 120, Restore at
// splitter + 2400, Exit at width − 1095. The smallest frame is 13200 by 5700, and the splitter
// stays between 2000 and width − 6300, so 14000 wide pushes 9000 to 7700.
TEST(WindowLayout, PlacesControlsForWindowSizeAndSplitter)
{
    // The window is 300 twips taller than its client area (menu), as wide.
    const LayoutCase cases[] = {
        {"as designed", {17835, 6585, 17835, 6285, 6960}, 17835, 6585, 6960,
         {60, 420, 6880, 5805}, {6980, 420, 10855, 5085}, 5685, 7080, 9360, 16740},
        {"wider: only the right pane grows", {24000, 6585, 24000, 6285, 6960}, 24000, 6585, 6960,
         {60, 420, 6880, 5805}, {6980, 420, 17020, 5085}, 5685, 7080, 9360, 22905},
        {"taller", {17835, 9585, 17835, 9285, 6960}, 17835, 9585, 6960,
         {60, 420, 6880, 8805}, {6980, 420, 10855, 8085}, 8685, 7080, 9360, 16740},
        {"too small springs back", {10000, 4000, 10000, 3700, 6960}, 13200, 5700, 6900,
         {60, 420, 6820, 4920}, {6920, 420, 6280, 4200}, 4800, 7020, 9300, 12105},
        {"narrow pushes the splitter left", {14000, 6585, 14000, 6285, 9000}, 14000, 6585, 7700,
         {60, 420, 7620, 5805}, {7720, 420, 6280, 5085}, 5685, 7820, 10100, 12905},
        {"left pane never below 2000", {17835, 6585, 17835, 6285, 1500}, 17835, 6585, 2000,
         {60, 420, 1920, 5805}, {2020, 420, 15815, 5085}, 5685, 2120, 4400, 16740},
        {"fractional splitter kept", {17835, 6585, 17835, 6285, 7000.5f}, 17835, 6585, 7000.5f,
         {60, 420, 6920.5f, 5805}, {7020.5f, 420, 10814.5f, 5085}, 5685, 7120.5f, 9400.5f, 16740},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<WindowLayout> l = layoutWindow(c.window);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->width, c.width);
        EXPECT_EQ(l->height, c.height);
        EXPECT_EQ(l->imgSplitter_Vertical, (TwipRect{c.splitter, 60, 90, c.height}));
        EXPECT_EQ(l->gridSubscribers, c.gridSubscribers);
        EXPECT_EQ(l->gridMessages, c.gridMessages);
        EXPECT_EQ(l->cmdExtractWAVFile, (TwipRect{c.extractLeft, c.buttonsTop, 2175, 495}));
        EXPECT_EQ(l->cmdRestoreMessages, (TwipRect{c.restoreLeft, c.buttonsTop, 2475, 495}));
        EXPECT_EQ(l->cmdExit, (TwipRect{c.exitLeft, c.buttonsTop, 1035, 495}));
    }
    // With the sixth metric set, no layout is returned at all.
    EXPECT_FALSE(layoutWindow({17835, 6585, 17835, 6285, 6960, true}));
}

TEST(WindowLayout, SplitterMoveRoundsAndStopsAtTheLimits)
{
    struct Case {
        const char* what;
        bool dragging;
        float left, width, x;
        std::optional<int> expectedLeft;
        bool relayout;
    };
    // Results are rounded half to even: 6960 + 0.5 stays 6960, 6960 + 1.5 gives 6962. The right
    // limit is width − 6300 (17835 gives 11535), the left one 2000, and 40000 + 15 shows that no
    // 16-bit wrap occurs. Without a pressed button no move is returned.
    const Case cases[] = {
        {"no button pressed", false, 6960, 17835, 150, std::nullopt, false},
        {"drag right", true, 6960, 17835, 150, 7110, true},
        {"drag left", true, 6960, 17835, -300, 6660, true},
        {"no movement", true, 6960, 17835, 0, 6960, false},
        {"under half a twip", true, 6960, 17835, 0.4f, 6960, false},
        {"half rounds to even", true, 6960, 17835, 0.5f, 6960, false},
        {"one and a half rounds to even", true, 6960, 17835, 1.5f, 6962, true},
        {"fraction settles on a whole twip", true, 7000.5f, 17835, 0, 7000, false},
        {"past the left limit", true, 1990, 17835, -100, 2000, true},
        {"past the right limit", true, 12000, 17835, 500, 11535, true},
        {"beyond 16 bits", true, 40000, 60000, 15, 40015, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<SplitterMove> move = moveSplitter(c.dragging, c.left, c.width, c.x);
        ASSERT_EQ(move.has_value(), c.expectedLeft.has_value());
        if (move) {
            EXPECT_EQ(move->left, *c.expectedLeft);
            EXPECT_EQ(move->relayout, c.relayout);
        }
    }
}

namespace {

// Moves carry no button of their own while the held buttons are given separately; presses and
// releases carry the left button. The y is fixed, as only x matters to the splitter.
void sendMouse(QWidget* widget, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    const QPointF local(x, 5);
    QMouseEvent event(type, local, widget->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct WindowFixture {
    QApplication& app = test::application();
    TestContext t;
    frmMain window{t.ctx};
    // The control's left in pixels within its parent.
    int px(const QWidget* w) const { return w->geometry().x(); }
};

} // namespace

TEST(WindowLayout, TheWindowAppliesItOnResizeAndDrag)
{
    WindowFixture f;
    frmMain& w = f.window;
    w.show();
    // The designed client area, 17835 by 6285 twips, at 15 twips a pixel.
    EXPECT_EQ(w.centralWidget()->size(), QSize(1189, 419));
    EXPECT_EQ(f.px(w.gridMessagesTable), 465); // 6980 twips
    const int ownerWidth = w.gridSubscribersTable->width();

    w.resize(1500, 500);
    EXPECT_EQ(w.gridSubscribersTable->width(), ownerWidth);
    // Exit keeps its 1095 twips (73 pixels) from the right edge; the owner grid's width is
    // unchanged, as only the right pane grows.
    EXPECT_EQ(f.px(w.cmdExit), 1500 - 73);

    // Drag 10 pixels right, then move with the button released: only the drag counts.
    const float before = w.splitterLeft();
    sendMouse(w.imgSplitter_Vertical, QEvent::MouseButtonPress, 2, Qt::LeftButton);
    sendMouse(w.imgSplitter_Vertical, QEvent::MouseMove, 12, Qt::LeftButton);
    sendMouse(w.imgSplitter_Vertical, QEvent::MouseButtonRelease, 12, Qt::NoButton);
    // The 180 twips are the move's x of 12 pixels within the splitter at 15 twips each, not the 10
    // pixels travelled since the press.
    EXPECT_EQ(w.splitterLeft(), before + 180);
    EXPECT_FALSE(w.form().bMovingSplitter);
    sendMouse(w.imgSplitter_Vertical, QEvent::MouseMove, 40, Qt::NoButton);
    EXPECT_EQ(w.splitterLeft(), before + 180);
    // The message grid starts 20 twips right of the splitter, converted to pixels and rounded.
    EXPECT_EQ(f.px(w.gridMessagesTable), qRound((before + 180 + 20) / 15));

    // A drag far past the right pane's limit leaves the splitter at the limit.
    sendMouse(w.imgSplitter_Vertical, QEvent::MouseButtonPress, 2, Qt::LeftButton);
    sendMouse(w.imgSplitter_Vertical, QEvent::MouseMove, 800, Qt::LeftButton);
    // The right limit is the frame's width in twips less 6300, as in the layout cases.
    EXPECT_EQ(w.splitterLeft(), w.frameGeometry().width() * 15 - 6300);

    // Too small a window springs back to the minimum, the splitter pushed left with it.
    w.resize(300, 100);
    EXPECT_EQ(w.frameGeometry().size(), QSize(880, 380));
    // The minimum frame of 880 by 380 pixels is 13200 by 5700 twips, so the splitter is pushed to
    // 13200 − 6300.
    EXPECT_EQ(w.splitterLeft(), 13200 - 6300);
}

TEST(WindowSettings, PositionSizeAndSplitterComeBackAfterARestart)
{
    QApplication& app = test::application();
    Q_UNUSED(app);
    TestContext t;
    {
        QSettings settings(t.ctx.settingsFile, QSettings::IniFormat);
        // Stored with a fraction, to show the fraction survives a save and load.
        settings.setValue("Splitter/left", "7000.5");
    }
    {
        frmMain first(t.ctx);
        first.move(100, 50);
        first.resize(1300, 500);
        first.LoadSettings(); // only the splitter is stored so far
        EXPECT_EQ(first.frameGeometry(), QRect(100, 50, 1300, 500));
        first.SaveSettings();
    }
    QSettings settings(t.ctx.settingsFile, QSettings::IniFormat);
    // Saved in twips: 100, 50, 1300 and 500 pixels each times 15.
    EXPECT_EQ(settings.value("Form/Left").toString(), "1500");
    EXPECT_EQ(settings.value("Form/Top").toString(), "750");
    EXPECT_EQ(settings.value("Form/width").toString(), "19500");
    EXPECT_EQ(settings.value("Form/height").toString(), "7500");
    EXPECT_EQ(settings.value("Splitter/left").toString(), "7000.5");

    settings.setValue("Form/Top", "not a number");
    settings.sync();
    frmMain second(t.ctx);
    const int designedTop = second.frameGeometry().y();
    second.LoadSettings();
    // The unreadable top is ignored and the designed one kept, while left, size and splitter still
    // load.
    EXPECT_EQ(second.frameGeometry(), QRect(100, designedTop, 1300, 500));
    EXPECT_EQ(second.splitterLeft(), 7000.5f);
    second.show();
    // The splitter's 7000.5 twips plus 20, divided by 15 and rounded.
    EXPECT_EQ(second.gridMessagesTable->geometry().x(), qRound(7020.5 / 15));
    // The frame the shown window got does not make it larger than it was stored.
    EXPECT_EQ(second.frameGeometry().size(), QSize(1300, 500));
}

TEST(ScreenFit, KeepsASavedPlaceThatFitsAndOtherwiseFillsTheScreen)
{
    const QRect small(0, 0, 1024, 740); // 1024x768 less a panel
    const QRect large(0, 0, 1600, 972);
    const QRect second(1600, 0, 1280, 1000);
    const QSize minimum(880, 380);
    const struct {
        const char* what;
        std::optional<QRect> saved;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"nothing saved, small screen", std::nullopt, {small}, small},
        {"nothing saved, large screen", std::nullopt, {large}, large},
        {"saved and fitting", QRect(40, 30, 1189, 600), {large}, QRect(40, 30, 1189, 600)},
        {"saved a few pixels past the edge", QRect(-4, -4, 1032, 748), {small}, QRect(-4, -4, 1032, 748)},
        {"saved larger than the screen", QRect(0, 0, 1189, 800), {small}, small},
        {"saved partly off the screen", QRect(600, 100, 1189, 500), {small}, small},
        {"saved where no screen is now", QRect(3000, 2000, 1189, 500), {small}, small},
        {"saved on the second screen", QRect(1650, 50, 1189, 600), {large, second}, QRect(1650, 50, 1189, 600)},
        {"saved across both screens", QRect(1000, 50, 1189, 600), {large, second}, large},
        {"a screen below the minimum", std::nullopt, {QRect(0, 0, 640, 350)}, QRect(0, 0, 880, 380)},
    };
    // A saved frame is kept when it lies on a single screen, a few pixels past its edge allowed;
    // otherwise the first screen's area is taken, grown to the minimum when that screen is
    // smaller.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(startUpFrame(c.saved, c.screens, minimum), c.expected);
    }
}

TEST(ScreenFit, TheFirstWindowFillsTheScreenWhenNothingIsSaved)
{
    test::application();
    TestContext t;
    frmMain window(t.ctx);
    window.LoadSettings();
    window.fitToScreen();
    window.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.frameGeometry().topLeft(), available.topLeft());
    // The available area, grown to the 880 by 380 minimum if the screen is smaller.
    EXPECT_EQ(window.frameGeometry().size(), available.size().expandedTo(QSize(880, 380)));
}
