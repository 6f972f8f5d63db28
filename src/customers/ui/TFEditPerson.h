#pragma once

#include "customers/CustomerDraft.h"
#include "customers/CustomerEditRules.h"

#include <QDialog>
#include <QHash>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class CustomerFieldBoxes;
class CustomerNotesPanel;
class QComboBox;
class QLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

// The customer editor. Opened with {"customId": id} to edit, or with {"nodeId": n, "nodeName": s} (or no
// arguments: the default category) to add. Accepted when at least one save succeeded; saved(id) tells the
// owning list which row to re-read.
//
// Where its parts live: TFEditPerson.cpp loads, saves and closes; TFEditPersonLayout.cpp builds the window
// from the CustomerFields table; TFEditPersonFields.cpp runs the field rules and the label commands.
// CustomerFieldBoxes holds the boxes, CustomerNotesPanel the lower pages. What the rules decide and what a
// save writes is core: CustomerEditRules and CustomerDraft.
class TFEditPerson : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditPerson(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFEditPerson() override;

    // The box of a column ("CustomName", "mobileNo", ...): a QLineEdit, QComboBox or QPlainTextEdit.
    QWidget *box(const QString &column) const;
    void setText(const QString &column, const QString &text);
    QString text(const QString &column) const;
    qint64 customId() const { return m_customId; }
    bool isAddMode() const { return m_customId == 0; }
    bool isModified() const;
    QComboBox *categoryBox() const { return m_category; }
    QTabWidget *upperPages() const { return m_upper; }
    QTabWidget *lowerPages() const;
    QPushButton *button(const QString &objectName) const;
    QString expiryPrompt() const;
    // The lower pages' grids: 0 follow-ups, 1 special reminders, 2 memos, 3 sales lines, 4 same company.
    QTableWidget *lowerTable(int page) const;
    QLabel *photo() const { return m_photo; }
    QLabel *fieldLabel(const QString &column) const;

    // The photo is kept as the path of its file (StrDef2).
    void setPhotoFile(const QString &path);
    void clearPhoto();
    // City, province, area code, postcode and company address from DefaultArea.xml (double-click on "城市").
    void fillDefaultArea();
    // A click on a field's label: the list editors, the web page, the group mail.
    void labelClicked(const QString &column);
    // The messenger link a chat label opens for the typed account; empty when it is not an account.
    static QUrl chatAddress(const QString &column, const QString &value);

    void EditState(qint64 customId);
    bool save(); // shared by the save buttons and the questions

public slots:
    void BB_appendClick();
    void BB_saveClick();
    void BB_saveCloseClick();
    void BB_companyListClick();
    void BB_fieldSetupClick();
    // The lower pages' commands (page as in lowerTable).
    void addNote(int page);
    void editNote(int page);
    void deleteNotes(int page);
    void editContact();

signals:
    void saved(qint64 customId);

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Construction, in TFEditPerson.cpp: the upper pages walk CustomerFields; the rest are the extras.
    void buildUi();
    QTabWidget *buildUpperPages();
    QWidget *buildBasicPage();
    QWidget *buildOtherPage();
    QWidget *buildMemoPage();
    QWidget *buildMyFieldsPage();
    QWidget *buildMemberPage();
    void fillChoices();
    void connectLabels();
    QLayout *buildCommands();
    QLayout *buildLinks();
    void connectFieldRules();
    void linkClicked(const QString &name, const QString &window);

    CustomerDraft draft() const;
    void loadRow(const QVariantMap &row);
    void showLunar(const QString &solar);
    void applyRights();
    void applyCardKind();
    void refreshLowerPages();
    void refreshSameCompany();
    void refreshCounts();
    void enableSavedOnly(bool saved);
    void openWindow(const QString &name, const QVariantMap &args = {});
    bool closeQuestion();
    void storeFaceNum();

    // Field rules on leaving a box (CustomerEditRules decides, these ask and fill in).
    void mobileLeft();
    void nameLeft();
    void telephoneLeft();
    void identityLeft();
    void birthdayChanged();
    void lunarChanged();
    void cityLeft();
    void areaCodeLeft();
    void companyLeft();
    void expiryLeft();
    void applyOffers(const QList<CustomerEditRules::Offer> &offers);
    void showDuplicates(const QList<qint64> &ids);
    void showPhoto();
    void editListFile(const QString &column, const char *file, const QString &title);
    // Re-reads columns another window changed, where the user has not typed over them.
    void syncFromDb(const QStringList &columns);

    static inline const QString kNoCategory = QStringLiteral("请选择目录");

    std::unique_ptr<CustomerFieldBoxes> m_boxes;
    CustomerDraft m_loaded;
    QString m_cardNumber; // MyField12 as loaded; no editor field, it decides whether "注销卡" applies
    CustomerDraft::Marks m_marks;
    qint64 m_customId = 0;
    qint64 m_nodeId = 0;
    bool m_everLoaded = false;
    bool m_anySaved = false;
    bool m_closing = false;
    bool m_inLookup = false;
    QString m_lastMobile;
    QString m_lastCompany;
    QString m_lastCity;
    QString m_lastArea;
    QString m_lastIdentity;
    int m_faceNum = 0;

    QComboBox *m_category = nullptr;
    QComboBox *m_lunarYear = nullptr;
    QComboBox *m_lunarMonth = nullptr;
    QComboBox *m_lunarDay = nullptr;
    QLabel *m_expiry = nullptr;
    QLineEdit *m_cardNoBox = nullptr;
    QTabWidget *m_upper = nullptr;
    CustomerNotesPanel *m_notes = nullptr;
    QLabel *m_photo = nullptr;
    QHash<QString, QPushButton *> m_buttons;
};
