/*
 * A grid dialog over one BatchBirthdays row set, built from the args "nodeIds" and
 * "notContactedDays" and shown through BatchBirthModel and BatchBirthDelegate. The bulk buttons
 * change every row through BatchBirthdays and then refresh the model. Saving runs
 * BatchBirthdays::save on a QThread and posts progress back to a QProgressDialog through queued
 * calls. While m_thread is set, setBusy(true) locks editing and done() refuses to close. The
 * finished handler clears the thread, reports the result and accepts the dialog after a full save.
 */
#include "TFBatchBirth.h"

#include "BatchBirthDelegate.h"
#include "BatchBirthModel.h"

#include "common/Prompt.h"
#include "customers/BatchBirthdays.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

TFBatchBirth::TFBatchBirth(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_view(new QTableView(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFBatchBirth"));
    setWindowTitle(QStringLiteral("批量修改生日"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    BatchBirthdays::Scope scope;
    for (const QVariant &v : args.value(QStringLiteral("nodeIds")).toList())
        scope.nodeIds << v.toLongLong();
    scope.notContactedDays = args.value(QStringLiteral("notContactedDays")).toInt();
    // If loading fails, the error is shown and an empty BatchBirthdays takes its place. This keeps
    // m_rows non-null for every later call.
    try {
        m_rows = std::make_unique<BatchBirthdays>(scope);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        m_rows = std::make_unique<BatchBirthdays>();
    }

    m_model = new BatchBirthModel(*m_rows, this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new BatchBirthDelegate(m_view));
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->horizontalHeader()->setSectionsMovable(true);
    // Each column index from 0 to ColumnCount-1 is hidden or shown as BatchBirthdays::isHidden
    // says for that column.
    for (int c = 0; c < BatchBirthdays::ColumnCount; ++c)
        m_view->setColumnHidden(c, m_rows->isHidden(BatchBirthdays::Column(c)));
    // Shown once the editor has closed: a box over an open editor would make it commit again.
    connect(
        m_model, &BatchBirthModel::notice, this,
        [](const QString &text, bool warning) {
            if (warning)
                Prompt::warning(text);
            else
                Prompt::info(text);
        },
        Qt::QueuedConnection);

    addButton("BB_allSolar", QStringLiteral("全部设为公历提醒"), &TFBatchBirth::BB_allSolarClick);
    addButton("BB_allLunar", QStringLiteral("全部设为农历提醒"), &TFBatchBirth::BB_allLunarClick);
    addButton("BB_days", QStringLiteral("设置提前提醒天数..."), &TFBatchBirth::BB_daysClick);
    addButton("BB_save", QStringLiteral("保存(&S)"), &TFBatchBirth::BB_saveClick);
    auto *close = addButton("BB_close", QStringLiteral("关闭(&C)"), nullptr);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch();
    // The buttons are looked up by the names given to addButton. A name spelled differently would
    // return a null pointer from m_buttons.
    for (const char *name : {"BB_allSolar", "BB_allLunar", "BB_days", "BB_save", "BB_close"})
        bottom->addWidget(m_buttons.value(QLatin1String(name)));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    setBusy(false);
    showCount();
    resize(1000, 600);
}

TFBatchBirth::~TFBatchBirth()
{
    // Disconnecting first keeps the finished handler from running on a dialog that is being
    // destroyed. wait() then blocks until the worker's save has returned, so the rows it reads
    // outlive it.
    if (m_thread) {
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

// Stores the button in m_buttons under its object name, which setBusy and the layout use to find
// it. A null slot leaves the wiring to the caller, as for BB_close.
QPushButton *TFBatchBirth::addButton(const char *name, const QString &text, void (TFBatchBirth::*slot)())
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    if (slot)
        connect(b, &QPushButton::clicked, this, slot);
    m_buttons.insert(QLatin1String(name), b);
    return b;
}

void TFBatchBirth::showCount()
{
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_rows->rowCount()));
}

void TFBatchBirth::setBusy(bool busy)
{
    // The bulk buttons, the save button and cell editing depend on editable. Close depends only on
    // busy, so it stays usable on a list that cannot be saved.
    const bool editable = !busy && m_rows->canSave();
    for (const char *name : {"BB_allSolar", "BB_allLunar", "BB_days", "BB_save"})
        m_buttons.value(QLatin1String(name))->setEnabled(editable);
    m_buttons.value(QStringLiteral("BB_close"))->setEnabled(!busy);
    m_view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                     : QAbstractItemView::NoEditTriggers);
}

void TFBatchBirth::setAll(const QString &kind)
{
    m_rows->setAllReminders(kind);
    m_model->refresh();
}

void TFBatchBirth::BB_allSolarClick()
{
    setAll(QStringLiteral("公历提醒"));
}

void TFBatchBirth::BB_allLunarClick()
{
    setAll(QStringLiteral("农历提醒"));
}

void TFBatchBirth::BB_daysClick()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("BatchDaysInput"));
    ask.setWindowTitle(QStringLiteral("批量赋值"));
    ask.setLabelText(QStringLiteral("请输入提前提醒的天数(0-18)"));
    ask.setInputMode(QInputDialog::TextInput);
    // Reminders hold while the question is up, as for every box.
    ReminderHold::acquire();
    const int answer = ask.exec();
    ReminderHold::release();
    if (answer != QDialog::Accepted)
        return;
    // The typed text is passed on unparsed. A non-empty return is a refusal: it is shown as a
    // warning and the grid is not refreshed.
    const QString refused = m_rows->setAllDaysAhead(ask.textValue());
    if (!refused.isEmpty()) {
        Prompt::warning(refused);
        return;
    }
    m_model->refresh();
}

