/*
 * Builds a dialog that makes a list of mobile numbers and queues one text to them. The left column
 * collects two fixed segments, a four-digit suffix range, pattern boxes and two "4" filters, and
 * settings() turns them into a NumberGenerator::Settings. The generate button validates those
 * settings and replaces the right-hand list with the result. That list stays editable, and its
 * count label, export file and final queueing all read it through NumberGenerator::numbersOf or
 * NumberGenerator::problem. OK queues the list with the message text, reports rejects and the
 * queued count, then accepts the dialog.
 */
#include "TFAutoGen.h"
#include "app/ui/NamedButton.h"

#include "common/ListFile.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/SmsLength.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Makes a digits-only field capped at length characters. Its width fits length + 3 "0" glyphs plus
// 12 pixels, so a four-digit field has room for seven digits. The validator is parented to the
// edit and is deleted with it.
QLineEdit *digitsField(QWidget *parent, const char *name, int length, const QString &value)
{
    auto *e = new QLineEdit(value, parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(length);
    // The pattern also matches the empty string, so a field can be left blank here. Blank or short
    // values are only caught when BB_genClick checks the settings.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0")) * (length + 3) + 12);
    return e;
}

// Used for the two "4" filters and for every pattern box, so each check box gets an object name.
QCheckBox *tick(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

} // namespace

TFAutoGen::TFAutoGen(QWidget *parent)
    : QDialog(parent)
    , L_numType(new QLabel(this))
    , CB_no4(tick(this, QStringLiteral("CB_no4"), QStringLiteral("去掉末尾四位有4的号码")))
    , CB_end4(tick(this, QStringLiteral("CB_end4"), QStringLiteral("去掉尾数为4的号码")))
    , M_num(new QPlainTextEdit(this))
    , L_numCount(new QLabel(this))
    , M_sms(new QPlainTextEdit(this))
    , L_count(new QLabel(this))
    , BB_gen(namedButton(this, "BB_gen", QStringLiteral("生成=>")))
    , BB_clear(namedButton(this, "BB_clear", QStringLiteral("清空")))
    , BB_export(namedButton(this, "BB_export", QStringLiteral("导出...")))
    , BB_ok(namedButton(this, "BB_ok", QStringLiteral("确定(&S)")))
    , BB_cancel(namedButton(this, "BB_cancel", QStringLiteral("取消(&C)")))
{
    setObjectName(QStringLiteral("TFAutoGen"));
    setWindowTitle(QStringLiteral("自动生成号码"));
    // A default-constructed Settings supplies the initial segment texts, so the dialog opens with
    // the generator's own defaults.
    const NumberGenerator::Settings defaults;
    E_first = digitsField(this, "E_first", 3, defaults.first);
    E_second = digitsField(this, "E_second", 4, defaults.second);
    E_from = digitsField(this, "E_from", 4, defaults.from);
    E_to = digitsField(this, "E_to", 4, defaults.to);
    L_numType->setObjectName(QStringLiteral("L_numType"));
    M_num->setObjectName(QStringLiteral("M_num"));
    M_num->setLineWrapMode(QPlainTextEdit::NoWrap);
    L_numCount->setObjectName(QStringLiteral("L_numCount"));
    M_sms->setObjectName(QStringLiteral("M_sms"));
    L_count->setObjectName(QStringLiteral("L_count"));

    auto *segments = new QGridLayout;
    segments->addWidget(new QLabel(QStringLiteral("第一段："), this), 0, 0);
    segments->addWidget(E_first, 0, 1);
    segments->addWidget(L_numType, 0, 2);
    segments->addWidget(new QLabel(QStringLiteral("第二段："), this), 1, 0);
    segments->addWidget(E_second, 1, 1);
    segments->addWidget(new QLabel(QStringLiteral("第三段："), this), 2, 0);
    auto *range = new QHBoxLayout;
    range->addWidget(E_from);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(E_to);
    range->addStretch();
    segments->addLayout(range, 2, 1, 1, 2);

    auto *patterns = new QGroupBox(QStringLiteral("号码规则"), this);
    auto *grid = new QGridLayout(patterns);
    // Makes one box per Pattern value, in order, three to a row; for example, index 4 lands in row
    // 1, column 1. CB_patterns keeps the same order, and settings() and patternBox() rely on it by
    // casting between the index and Pattern.
    for (int i = 0; i < NumberGenerator::kPatternCount; ++i) {
        const QString name = NumberGenerator::patternName(NumberGenerator::Pattern(i));
        QCheckBox *c = tick(patterns, QStringLiteral("CB_") + name, name);
        CB_patterns << c;
        grid->addWidget(c, i / 3, i % 3);
    }

    auto *left = new QVBoxLayout;
    left->addLayout(segments);
    left->addWidget(patterns);
    left->addWidget(CB_no4);
    left->addWidget(CB_end4);
    left->addWidget(BB_gen);
    left->addStretch();

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(L_numCount, 1);
    listButtons->addWidget(BB_clear);
    listButtons->addWidget(BB_export);
    auto *right = new QVBoxLayout;
    right->addWidget(M_num, 1);
    right->addLayout(listButtons);

    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);

    auto *textHead = new QHBoxLayout;
    textHead->addWidget(new QLabel(QStringLiteral("短信内容："), this));
    textHead->addWidget(L_count);
    textHead->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_cancel);

    auto *layout = new QVBoxLayout(this);
    // The numbers area gets three parts of the spare height and the text box one part.
    layout->addLayout(top, 3);
    layout->addLayout(textHead);
    layout->addWidget(M_sms, 1);
    layout->addLayout(buttons);

    connect(BB_gen, &QPushButton::clicked, this, &TFAutoGen::BB_genClick);
    connect(BB_clear, &QPushButton::clicked, this, &TFAutoGen::BB_clearClick);
    connect(BB_export, &QPushButton::clicked, this, &TFAutoGen::BB_exportClick);
    connect(BB_ok, &QPushButton::clicked, this, &TFAutoGen::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The carrier label follows every keystroke in the first two segments.
    connect(E_first, &QLineEdit::textChanged, this, &TFAutoGen::showCarrier);
    connect(E_second, &QLineEdit::textChanged, this, &TFAutoGen::showCarrier);
    connect(M_num, &QPlainTextEdit::textChanged, this, &TFAutoGen::showCount);
    // Each label updater is also called once here, so the counters and the carrier label are
    // filled before the first edit.
    auto count = [this] { L_count->setText(SmsLength::counterText(M_sms->toPlainText())); };
    connect(M_sms, &QPlainTextEdit::textChanged, this, count);
    count();
    showCarrier();
    showCount();
    resize(760, 560);
}

