#include "platform/Localized.h"

#include <QFile>
#include <QHash>

#include <nlohmann/json.hpp>

namespace {

QHash<QString, QString> loadTable() {
    QHash<QString, QString> table;
    QFile file(QStringLiteral(":/strings/fr.json"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const auto parsed = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!parsed.is_object())
        return table;
    for (const auto& [key, value] : parsed.items()) {
        if (value.is_string())
            table.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    return table;
}

} // namespace

QString Localized::text(const QString& key) {
    static const QHash<QString, QString> table = loadTable();
    return table.value(key, key);
}
