/*
 * Implements the test seams and the test context. ScriptedDialogs hands out scripted answers and
 * file names in order and records every request. RecordingProcesses records each URL and program
 * run and answers with fixed results unless told to run for real. TestContext wires both, a
 * capturing log and a throwing endProcess into an AppContext rooted at its temporary folder.
 * exitStatusOf turns the ProcessEnded thrown by that endProcess back into a status, so a test can
 * run code that would end the program.
 */
#include "TestContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dw::test {

MsgAnswer ScriptedDialogs::message(const QString& text, MsgButtons buttons, const QString& title)
{
    // The box is recorded before the hook runs and before an answer is taken, so shown lists it
    // even if onMessage throws, and the hook sees the script as it was when the box appeared.
    const ShownMessage shownMessage{text, buttons, title};
    shown.append(shownMessage);
    if (onMessage)
        onMessage(shownMessage);
    if (!answers.empty()) {
        const MsgAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Once the script is used up, a YesNo or YesNoCancel box gets Yes and every other button set
    // gets Ok, whatever the text or title.
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes : MsgAnswer::Ok;
}

QString ScriptedDialogs::openFile(const OpenFileRequest& request)
{
    // The request is kept even when no file is scripted, so a test can check what the program
    // asked for after a cancel.
    fileRequests.append(request);
    // An empty script answers with an empty string, the cancel answer of the file dialog.
    if (files.empty())
        return QString();
    const QString file = files.front();
    files.pop_front();
    return file;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    for (const ShownMessage& m : shown)
        result.append(m.text);
    return result;
}

bool RecordingProcesses::openWithDesktop(const QUrl& url)
{
    opened.append(url);
    return desktopOpens;
}

bool RecordingProcesses::runAndWait(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // The run is recorded first, so runs also lists programs run for real, whatever they return;
    // with runForReal false every run reports success.
    runs.append({program, arguments, timeoutMs});
    if (!runForReal)
        return true;
    QtProcesses real;
    return real.runAndWait(program, arguments, timeoutMs);
}

namespace {
// Copies a folder tree depth first, making each target folder before its entries; QFile::copy
// leaves a file that already exists at the target as it is.
void copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    QDir().mkpath(to);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}
} // namespace

TestContext::TestContext(bool withTemplates)
{
    // cleanPath gives a path without a trailing slash, since other paths are built by appending
    // '/' and a name.
    ctx.appFolder = QDir::cleanPath(dir.path());
    ctx.dialogs = &dialogs;
    ctx.processes = &processes;
    log.setCapture(true);
    ctx.log = &log;
    ctx.settingsFile = dir.filePath(QStringLiteral("user-settings.ini"));
    ctx.machineStoreFile = dir.filePath(QStringLiteral("machine/MachineSettings.ini"));
    ctx.instanceLockFile = dir.filePath(QStringLiteral("Dredgewell.lock"));
    ctx.userFolder = dir.filePath(QStringLiteral("user-data/Dredgewell"));
    // Throwing instead of exiting keeps the test running; exitStatusOf catches the throw and reads
    // its code.
    ctx.endProcess = [](int code) { throw ProcessEnded{code}; };
    // Each template is copied only when the build put it beside the program, so a missing one is
    // skipped without notice.
    if (withTemplates) {
        const QDir app(QStringLiteral(DW_APP_DIR));
        for (const QString& name : {QStringLiteral("EmptyMessages.mdb"), QStringLiteral("ServerInfo_clean.mdb"),
                                    QStringLiteral("beep.wav")})
            if (app.exists(name))
                QFile::copy(app.filePath(name), dir.filePath(name));
        if (app.exists(QStringLiteral("Help")))
            copyTree(app.filePath(QStringLiteral("Help")), dir.filePath(QStringLiteral("Help")));
    }
}

TestContext::~TestContext() = default;

QString TestContext::useEmptyStore(const QString& name)
{
    const QString folder = appFolder() + QStringLiteral("/MessageMDBs");
    QDir().mkpath(folder);
    const QString store = folder + QLatin1Char('/') + name;
    // Without the template (withTemplates false) or with a store of that name already there,
    // nothing is copied, but the path is still made current and returned.
    QFile::copy(appFolder() + QStringLiteral("/EmptyMessages.mdb"), store);
    ctx.MessageStoreConnectString = store;
    return store;
}

int exitStatusOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ProcessEnded& ended) {
        return ended.code;
    }
    return -1;
}

QApplication& application()
{
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char arg0[] = "dredgewell-test";
    static char* argv[] = {arg0, nullptr};
    // Never destroyed: input devices that simulated events registered would otherwise be torn down
    // after Qt's own device list is gone, and the program would crash on its way out.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QString testDataPath(const QString& name)
{
    return QStringLiteral(DW_TEST_DATA_DIR) + QLatin1Char('/') + name;
}

} // namespace dw::test
