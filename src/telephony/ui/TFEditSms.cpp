/*
 * Edits the text of one queued message. The constructor reads the row through SmsQueue and shows
 * name and number read-only, and a lambda refreshes the length counter on every edit. Saving first
 * checks the text, then refuses when the row is already claimed for sending, and only then writes
 * the new text.
 */
#include "TFEditSms.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/SmsLength.h"
#include "telephony/SmsQueue.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditSms::TFEditSms(qint64 readySmsId, QWidget *parent)
    : QDialog(parent)
    , m_id(readySmsId)
{
    setObjectName(QStringLiteral("TFEditSms"));
    setWindowTitle(QStringLiteral("编辑短信"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // An id with no row gives empty labels and an empty text.
    const std::optional<SmsQueue::QueuedSms> sms = SmsQueue::load(readySmsId);
    form->addRow(QStringLiteral("姓名："), new QLabel(sms ? sms->customName : QString(), this));
    form->addRow(QStringLiteral("号码："), new QLabel(sms ? sms->mobileNo : QString(), this));
    layout->addLayout(form);
    m_text = new QPlainTextEdit(sms ? sms->smsInfo : QString(), this);
    m_text->setObjectName(QStringLiteral("M_SmsInfo"));
    layout->addWidget(m_text, 1);
    m_length = new QLabel(this);
    m_length->setObjectName(QStringLiteral("lblLength"));
    layout->addWidget(m_length);
    auto *save = new QPushButton(QStringLiteral("保存修改(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    layout->addWidget(save);
    connect(save, &QPushButton::clicked, this, &TFEditSms::BB_saveClick);
    auto showLength = [this] { m_length->setText(SmsLength::counterText(m_text->toPlainText())); };
    connect(m_text, &QPlainTextEdit::textChanged, this, showLength);
    // Called once here so the counter is filled before the first edit.
    showLength();
}

void TFEditSms::BB_saveClick()
{
    const QString text = m_text->toPlainText();
    if (!SmsQueue::textProblem(text).isEmpty()) {
        Prompt::warning(SmsQueue::textProblem(text));
        return;
    }
    try {
        // Checked at save time, not at opening, since the row may have been claimed while the
        // dialog was open.
        if (SmsQueue::isClaimed(m_id)) {
            Prompt::warning(QStringLiteral("该短信正在发送或发送状态未知，不能修改。"));
            return;
        }
        SmsQueue::updateText(m_id, text);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("更新出错。\r\n") + e.message());
        return;
    }
    Prompt::info(QStringLiteral("修改完成！"));
    accept();
}
