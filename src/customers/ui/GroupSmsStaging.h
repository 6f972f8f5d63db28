#pragma once

#include <QList>

class QWidget;

// Stages the customers' mobile numbers for the group-send window and opens it, telling the user about
// customers left out; false (after a message) when staging failed.
bool stageSmsAndOpenGroupSend(const QList<qint64> &customIds, QWidget *parent);
