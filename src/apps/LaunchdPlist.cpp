#include "apps/LaunchdPlist.h"

#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace {

using PlistPtr = PropertyList::Node;

PlistPtr parseDictionary(const QByteArray& data) {
    PlistPtr owned = PropertyList::parse(data);
    if (!owned || plist_get_node_type(owned.get()) != PLIST_DICT)
        return nullptr;
    return owned;
}

std::optional<QString> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text)
        return QString();
    return QString::fromUtf8(text, qsizetype(length));
}

// A Boolean, or a number that is exactly 0 or 1, converts; anything else (a "YES" string included) does not.
std::optional<bool> booleanValue(plist_t node) {
    if (!node)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 2;
        plist_get_uint_val(node, &value);
        if (value <= 1)
            return value == 1;
        return std::nullopt;
    }
    case PLIST_REAL: {
        double value = 2;
        plist_get_real_val(node, &value);
        if (value == 0.0 || value == 1.0)
            return value == 1.0;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The first element when every element is a string; an empty array gives an empty program. libplist 2.2 finds an
// item by index by walking the array from its start, so the elements are taken in one pass of its iterator.
std::optional<QString> firstArgument(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_ARRAY)
        return std::nullopt;
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(node, &iterator);
    const std::unique_ptr<void, decltype(&std::free)> owned(iterator, &std::free);
    if (!iterator)
        return std::nullopt;
    std::optional<QString> first;
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(node, iterator, &item);
        if (!item)
            return first.value_or(QString());
        if (plist_get_node_type(item) != PLIST_STRING)
            return std::nullopt;
        if (!first)
            first = stringValue(item);
    }
}

} // namespace

namespace LaunchdPlist {

std::optional<Job> readJob(const QByteArray& data) {
    const PlistPtr root = parseDictionary(data);
    if (!root)
        return std::nullopt;
    plist_t dict = root.get();
    Job job;
    job.label = stringValue(plist_dict_get_item(dict, "Label"));
    job.disabled = booleanValue(plist_dict_get_item(dict, "Disabled")).value_or(false);
    if (const auto program = stringValue(plist_dict_get_item(dict, "Program")))
        job.program = *program;
    else
        job.program = firstArgument(plist_dict_get_item(dict, "ProgramArguments")).value_or(QString());
    return job;
}

DisabledRewrite withDisabled(const QByteArray& data, bool disabled, qint64 maximumXmlBytes) {
    DisabledRewrite result;
    const PlistPtr root = parseDictionary(data);
    if (!root)
        return result;
    result.readable = true;
    plist_dict_set_item(root.get(), "Disabled", plist_new_bool(disabled ? 1 : 0));
    if (PropertyList::xmlBytesAtLeast(root.get()) > maximumXmlBytes) {
        result.tooLarge = true;
        return result;
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml) {
        result.xml = QByteArray(xml, qsizetype(length));
        std::free(xml);
    }
    return result;
}

} // namespace LaunchdPlist
