/*
 * Builds the about box: an icon tile drawn by IconPainter, beside the product name, version and
 * program directory from DataModule, with a single OK button that accepts.
 */
#include "app/ui/TFabout.h"

#include "app/ui/IconPainter.h"
#include "data/DataModule.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFabout::TFabout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFabout"));
    setWindowTitle(QStringLiteral("关于"));
    auto *icon = new QLabel(this);
    icon->setPixmap(IconPainter::tile(QStringLiteral("棠"), QColor(0xc0392b), 64));
    // The label takes this text as rich text. The program path is HTML-escaped so that a '<' or
    // '&' in it cannot break the markup; the name and version are inserted as they are.
    auto *text = new QLabel(QStringLiteral("<h2>%1</h2><p>版本 %2</p><p>程序目录：%3</p>")
                                .arg(DataModule::productName(), DataModule::programVersion(),
                                     DataModule::instance().getApplicationPath().toHtmlEscaped()),
                            this);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *box = new QVBoxLayout(this);
    box->addLayout(row);
    box->addWidget(buttons);
}