void TFBatchBirth::BB_saveClick()
{
    // A second click while a save is running, or a click on a list that cannot be saved, does
    // nothing.
    if (m_thread || !m_rows->canSave())
        return;
    // An open cell editor hands its text over when it loses the focus.
    m_buttons.value(QStringLiteral("BB_save"))->setFocus();
    setBusy(true);

    // A range of 0 to 0 shows a busy indicator until the first progress report sets the maximum.
    m_progress = new QProgressDialog(QStringLiteral("正在保存..."), QString(), 0, 0, this);
    m_progress->setCancelButton(nullptr); // one transaction: all of it or nothing
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(500); // short lists are saved before it would show
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);

    struct Outcome {
        bool saved = false;
        QString error;
    };
    // Shared between the worker and the finished handler, so it stays alive whichever of them ends
    // last.
    auto outcome = std::make_shared<Outcome>();
    BatchBirthdays *rows = m_rows.get();
    // The worker only reads the rows the grid shows; the grid takes no edits until it is done.
    m_thread = QThread::create([this, rows, outcome] {
        try {
            // The callback runs on the worker thread. The queued invokeMethod moves the update to
            // the dialog's thread. m_progress is checked because it may already be deleted when
            // the call arrives. For example, done 3 and total 10 set the bar's maximum to 10 and
            // its value to 3.
            outcome->saved = rows->save([this](int done, int total) {
                QMetaObject::invokeMethod(
                    this,
                    [this, done, total] {
                        if (m_progress) {
                            m_progress->setMaximum(total);
                            m_progress->setValue(done);
                        }
                    },
                    Qt::QueuedConnection);
            });
        } catch (const DbError &e) {
            outcome->error = e.message();
        }
        // Placed after the try block, so it runs both after a save and after a caught DbError.
        Db::closeConnection();
    });
    // Runs on the dialog's thread. m_thread must be cleared before accept(), because accept() goes
    // through done(), which returns early while m_thread is set. A save that returned false
    // without a DbError leaves error empty and shows no message.
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        m_thread = nullptr;
        delete m_progress;
        m_progress = nullptr;
        if (!outcome->saved) {
            if (!outcome->error.isEmpty())
                Prompt::error(QStringLiteral("保存出错。\r\n") + outcome->error);
            setBusy(false);
            emit saveFinished(false);
            return;
        }
        m_model->refresh();
        Prompt::info(QStringLiteral("保存完成！"));
        setBusy(false);
        // setBusy(false) has just re-enabled Save, so it is turned off again after a full save.
        m_buttons.value(QStringLiteral("BB_save"))->setEnabled(false);
        emit saveFinished(true);
        accept();
    });
    m_thread->start();
}

// Covers every close path (Close, Esc and accept) while a save is running.
void TFBatchBirth::done(int result)
{
    if (m_thread)
        return;
    QDialog::done(result);
}
