/*
 * Builds the frameless splash window: a painted icon tile, the product name in an enlarged bold
 * font and the version line on a blue gradient. It is fixed at 460 by 260 and centred on the
 * primary screen's available area, and it fades in from transparent each time it is shown.
 */
#include "app/ui/TFLogo.h"

#include "app/ui/IconPainter.h"
#include "data/DataModule.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

TFLogo::TFLogo(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFLogo"));
    setStyleSheet(QStringLiteral(
        "#TFLogo { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1f5f99, stop:1 #2f86c9); }"
        "QLabel { color: white; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *icon = new QLabel(this);
    icon->setPixmap(IconPainter::tile(QStringLiteral("棠"), QColor(0xc0392b), 72));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(DataModule::productName(), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 2.2);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    lbVer = new QLabel(QStringLiteral("版本 ") + DataModule::programVersion(), this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    lbVer->setAlignment(Qt::AlignCenter);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(40, 36, 40, 30);
    box->addWidget(icon);
    box->addWidget(title);
    box->addWidget(lbVer);
    setFixedSize(460, 260);
    // Subtracting the widget's own centre places its middle on the screen centre. With no primary
    // screen the window keeps its default position.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFLogo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opacity is set to zero before the animation starts, so the window does not appear at full
    // opacity for a frame. The animation deletes itself when it stops, so each show creates a
    // fresh one.
    setWindowOpacity(0.0);
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
