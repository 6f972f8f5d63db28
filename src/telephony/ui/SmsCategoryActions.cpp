/*
 * Wraps the category editor and category deletion for callers. Add and edit run the modal
 * TFEditSMSType editor, and remove asks before it deletes and reports database errors itself.
 */
#include "SmsCategoryActions.h"

#include "TFEditSMSType.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/SmsLibrary.h"

#include <QPointer>

namespace SmsCategoryActions {

namespace {

// The editor is modal to the window it was opened from only, as every dialog opened from a window.
qint64 runEditor(QWidget *parent, qint64 classId)
{
    // The QPointer becomes null if the dialog is deleted during exec(). The id is then 0, so the
    // call reports nothing saved even when accepted.
    QPointer<TFEditSMSType> editor = new TFEditSMSType(classId, parent);
    editor->setWindowModality(Qt::WindowModal);
    const bool saved = editor->exec() == QDialog::Accepted;
    const qint64 id = editor ? editor->classId() : 0;
    delete editor;
    return saved ? id : 0;
}

} // namespace

qint64 add(QWidget *parent)
{
    return runEditor(parent, 0);
}

bool edit(QWidget *parent, qint64 classId)
{
    // An id of 0 or below returns false without opening the editor.
    return classId > 0 && runEditor(parent, classId) != 0;
}

// The second question is asked only when the category holds messages. A DbError from any step
// shows an error and returns false.
bool remove(QWidget *parent, qint64 classId)
{
    Q_UNUSED(parent)
    if (classId <= 0)
        return false;
    try {
        const QString name = SmsLibrary::categoryName(classId);
        if (!Prompt::ask(QStringLiteral("确定要删除类别：%1　吗？").arg(name)))
            return false;
        const qint64 messages = SmsLibrary::messageCount(classId);
        if (messages > 0 &&
            !Prompt::ask(QStringLiteral("类别“%1”中的%2条短信将一并删除，继续吗？").arg(name).arg(messages)))
            return false;
        SmsLibrary::removeCategory(classId);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除失败。\n\r\n\r") + e.message());
        return false;
    }
    return true;
}

} // namespace SmsCategoryActions
