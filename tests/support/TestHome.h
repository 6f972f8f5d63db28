#pragma once

#include "ScriptedPrompt.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A fresh program home in a temporary folder, with the scripted prompt installed and, unless asked not
// to, the database created and upgraded as at a first start.
class TestHome
{
public:
    enum class Database { Open, None };

    explicit TestHome(Database database = Database::Open);
    ~TestHome();

    QString path() const; // with trailing separator
    QString file(const QString &name) const;
    ScriptedPrompt &prompt() { return m_prompt; }
    // Opens (or reopens) the data module on this home; returns its result.
    bool openDatabase();
    // Copies a fixture from tests/data into the home under the given name.
    void addFixture(const QString &fixture, const QString &asName = QString());
    static QString sourceDir(); // the repository root

private:
    QTemporaryDir m_dir;
    ScriptedPrompt m_prompt;
};
