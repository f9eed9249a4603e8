/*
 * Decides whether a provider offers a type by testing each registered type's ancestry, so one
 * registering "public.png" satisfies "public.image".
 */
#include "Platform/ShareHost.h"

#include "Platform/UniformTypes.h"

namespace talvor {

bool ItemProvider::hasItemConformingTo(const std::string& type) const {
    for (const std::string& registered : registeredTypeIdentifiers())
        if (UniformTypes::conforms(registered, type)) return true;
    return false;
}

}  // namespace talvor
