/*
 * Builds a read-only form of four labelled values: the program folder, the database path, the
 * database version and the program version.
 */
#include "app/ui/HomeInfoWindow.h"

#include "data/DataModule.h"

#include <QFormLayout>
#include <QLabel>

HomeInfoWindow::HomeInfoWindow(QWidget *parent)
    : QWidget(parent)
{
    DataModule &dm = DataModule::instance();
    setWindowTitle(DataModule::productName());
    auto *form = new QFormLayout(this);
    auto addRow = [&](const QString &label, const QString &value) {
        auto *v = new QLabel(value, this);
        // Each value can be selected with the mouse, so a path can be copied out of the window.
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, v);
    };
    addRow(QStringLiteral("程序目录："), dm.getApplicationPath());
    addRow(QStringLiteral("数据库："), dm.databasePath());
    addRow(QStringLiteral("数据库版本："), dm.databaseVersion());
    addRow(QStringLiteral("程序版本："), DataModule::programVersion());
    resize(560, 160);
}
