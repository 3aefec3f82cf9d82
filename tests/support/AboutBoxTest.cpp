/*
 * Tests the About box: how aboutVersionText formats its numbers, and that the menu command opens
 * frmAbout as the active modal window each time, reusing one instance that OK only hides. A
 * zero-delay timer queued before each trigger runs inside the modal loop, records what the box
 * shows, then clicks OK to end that loop.
 */
#include "shell/AboutBox.h"

#include "shell/MainWindow.h"

#include "TestContext.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

TEST(AboutBox, VersionTextHasTheConversionsLeadingBlanks)
{
    const struct {
        int major, minor, revision;
        QString text;
    } cases[] = {
        {1, 0, 3, " 1.0 Build 3"},
        {2, 10, 12, " 2.10 Build 12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aboutVersionText(c.major, c.minor, c.revision), c.text);
}

TEST(AboutBox, OpensModallyAndOkHidesTheOneBoxWithItsVersionText)
{
    dw::test::application();
    TestContext t(false);
    frmMain window(t.ctx);

    struct Seen {
        QWidget* box = nullptr;
        QString caption;
        QString version;
    };
    QList<Seen> seen;
    const auto answerWithOk = [&] {
        // The timer fires only once the modal loop is running, after trigger() has shown the box;
        // any other modal window is closed so that the test cannot hang.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "the about box is not the active modal window";
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen.append({box, box->windowTitle(), box->lblVersion->text()});
            // The second opening still shows this text, which proves that reopening did not reload
            // the label.
            box->lblVersion->setText("changed while open");
            box->cmdOK->click();
        });
    };
    answerWithOk();
    window.mnuAbout->trigger();
    answerWithOk();
    window.mnuAbout->trigger();

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].caption, "Dredgewell");
    EXPECT_EQ(seen[0].version, aboutVersionText(DW_VERSION_MAJOR, DW_VERSION_MINOR, DW_VERSION_PATCH));
    // OK only hid the box: the second time it is the same box, and its load step did not run again.
    EXPECT_EQ(seen[1].box, seen[0].box);
    EXPECT_EQ(seen[1].version, "changed while open");
    EXPECT_FALSE(seen[0].box->isVisible());
}
