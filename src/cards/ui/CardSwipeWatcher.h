#pragma once

#include <QObject>

class CardLink;

// Handles the cards the reader reports while no card window works with it: finds the customer, deducts for
// the automatic type and opens the customer's record (or the search when several hold the card).
class CardSwipeWatcher : public QObject
{
    Q_OBJECT
public:
    // link nullptr: reports are handed to onCardReported() by the owner.
    explicit CardSwipeWatcher(CardLink *link, QObject *parent = nullptr);
    // The program's watcher on the device hub's card line.
    static void install();

public slots:
    void onCardReported(const QString &serial);

private:
    static bool editorOpen();
    bool m_handling = false;
};
