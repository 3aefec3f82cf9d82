#pragma once
// A program context for tests: a temporary app folder (with the built templates copied in), seams
// that answer from a script and record what they were asked, a capturing log, and an end of process
// that throws ProcessEnded.

#include "QtPrinters.h"
#include "platform/AppContext.h"
#include "platform/Dialogs.h"
#include "platform/Processes.h"
#include "support/Log.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>

namespace dw::test {

struct ShownMessage {
    QString text;
    MsgButtons buttons;
    QString title;
};

class ScriptedDialogs : public Dialogs {
public:
    MsgAnswer message(const QString& text, MsgButtons buttons, const QString& title) override;
    QString openFile(const OpenFileRequest& request) override;

    // Answers given in order; when none is left a box is answered with its first button (OK or Yes)
    // and the file dialog with cancel ("").
    std::deque<MsgAnswer> answers;
    std::deque<QString> files;
    // Called when a box is shown (before it is answered), e.g. to look at the program's state.
    std::function<void(const ShownMessage&)> onMessage;

    QList<ShownMessage> shown;
    QList<OpenFileRequest> fileRequests;
    QStringList texts() const;
};

class RecordingProcesses : public Processes {
public:
    bool openWithDesktop(const QUrl& url) override;
    bool runAndWait(const QString& program, const QStringList& arguments, int timeoutMs) override;

    QList<QUrl> opened;
    // False: the desktop has nothing to open folders and pages with (they are still recorded).
    bool desktopOpens = true;
    struct Run {
        QString program;
        QStringList arguments;
        int timeoutMs;
    };
    QList<Run> runs;
    // When set, runAndWait runs the program for real (through QtProcesses) after recording it.
    bool runForReal = false;
};

class TestContext {
public:
    // withTemplates: copy the built store templates (and what else the build puts beside the program)
    // into the temporary app folder.
    explicit TestContext(bool withTemplates = true);
    ~TestContext();

    AppContext ctx;
    ScriptedDialogs dialogs;
    RecordingProcesses processes;
    Log log;
    QTemporaryDir dir;
    QString appFolder() const { return ctx.appFolder; }
    // A store made from the empty template in the app folder's store folder, as the current store.
    QString useEmptyStore(const QString& name = QStringLiteral("backup.tar.MDB"));
};

// The exit status with which run ended the process (through the test's endProcess); -1 when it
// returned instead.
int exitStatusOf(const std::function<void()>& run);

// The one QApplication of a test program (widgets run on the offscreen platform).
QApplication& application();

// Builds a file path inside the test's data folder (tests/data).
QString testDataPath(const QString& name);

} // namespace dw::test
