#pragma once

#include "platform/LoginItem.h"

#include <QString>

// An XDG autostart entry, $XDG_CONFIG_HOME/autostart/tidewright.desktop, that runs the given executable.
class XdgAutostartLoginItem final : public LoginItem {
public:
    explicit XdgAutostartLoginItem(QString executablePath);

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;
    QString lastError() const override { return m_lastError; }

    QString entryPath() const;
    // The Exec value that runs the path: one quoted argument, escaped for both the quoting and the string rules
    // of desktop entries.
    static QString execValue(const QString& executablePath);

private:
    QByteArray entryContents() const;
    bool failedWith(const QString& error);

    QString m_executablePath;
    QString m_lastError;
};
