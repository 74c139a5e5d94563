#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The launchd property-list reading and rewriting of the startup engine: pure functions over file contents,
// XML or binary.
namespace LaunchdPlist {

// What the startup list needs of one job.
struct Job {
    std::optional<QString> label; // absent unless "Label" holds a string
    bool disabled = false;        // "Disabled" converts to the Boolean true
    QString program;              // "Program", else the first "ProgramArguments" string; empty when none
};

// Nothing when the data is no property list whose top level is a dictionary.
std::optional<Job> readJob(const QByteArray& data);

struct DisabledRewrite {
    bool readable = false; // the data was a dictionary property list
    bool tooLarge = false; // its XML would pass the size limit, so it was not encoded
    QByteArray xml;        // the dictionary with "Disabled" set, as XML; empty when it could not be encoded
};

// Every other key is kept as it was; a binary list comes back as XML, unless its XML would hold more than
// `maximumXmlBytes`.
DisabledRewrite withDisabled(const QByteArray& data, bool disabled, qint64 maximumXmlBytes);

} // namespace LaunchdPlist
