#include "console/OpenAIResponses.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// An optional field: absent or null both mean "not given"; any other type than a string fails the decoding.
std::optional<QString> optionalText(const ordered_json& object, const char* field, bool& failed) {
    const auto found = object.find(field);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string()) {
        failed = true;
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

std::optional<QString> textOfContent(const ordered_json& item, bool& failed) {
    if (!item.is_object()) {
        failed = true;
        return std::nullopt;
    }
    const auto type = item.find("type");
    if (type == item.end() || !type->is_string()) { // required
        failed = true;
        return std::nullopt;
    }
    const std::optional<QString> text = optionalText(item, "text", failed);
    if (failed || type->get<std::string>() != "output_text" || !text || text->isEmpty())
        return std::nullopt;
    return text;
}

// The first reply text of the `output` items; decoding goes on through every item so a malformed one anywhere
// fails the whole body, as a typed decoder would.
std::optional<QString> textOfOutput(const ordered_json& output, bool& failed) {
    if (!output.is_array()) {
        failed = true;
        return std::nullopt;
    }
    std::optional<QString> first;
    for (const ordered_json& item : output) {
        if (!item.is_object()) {
            failed = true;
            return std::nullopt;
        }
        const auto content = item.find("content");
        if (content == item.end() || content->is_null())
            continue;
        if (!content->is_array()) {
            failed = true;
            return std::nullopt;
        }
        for (const ordered_json& part : *content) {
            const std::optional<QString> text = textOfContent(part, failed);
            if (failed)
                return std::nullopt;
            if (text && !first)
                first = text;
        }
    }
    return first;
}

// The key's characters in order, with any run of white space or control characters allowed between two of them.
QRegularExpression keyPattern(const QString& key) {
    QStringList characters;
    for (const char32_t c : key.toUcs4())
        characters.append(QRegularExpression::escape(QString::fromUcs4(&c, 1)));
    return QRegularExpression(characters.join(QStringLiteral("[\\s\\p{Cc}\\p{Cf}]*")),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QString OpenAIResponses::withoutKey(QString text, const QString& key) {
    if (key.isEmpty())
        return text;
    const QRegularExpression pattern = keyPattern(key);
    // Removing one copy can join two halves into another: repeat until none is left.
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(pattern);
    }
    return text;
}

QString OpenAIResponses::systemInstruction() {
    return QStringLiteral("Tu joues ELIZA en français: concis, empathique, style terminal rétro.\n"
                          "Réponds en 1 à 3 phrases maximum.");
}

QByteArray OpenAIResponses::encodeRequest(const QString& model, const QString& userLine) {
    ordered_json system;
    system["role"] = "system";
    system["content"] = utf8(systemInstruction());
    ordered_json user;
    user["role"] = "user";
    user["content"] = utf8(userLine);
    ordered_json request;
    request["model"] = utf8(model);
    request["input"] = ordered_json::array({system, user});
    // Replacement keeps a lone surrogate typed in the line from throwing.
    return QByteArray::fromStdString(request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

OpenAIResponses::DecodedReply OpenAIResponses::decodeReply(const QByteArray& body) {
    const ordered_json root = ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return {std::nullopt, true};
    bool failed = false;
    const std::optional<QString> outputText = optionalText(root, "output_text", failed);
    std::optional<QString> fromItems;
    const auto output = root.find("output");
    if (!failed && output != root.end() && !output->is_null())
        fromItems = textOfOutput(*output, failed);
    if (failed)
        return {std::nullopt, true};
    if (outputText && !outputText->isEmpty())
        return {outputText, false};
    return {fromItems, false};
}

QString OpenAIResponses::errorDescription(int status, const QByteArray& body) {
    const ordered_json root = ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (root.is_object()) {
        const auto error = root.find("error");
        if (error != root.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string() && !message->get<std::string>().empty())
                return QString::fromStdString(message->get<std::string>());
        }
    }
    return QStringLiteral("HTTP ") + QString::number(status);
}

QString OpenAIResponses::displayableError(const QString& text, const QString& key) {
    const QString scrubbed = withoutKey(text, key);
    QString line;
    line.reserve(scrubbed.size());
    for (const QChar c : scrubbed)
        line.append(c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                        ? QChar(u' ')
                        : c);
    line = withoutKey(line.simplified(), key).simplified();
    if (line.size() > errorTextLimit) {
        qsizetype cut = errorTextLimit;
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        line.truncate(cut);
    }
    return line;
}
