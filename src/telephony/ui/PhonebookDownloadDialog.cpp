/*
 * Shows a modal progress window that cannot be cancelled, starts the phonebook download and blocks
 * in a local event loop until the finished callback quits it. It then reports any error or
 * shortfall from the result.
 */
#include "PhonebookDownloadDialog.h"

#include "common/Prompt.h"
#include "telephony/MobilePhonebook.h"
#include "telephony/PhonebookLink.h"

#include <QEventLoop>
#include <QProgressDialog>

bool downloadPhonebook(QWidget *parent, const QString &memory)
{
    // Quotes and spaces are stripped and letters upper-cased, so "\"sm\" " becomes "SM".
    const QString storage = QString(memory).remove(QLatin1Char('"')).trimmed().toUpper();
    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("PhonebookProgress"));
    progress.setWindowTitle(
        QStringLiteral("正在检查%1的号码簿，请稍候......").arg(MobilePhonebook::storageWord(storage)));
    progress.setLabelText(progress.windowTitle());
    progress.setCancelButton(nullptr); // the phone finishes its read; there is nothing to cancel into
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // A 0..0 range shows a busy bar until the first count arrives.
    progress.setRange(0, 0);
    progress.setValue(0);
    PhonebookLink::Download result;
    QEventLoop loop;
    PhonebookLink::startDownload(
        &progress, storage,
        [&progress](int read, int used) {
            // A used count of 0 would restore the busy bar, so the maximum is at least 1 and read
            // is clamped to it. Example: read 5 with used 0 gives maximum 1, value 1.
            progress.setMaximum(qMax(used, 1));
            progress.setValue(qMin(read, qMax(used, 1)));
        },
        [&](const PhonebookLink::Download &d) {
            result = d;
            loop.quit();
        });
    loop.exec();
    progress.close();
    // A failure with an empty error text returns false without a prompt.
    if (!result.ok) {
        if (!result.error.isEmpty())
            Prompt::warning(result.error);
        return false;
    }
    if (!result.shortfall().isEmpty())
        Prompt::warning(result.shortfall());
    return true;
}
