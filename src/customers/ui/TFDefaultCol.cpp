/*
 * A dialog that picks two default sort columns, each ascending or descending, from the columns
 * passed in. The constructor reads each slot's current choice from DataModule::defaultSort with 1
 * or 2. Saving writes both slots to defaultsort.ini in the application path and then asks the data
 * module to reload. The module's copy is touched only after every write has succeeded.
 */
#include "TFDefaultCol.h"

#include "common/IniFile.h"
#include "common/Prompt.h"
#include "data/DataModule.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

// The path is the same one the save writes to, joined onto the directory DataModule reports.
QString iniPath()
{
    return QDir(DataModule::instance().getApplicationPath()).filePath(QStringLiteral("defaultsort.ini"));
}

} // namespace

TFDefaultCol::TFDefaultCol(const QList<QPair<QString, QString>> &columns, QWidget *parent)
    : QDialog(parent)
    , m_col1(new QComboBox(this))
    , m_col2(new QComboBox(this))
    , m_desc1(new QRadioButton(QStringLiteral("降序"), this))
    , m_desc2(new QRadioButton(QStringLiteral("降序"), this))
{
    setObjectName(QStringLiteral("TFDefaultCol"));
    setWindowTitle(QStringLiteral("设置默认排序列"));

    auto *grid = new QGridLayout;
    const QList<std::tuple<QComboBox *, QRadioButton *, QString>> rows{
        {m_col1, m_desc1, QStringLiteral("第一个默认排序列")}, {m_col2, m_desc2, QStringLiteral("第二个默认排序列")}};
    int row = 0;
    for (const auto &[box, desc, label] : rows) {
        const DataModule::SortKey current = DataModule::instance().defaultSort(row + 1);
        // Index 0, "无", carries an empty field name, meaning no sort column, and it is also the
        // fallback selection.
        box->addItem(QStringLiteral("无"), QString());
        for (const auto &[field, title] : columns)
            box->addItem(title.isEmpty() ? field : title, field);
        // MatchFixedString compares without case, so a stored "custname" selects field "CustName".
        // A stored field no longer among the columns makes findData return -1, which qMax turns
        // into 0, "无".
        const int at =
            current.fieldName.isEmpty() ? 0 : box->findData(current.fieldName, Qt::UserRole, Qt::MatchFixedString);
        box->setCurrentIndex(qMax(0, at));
        auto *asc = new QRadioButton(QStringLiteral("升序"), this);
        // All four radio buttons share the dialog as parent and would otherwise be exclusive with
        // each other. A group per row lets each row keep its own ascending or descending choice.
        auto *group = new QButtonGroup(this);
        group->addButton(asc);
        group->addButton(desc);
        (current.sortType == 1 ? desc : asc)->setChecked(true);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(asc, row, 2);
        grid->addWidget(desc, row, 3);
        ++row;
    }
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    connect(save, &QPushButton::clicked, this, &TFDefaultCol::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TFDefaultCol::BB_saveClick()
{
    const QString f1 = m_col1->currentData().toString();
    const QString f2 = m_col2->currentData().toString();
    // Equal columns are refused regardless of case. Two "无" slots pass, because only a non-empty
    // first field is compared.
    if (!f1.isEmpty() && f1.compare(f2, Qt::CaseInsensitive) == 0) {
        Prompt::warning(QStringLiteral("两个默认排序列不能相同！"));
        return;
    }
    IniFile ini(iniPath());
    bool ok = true;
    const QList<std::tuple<QString, QComboBox *, QRadioButton *>> rows{{QStringLiteral("SORT1"), m_col1, m_desc1},
                                                                       {QStringLiteral("SORT2"), m_col2, m_desc2}};
    for (const auto &[section, box, desc] : rows) {
        const QString field = box->currentData().toString();
        // The && short-circuits, so after the first failed write the rest are skipped and the
        // error below names the file.
        ok = ok && ini.writeString(section, QStringLiteral("FIELDNAME"), field);
        ok =
            ok && ini.writeString(section, QStringLiteral("FIELDHZ"), field.isEmpty() ? QString() : box->currentText());
        // 1 for descending and 0 for ascending, matching how the constructor reads sortType.
        ok = ok && ini.writeInteger(section, QStringLiteral("SORTTYPE"), desc->isChecked() ? 1 : 0);
    }
    if (!ok) {
        Prompt::error(QStringLiteral("无法写入文件：") + ini.path());
        return;
    }
    DataModule::instance().reloadDefaultSort();
    accept();
}
