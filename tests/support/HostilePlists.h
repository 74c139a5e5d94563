#pragma once

#include <QByteArray>
#include <QList>

// Property lists built byte by byte, shaped as no plist writer would shape them.
namespace HostilePlists {

// A binary list from its objects' encodings and the top object, with 4-byte references and offsets.
QByteArray binary(const QList<QByteArray>& objects, quint32 topObject = 0);

// An array holding references to the given objects.
QByteArray arrayObject(const QList<quint32>& references);

// `depth` arrays, each inside the one before (depth 1: one empty array).
QByteArray nestedBinary(int depth);
QByteArray nestedXml(int depth);

// A dictionary whose "Deep" value holds `depth` nested arrays, so the top level still reads as a launchd job.
QByteArray nestedXmlJob(int depth);

} // namespace HostilePlists
