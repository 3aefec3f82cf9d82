#pragma once
// Message boxes and the open-file dialog. Logic talks to this interface only; the window uses the Qt
// implementation and tests answer from a script.

#include <QString>

#include <functional>


namespace dw {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct OpenFileRequest {
    QString title;
    QString folder;  // initial folder
    QString filter;  // e.g. "Quorvel Backup TAR files | *.tar"
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box. An empty title means the program's own title.
    virtual MsgAnswer message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                              const QString& title = QString()) = 0;
    // The chosen file's full path, or an empty text when the user cancelled.
    virtual QString openFile(const OpenFileRequest& request) = 0;
};

// Takes the place of the program's dialogs while it lives, and runs beforeBox ahead of every box: a
// progress window is hidden before a box that ends its work appears, instead of staying behind it.
class BoxesEndProgress : public Dialogs {
public:
    BoxesEndProgress(Dialogs*& dialogs, std::function<void()> beforeBox)
        : m_slot(dialogs), m_inner(dialogs), m_beforeBox(std::move(beforeBox))
    {
        m_slot = this;
    }
    ~BoxesEndProgress() override { m_slot = m_inner; }
    BoxesEndProgress(const BoxesEndProgress&) = delete;
    BoxesEndProgress& operator=(const BoxesEndProgress&) = delete;

    MsgAnswer message(const QString& text, MsgButtons buttons, const QString& title) override
    {
        m_beforeBox();
        return m_inner->message(text, buttons, title);
    }
    QString openFile(const OpenFileRequest& request) override { return m_inner->openFile(request); }

private:
    Dialogs*& m_slot;
    Dialogs* m_inner;
    std::function<void()> m_beforeBox;
};

} // namespace dw
