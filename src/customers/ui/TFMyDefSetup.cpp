/*
 * Shows the custom fields from MyFields as rows of a fixed column name, an editable caption and a
 * shown checkbox, and saves them all together. BB_saveClick rebuilds the field list from the table
 * in row order, checks it with MyFields::isUnbrokenRun and calls MyFields::save. The dialog is
 * accepted only after both steps pass.
 */
#include "TFMyDefSetup.h"

#include "common/Prompt.h"
#include "customers/MyFields.h"
#include "data/DbError.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFMyDefSetup::TFMyDefSetup(QWidget *parent)
    : QDialog(parent)
    , m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("TFMyDefSetup"));
    setWindowTitle(QStringLiteral("自定义字段设置"));
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({QStringLiteral("默认字段名（不可修改）"),
                                        QStringLiteral("界面显示的标签（可修改）"), QStringLiteral("是否显示")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    const QList<MyFields::Field> fields = MyFields::all();
    m_table->setRowCount(int(fields.size()));
    for (int r = 0; r < fields.size(); ++r) {
        auto *name = new QTableWidgetItem(fields.at(r).column);
        // Column names identify the fields and cannot be edited; only the caption and the checkbox
        // can change.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(r, 0, name);
        m_table->setItem(r, 1, new QTableWidgetItem(fields.at(r).caption));
        auto *shown = new QTableWidgetItem;
        // The checkbox cell is checkable but has no editor, so its check state alone carries the
        // value.
        shown->setFlags((shown->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        shown->setCheckState(fields.at(r).shown ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(r, 2, shown);
    }
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(box);
    connect(save, &QPushButton::clicked, this, &TFMyDefSetup::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 360);
}

bool TFMyDefSetup::BB_saveClick()
{
    QList<MyFields::Field> fields;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        MyFields::Field f;
        f.column = m_table->item(r, 0)->text();
        // Captions longer than 100 characters are cut to their first 100 when saved.
        f.caption = m_table->item(r, 1)->text().left(100);
        f.shown = m_table->item(r, 2)->checkState() == Qt::Checked;
        fields << f;
    }
    // The warning asks for the shown ticks to run without gaps from the top. On either failure the
    // method returns false and the dialog stays open.
    if (!MyFields::isUnbrokenRun(fields)) {
        Prompt::warning(QStringLiteral("请自上而下连续选择是否显示。\n\r\n\r保存出错。"));
        return false;
    }
    try {
        MyFields::save(fields);
    } catch (const DbError &) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return false;
    }
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
    return true;
}