// Trims the segment texts and adds pattern i for each checked box i, so patterns come out in
// ascending Pattern order. No validation happens here.
NumberGenerator::Settings TFAutoGen::settings() const
{
    NumberGenerator::Settings s;
    s.first = E_first->text().trimmed();
    s.second = E_second->text().trimmed();
    s.from = E_from->text().trimmed();
    s.to = E_to->text().trimmed();
    for (int i = 0; i < CB_patterns.size(); ++i)
        if (CB_patterns[i]->isChecked())
            s.patterns << NumberGenerator::Pattern(i);
    s.noFour = CB_no4->isChecked();
    s.noFourAtEnd = CB_end4->isChecked();
    return s;
}

void TFAutoGen::showCarrier()
{
    L_numType->setText(NumberGenerator::carrierOf(E_first->text().trimmed(), E_second->text().trimmed()));
}

void TFAutoGen::showCount()
{
    // Shows the size of what numbersOf returns for the split lines, not the raw line count, so it
    // matches what export writes.
    L_numCount->setText(QStringLiteral("号码数：%1")
                            .arg(NumberGenerator::numbersOf(M_num->toPlainText().split(QLatin1Char('\n'))).size()));
}

void TFAutoGen::BB_genClick()
{
    const NumberGenerator::Settings s = settings();
    // A non-empty text from fieldProblem is shown and the list is left untouched.
    const QString why = NumberGenerator::fieldProblem(s);
    if (!why.isEmpty()) {
        Prompt::warning(why);
        return;
    }
    // Replaces the whole list, one number per line, so any hand edits to the list are discarded.
    M_num->setPlainText(NumberGenerator::generate(s).join(QLatin1Char('\n')));
}

void TFAutoGen::BB_clearClick()
{
    M_num->clear();
}

bool TFAutoGen::exportNumbers(const QString &path)
{
    // Writes the same numbersOf result that the count label counts. Returns false only when
    // ListFile::write fails, after an error prompt.
    if (!ListFile::write(path, NumberGenerator::numbersOf(M_num->toPlainText().split(QLatin1Char('\n'))))) {
        Prompt::error(QStringLiteral("无法写入文件：") + path);
        return false;
    }
    return true;
}

void TFAutoGen::BB_exportClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出手机号码"), QString(),
                                                      QStringLiteral("文本文件 (*.txt)"));
    // An empty path means the save dialog was cancelled, so nothing is written and nothing is
    // shown.
    if (path.isEmpty())
        return;
    // Adds ".txt" unless the name already ends with it in any case: "list" becomes "list.txt",
    // while "A.TXT" is kept as typed.
    if (exportNumbers(path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? path
                                                                                 : path + QStringLiteral(".txt")))
        Prompt::info(QStringLiteral("导出完成"));
}

void TFAutoGen::BB_okClick()
{
    const QStringList lines = M_num->toPlainText().split(QLatin1Char('\n'));
    const QString text = M_sms->toPlainText();
    // Checks the raw lines and the text together. Any problem text stops here with the dialog
    // still open.
    const QString why = NumberGenerator::problem(lines, text);
    if (!why.isEmpty()) {
        Prompt::warning(why);
        return;
    }
    SmsQueue::EnqueueResult result;
    try {
        result = NumberGenerator::queue(lines, text);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("保存出错！\r\n") + e.message());
        return;
    }
    // Rejected numbers get a warning, but the run still goes on to report the queued count and
    // accept the dialog.
    if (!result.rejected.isEmpty())
        Prompt::warning(result.message());
    Prompt::info(NumberGenerator::doneMessage(result.queued));
    accept();
}
