#pragma once

#include <QWidget>

class QLabel;

// The splash window shown while the main window is built and the user logs in.
class TFLogo : public QWidget
{
    Q_OBJECT
public:
    explicit TFLogo(QWidget *parent = nullptr);
    QLabel *lbVer = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
