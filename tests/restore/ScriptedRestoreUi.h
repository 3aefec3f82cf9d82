#pragma once
// The restore's dialogs answered from a script: the login (optionally opening the connection), the
// subscriber search's result, and the progress calls recorded.

#include "restore/RestoreWorkflow.h"

#include <QStringList>

#include <functional>

namespace dw::test {

class ScriptedRestoreUi : public RestoreUi {
public:
    void showLogin() override
    {
        ++logins;
        if (onLogin)
            onLogin();
    }
    SubscriberChoice searchForSubscriber(const QString& caption) override
    {
        captions.append(caption);
        return choice;
    }
    void progress(const QString& text, int, int) override
    {
        progressTexts.append(text);
        progressShowing = true;
    }
    void progressDone() override
    {
        ++progressEnds;
        progressShowing = false;
    }

    std::function<void()> onLogin;
    SubscriberChoice choice{false, QStringLiteral("sub-obj-1"), QStringLiteral("jdoe@convox.example"),
                            QStringLiteral("Jane Doe")};
    int logins = 0;
    QStringList captions;
    QStringList progressTexts;
    int progressEnds = 0;
    bool progressShowing = false;
};

} // namespace dw::test
