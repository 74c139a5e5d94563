#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The wire records of the chat model's Responses endpoint, and how a failure is told to the user.
namespace OpenAIResponses {

// The instruction sent ahead of every line.
QString systemInstruction();

// {"model":…,"input":[{"role":"system",…},{"role":"user",…}]}, compact, fields in this order.
QByteArray encodeRequest(const QString& model, const QString& userLine);

// The reply text of a 2xx body: `output_text` when present and not empty, else the first non-empty
// "output_text" content item. Nothing when the body has none; a body that is not such a response is a decoding
// failure (`decodingFailed` set).
struct DecodedReply {
    std::optional<QString> replyText;
    bool decodingFailed = false;
};
DecodedReply decodeReply(const QByteArray& body);

// What an error answer says: the body's `error.message`, else "HTTP <status>".
QString errorDescription(int status, const QByteArray& body);

// The text without any copy of the key: in any letter case, in fullwidth or other compatibility look-alikes, and also
// when line breaks, other white space, control or format characters, combining marks (a variation selector, a
// grapheme joiner) or characters that draw as nothing (a Hangul filler, the Braille blank) sit between its
// characters. Every text from the server goes through this before it is shown, logged or kept.
QString withoutKey(QString text, const QString& key);

// A failure text as it may be shown: one line, without any copy of the key, at most 200 characters.
QString displayableError(const QString& text, const QString& key);

inline constexpr qsizetype errorTextLimit = 200;

} // namespace OpenAIResponses
