#include "shell/AboutBox.h"

#include "shell/ProgramIcon.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dw {

namespace {
QString numberText(int n)
{
    // Example: 3 gives " 3", and -2 gives "-2" with no blank, since QString::number already writes
    // the minus sign.
    return (n < 0 ? QString() : QStringLiteral(" ")) + QString::number(n);
}
} // namespace

QString aboutVersionText(int major, int minor, int revision)
{
    // Example: major 1, minor 0 and revision 3 yield " 1" + "." + "0" + " Build" + " 3", that is "
    // 1.0 Build 3".
    return numberText(major) + QLatin1Char('.') + QString::number(minor) + QStringLiteral(" Build") + numberText(revision);
}

frmAbout::frmAbout()
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Dredgewell"));
    setWindowIcon(programIcon());
    setModal(true);

    auto* imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setPixmap(programPixmap(64));
    imgIcon->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(QStringLiteral("<b style=\"font-size:14pt\">Dredgewell</b>"), this);
    auto* lblVersionCaption = new QLabel(QStringLiteral("Version:"), this);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Each label gets an object name, so it can be found by name, for example with findChild.
    auto line = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    QLabel* maker[] = {
        line("lblCompany", QStringLiteral("Velvox Sonara Tools")),
        line("lblCompanyLine2", QStringLiteral("Administration tools for Convox voice messaging")),
        line("lblCompanyLine3", QStringLiteral("Backup browsing and message restore")),
    };
    auto* lblTrademark = line("lblTrademark", QStringLiteral("Convox and Quorvel are trademarks of Velvox Sonara."));
    auto* lblCopyright = line("lblCopyright", QStringLiteral("Copyright \u00a9 Velvox Sonara. All rights reserved."));
    // Only the two legal notes are drawn in the palette's dark colour, setting them apart from the
    // maker lines.
    for (QLabel* small : {lblTrademark, lblCopyright})
        small->setStyleSheet(QStringLiteral("color: palette(dark);"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    auto* text = new QGridLayout;
    text->addWidget(title, 0, 0, 1, 2);
    text->addWidget(lblVersionCaption, 1, 0);
    text->addWidget(lblVersion, 1, 1);
    text->setColumnStretch(1, 1);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addLayout(text);
    column->addSpacing(12);
    for (QLabel* l : maker)
        column->addWidget(l);
    column->addSpacing(12);
    column->addWidget(lblTrademark);
    column->addWidget(lblCopyright);
    column->addSpacing(12);
    column->addWidget(cmdOK, 0, Qt::AlignRight);

    auto* outer = new QHBoxLayout(this);
    // SetFixedSize sizes the dialog to its contents and keeps the user from resizing it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(18, 18, 18, 14);
    outer->setSpacing(18);
    outer->addWidget(imgIcon);
    outer->addLayout(column);

    // The numbers come from build macros, so this text changes only with a new build.
    lblVersion->setText(aboutVersionText(DW_VERSION_MAJOR, DW_VERSION_MINOR, DW_VERSION_PATCH));
}

void frmAbout::cmdOK_Click()
{
    // Hiding rather than closing keeps the dialog object alive, so showing it again reuses the
    // same widgets without rerunning the constructor.
    hide();
}

} // namespace dw
