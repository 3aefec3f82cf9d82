#pragma once
// The restore's dialogs on screen: the login dialog, the subscriber search and a small progress window
// for the long steps (extraction, joins, send).

#include "restore/RestoreWorkflow.h"

#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace dw {

class QtRestoreUi : public RestoreUi {
public:
    QtRestoreUi(AppContext& ctx, QWidget* parent) : m_ctx(ctx), m_parent(parent) {}
    ~QtRestoreUi() override;

    void showLogin() override;
    SubscriberChoice searchForSubscriber(const QString& caption) override;
    void progress(const QString& text, int step, int steps) override;
    void progressDone() override;

    QProgressDialog* progressWindow() const { return m_progress; }

private:
    AppContext& m_ctx;
    QWidget* m_parent;
    QPointer<QProgressDialog> m_progress;
};

} // namespace dw
