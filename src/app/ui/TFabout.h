#pragma once

#include <QDialog>

// "关于": the program's name and version.
class TFabout : public QDialog
{
    Q_OBJECT
public:
    explicit TFabout(QWidget *parent = nullptr);
};
