/*
 * Registers the embedded help resource once and shows its index page in a dialog. pagePath() does
 * the one-time registration, so show() gets a usable resource path by calling it before building
 * the URL. Each call to show() makes a new window that deletes itself on close.
 */
#include "shell/ui/HelpBrowser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace; a resource in a static library is not registered
// by itself.
static void registerHelpResource()
{
    Q_INIT_RESOURCE(shellhelp);
}

namespace HelpBrowser {

const char *pagePath()
{
    static std::once_flag once;
    // call_once runs the registration a single time even if several threads reach here; later
    // calls only return the path.
    std::call_once(once, registerHelpResource);
    return ":/help/index.html";
}

void show(QWidget *parent)
{
    auto *dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("HelpBrowser"));
    // show() keeps no pointer to the dialog, so deleting it on close is what frees it and its
    // children.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("帮助主题"));
    auto *browser = new QTextBrowser(dlg);
    browser->setObjectName(QStringLiteral("helpText"));
    browser->setOpenExternalLinks(false);
    // The scheme is joined to the path, giving qrc:/help/index.html, the URL form QTextBrowser
    // loads resources from.
    browser->setSource(QUrl(QStringLiteral("qrc") + QLatin1String(pagePath())));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
    auto *layout = new QVBoxLayout(dlg);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    dlg->resize(640, 560);
    dlg->show();
}

} // namespace HelpBrowser
