#pragma once
// One writer per data folder. Work that writes the work folders, the message stores or the restore
// journal (import, extract, play, export, restore) holds this lock for as long as it runs, in the
// window and the command line alike: a file in the folder the program writes to, locked with flock(),
// which the system lets go of when the process ends, however it ends. The file names the holder's
// process and what it is doing, for the program that finds it taken. Work nested in work of the same
// process shares the lock that process already holds.

#include <QString>

#include <memory>

namespace dw {

struct AppContext;

class WorkLock {
public:
    ~WorkLock();
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;

    // The lock for `activity` (what the holder is doing: "restoring messages"). Nothing when another
    // process holds it or the lock file cannot be used; `refusal` then says why.
    static std::unique_ptr<WorkLock> take(const AppContext& ctx, const QString& activity, QString& refusal);

private:
    explicit WorkLock(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

// The lock for `activity`, or nothing after ctx.dialogs has shown why.
std::unique_ptr<WorkLock> holdWorkLock(const AppContext& ctx, const QString& activity);

} // namespace dw
