#pragma once

#include <QWidget>

// Shows where the program keeps its data: the home, the database file and its version.
class HomeInfoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HomeInfoWindow(QWidget *parent = nullptr);
};
