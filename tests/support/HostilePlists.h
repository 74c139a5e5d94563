#pragma once

#include <QByteArray>
#include <QList>

// Property lists built byte by byte, shaped as no plist writer would shape them.
namespace HostilePlists {

// A binary list from its objects' encodings and the top object, with 4-byte references and offsets.
QByteArray binary(const QList<QByteArray>& objects, quint32 topObject = 0);

// An array holding references to the given objects.
QByteArray arrayObject(const QList<quint32>& references);
// A dictionary of the given keys (string objects) and values, in pairs.
QByteArray dictionaryObject(const QList<quint32>& keys, const QList<quint32>& values);
// `bytes` bytes of data.
QByteArray dataObject(qsizetype bytes);
QByteArray stringObject(const QByteArray& ascii);
// A UTF-16 string of `count` euro signs: two bytes each in the file, three once libplist turns it into UTF-8.
QByteArray euroSignsObject(qsizetype count);

// A launchd job (Label org.t.shared) whose "Blob" array refers `copies` times to one object, given by its encoding.
QByteArray sharedObjectJob(int copies, const QByteArray& object);
// The same, the object being `bytes` bytes of data.
QByteArray sharedDataJob(int copies, qsizetype bytes);

// A launchd job (Label org.t.arguments) whose "ProgramArguments" array holds "/usr/local/bin/first", then
// `references` references to one empty string.
QByteArray manyArgumentsJob(int references);

// `depth` arrays, each inside the one before (depth 1: one empty array).
QByteArray nestedBinary(int depth);
QByteArray nestedXml(int depth);

// A dictionary whose "Deep" value holds `depth` nested arrays, so the top level still reads as a launchd job.
QByteArray nestedXmlJob(int depth);

enum class Format { xml, binary };

// `count` distinct keys, `prefix` then six letters and digits, that libplist 2.2 files under one bucket of a
// dictionary's hash table (the low 12 bits of their djb2 hash): each one inserted is compared with all before it.
QList<QByteArray> collidingKeys(int count, const QByteArray& prefix = {});

// A launchd job (Label org.t.keys) whose dictionary also holds each of `keys` in order, repeats included, set to true;
// and, when `tables` is not zero, a "Tables" array of that many dictionaries each holding `tableKeys` the same way,
// written out one by one in XML, one dictionary referred to `tables` times in binary. The job's own dictionary thus
// holds 1 + keys.size() entries, one more with tables. Keys are written as they are: letters and digits only.
QByteArray manyKeysJob(Format format, const QList<QByteArray>& keys, int tables = 0,
                       const QList<QByteArray>& tableKeys = {});

} // namespace HostilePlists
