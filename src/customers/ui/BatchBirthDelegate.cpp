/*
 * Supplies the editors of the batch birthday grid. createEditor picks a spin box for days ahead, a
 * combo box when choices(column) is not empty, and the default editor otherwise. setEditorData and
 * setModelData then dispatch on the editor's actual type, so the three methods stay in step
 * without rechecking the column.
 */
#include "BatchBirthDelegate.h"

#include "common/Clock.h"
#include "customers/BatchBirthdays.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

QStringList BatchBirthDelegate::choices(int column)
{
    QStringList out;
    switch (column) {
    case BatchBirthdays::Reminder:
        return BatchBirthdays::reminderKinds();
    case BatchBirthdays::LunarYear:
        // Years run from the current year down to 1901, newest first: a current year Y gives Y −
        // 1900 entries.
        for (int y = Clock::current().today().year(); y >= 1901; --y)
            out << QString::number(y);
        break;
    case BatchBirthdays::LunarMonth:
        // Starts at 0, the list's "none", so the list has 13 entries.
        for (int m = 0; m <= 12; ++m)
            out << QString::number(m);
        break;
    case BatchBirthdays::LunarDay:
        for (int d = 1; d <= 30; ++d)
            out << QString::number(d);
        break;
    default:
        break;
    }
    return out;
}

QWidget *BatchBirthDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    if (index.column() == BatchBirthdays::DaysAhead) {
        auto *spin = new QSpinBox(parent);
        spin->setRange(0, BatchBirthdays::kMaxDaysAhead);
        return spin;
    }
    const QStringList items = choices(index.column());
    if (!items.isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->addItems(items);
        return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void BatchBirthDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // A text that is not a number gives 0 through toInt.
        spin->setValue(text.toInt());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A text missing from the list gives -1, which leaves the combo with nothing chosen unless
        // the lunar-month fallback applies.
        const int at = combo->findText(text);
        // An empty lunar month shows as 0, the list's "none".
        combo->setCurrentIndex(at >= 0 ? at : (index.column() == BatchBirthdays::LunarMonth ? 0 : -1));
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void BatchBirthDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QString text;
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // The spin box always yields a number, so this branch never gives an empty text.
        text = QString::number(spin->value());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->currentIndex() < 0)
            return; // nothing chosen in a list that had no value
        text = combo->currentText();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        text = line->text();
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Leaving a cell unchanged is no edit: the identity number's notice is not repeated.
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text);
}
