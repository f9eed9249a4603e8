/*
 * Makes each added action a GSimpleAction in the application's action map and turns the GVariant
 * of an activation into a `Value` for its handler. The parameter type is fixed when the action is
 * made, and the handler's side reads the value by the variant's own type. The names and signal
 * connections are kept so that destruction can undo what `add` did.
 */
#include "Platform/Linux/GioAppActions.h"

#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

void GioAppActions::add(const std::string& name, Parameter parameter, std::function<void(Value value)> handler) {
    const GVariantType* type = parameter == Parameter::integer          ? G_VARIANT_TYPE_INT32
                               : parameter == Parameter::text           ? G_VARIANT_TYPE_STRING
                               : parameter == Parameter::boolean        ? G_VARIANT_TYPE_BOOLEAN
                               : parameter == Parameter::integerAndText ? G_VARIANT_TYPE("(is)")
                                                                        : nullptr;
    // A null type makes an action that takes no parameter; its handler gets a `Value` as
    // default-constructed.
    GObjectHandle<GSimpleAction> action(g_simple_action_new(name.c_str(), type));
    activations_.push_back(SignalConnection::connect<void(GSimpleAction*, GVariant*)>(
        action.get(), "activate", [handler = std::move(handler)](GSimpleAction*, GVariant* given) {
            // GIO let through only a parameter of the action's own type.
            Value value;
            if (given && g_variant_is_of_type(given, G_VARIANT_TYPE_INT32))
                value = std::int64_t{g_variant_get_int32(given)};
            if (given && g_variant_is_of_type(given, G_VARIANT_TYPE_STRING))
                value = std::string(g_variant_get_string(given, nullptr));
            if (given && g_variant_is_of_type(given, G_VARIANT_TYPE_BOOLEAN))
                value = g_variant_get_boolean(given) != FALSE;
            if (given && g_variant_is_of_type(given, G_VARIANT_TYPE("(is)"))) {
                gint32 number = 0;
                const gchar* text = nullptr;
                // "&s" lends the variant's own text without a copy; the pair's std::string then
                // copies it. A variant (3, "a") becomes the pair 3 and "a".
                g_variant_get(given, "(i&s)", &number, &text);
                value = std::pair<std::int64_t, std::string>{number, text};
            }
            handler(std::move(value));
        }));
    // The map takes a reference of its own, so the local handle may go.
    g_action_map_add_action(map_, G_ACTION(action.get()));
    names_.push_back(name);
}

GioAppActions::~GioAppActions() {
    // The connections are dropped before the map lets go of the actions they were made on.
    activations_.clear();
    for (const std::string& name : names_) g_action_map_remove_action(map_, name.c_str());
}

}  // namespace talvor
