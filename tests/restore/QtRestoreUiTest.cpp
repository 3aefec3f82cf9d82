/*
 * Checks that the Qt restore UI opens one progress dialog on the first progress call and keeps it
 * for later calls, updating its label, range and value each time. progressDone removes the dialog,
 * and a second progressDone does nothing.
 */
#include "shell/QtRestoreUi.h"

#include "TestContext.h"

#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace dw::test {
namespace {

TEST(QtRestoreUi, ShowsTheLongStepsUntilTheyAreDone)
{
    QApplication& app = application();
    (void)app;
    TestContext tc;
    QMainWindow window;
    window.show();
    QtRestoreUi ui(tc.ctx, &window);

    ui.progress(QStringLiteral("Extracting the message's audio from the backup..."), 0, 0);
    QProgressDialog* progress = ui.progressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->labelText(), "Extracting the message's audio from the backup...");
    EXPECT_EQ(progress->maximum(), 0); // no count: a busy bar

    // A value of 1 against a maximum of 2 turns the busy bar into a half-filled bar.
    ui.progress(QStringLiteral("Joining audio part 3 of 3..."), 1, 2);
    EXPECT_EQ(ui.progressWindow(), progress); // one window for the whole restore
    EXPECT_EQ(progress->labelText(), "Joining audio part 3 of 3...");
    EXPECT_EQ(progress->maximum(), 2);
    EXPECT_EQ(progress->value(), 1);

    // After this the accessor returns null, so no dialog is left up once the restore ends.
    ui.progressDone();
    EXPECT_EQ(ui.progressWindow(), nullptr);
    ui.progressDone(); // a second end is harmless
}

} // namespace
} // namespace dw::test
