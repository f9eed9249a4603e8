/*
 * Answers conformance questions from a fixed graph in which each type names only its direct
 * parents. `conforms` finds a type through `lookup` and climbs from parent to parent.
 */
#include "Platform/UniformTypes.h"

#include <vector>

namespace talvor {
namespace {

const std::vector<UniformTypes::Type>& table() {
    // Every parent named here needs a row of its own, or the climb stops at it, and no type may be
    // its own ancestor, or the recursion would not end.
    static const std::vector<UniformTypes::Type> kTypes = {
        {"public.item", {}, ""},
        {"public.content", {}, ""},
        {"public.data", {"public.item"}, ""},
        {"public.url", {"public.data"}, ""},
        {"public.file-url", {"public.url"}, ""},
        {"public.text", {"public.data", "public.content"}, ""},
        {"public.plain-text", {"public.text"}, "txt"},
        {"public.utf8-plain-text", {"public.plain-text"}, "txt"},
        {"public.image", {"public.data", "public.content"}, ""},
        {"public.png", {"public.image"}, "png"},
        {"public.jpeg", {"public.image"}, "jpeg"},
        {"public.tiff", {"public.image"}, "tiff"},
        {"public.heic", {"public.image"}, "heic"},
        {"com.compuserve.gif", {"public.image"}, "gif"},
        {"org.webmproject.webp", {"public.image"}, "webp"},
        {"public.svg-image", {"public.image", "public.text"}, "svg"},
        {"com.adobe.pdf", {"public.data", "public.content"}, "pdf"},
    };
    return kTypes;
}

}  // namespace

const UniformTypes::Type* UniformTypes::lookup(std::string_view identifier) {
    for (const Type& type : table())
        if (type.identifier == identifier) return &type;
    return nullptr;
}

bool UniformTypes::conforms(std::string_view identifier, std::string_view to) {
    const Type* type = lookup(identifier);
    // An unknown identifier does not conform even to itself.
    if (!type) return false;
    if (type->identifier == to) return true;
    // Depth first: "public.svg-image" against "public.text" exhausts the "public.image" branch,
    // then matches its second parent.
    for (std::string_view parent : type->parents)
        if (conforms(parent, to)) return true;
    return false;
}

}  // namespace talvor
