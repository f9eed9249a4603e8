/*
 * Counts what a value, one field, or a document still without fields adds towards the service's
 * size limit.
 */
#include "Morvane/Cloud/DocumentLimits.h"

#include <vector>

namespace morvane::DocumentLimits {

std::size_t valueSize(const JSONValue& value) {
    // A work list: values nest ten thousand levels deep and more.
    std::size_t size = 0;
    // The list holds pointers into `value`, so nothing is copied; the order of visits does not
    // matter to a sum.
    std::vector<const JSONValue*> work{&value};
    while (!work.empty()) {
        const JSONValue& item = *work.back();
        work.pop_back();
        switch (item.kind()) {
            case JSONValue::Kind::string:
                size += item.stringValue()->size() + 1;
                break;
            case JSONValue::Kind::number:
                size += 8;
                break;
            case JSONValue::Kind::boolean:
            case JSONValue::Kind::null:
                size += 1;
                break;
            case JSONValue::Kind::array:
                // An array adds nothing of its own, so an empty one counts 0.
                for (const JSONValue& element : *item.arrayValue()) work.push_back(&element);
                break;
            case JSONValue::Kind::object:
                for (const auto& [name, member] : *item.objectValue()) {
                    // {"a":[1,true]} gives 2 for the name, 8 and 1 for the elements: 11.
                    size += name.size() + 1;
                    work.push_back(&member);
                }
                break;
        }
    }
    return size;
}

std::size_t fieldSize(std::string_view name, const JSONValue& value) {
    return name.size() + 1 + valueSize(value);
}

std::size_t emptyDocumentSize(std::string_view collection, std::string_view id) {
    // "users" and "abc" give 6 + 4 + 48 = 58.
    return collection.size() + 1 + id.size() + 1 + 16 + 32;
}

}  // namespace morvane::DocumentLimits
