#pragma once

#include <optional>
#include <string>

namespace talvor {

// Binds each function of an opened library to its pointer by name, and keeps the first name the
// library lacks.
class FunctionBinder {
public:
    explicit FunctionBinder(void* library) : library_(library) {}

    template <class Function>
    void operator()(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(find(name));
    }
    [[nodiscard]] const std::string& missing() const { return missing_; }

private:
    void* find(const char* name);

    void* library_;
    std::string missing_;
};

// Opens `library` for `loadedOnUse`; none, with the loader's reason in `why`, when it cannot.
void* openOnUse(const char* library, std::string& why);

// A desktop library a feature needs only once it runs, loaded at its first call instead of with
// the program: each library loaded before `main` delays the start, and each one in the program's
// global scope slows every later symbol lookup, WebKit's many at the page's first request too.
// `Functions` names the library in `kLibrary`, holds a pointer for each function used
// (`decltype(&name)`) and binds them in `bindEach(FunctionBinder& bind)`. Loaded once, its
// symbols kept to itself, and never unloaded (it registers types with GObject). None when the
// library or one of its functions is missing, with why in `why`: the caller then behaves as
// where the desktop lacks the feature.
template <class Functions>
const Functions* loadedOnUse(std::string* why = nullptr) {
    struct Loaded {
        std::optional<Functions> functions;
        std::string why;
    };
    static const Loaded loaded = [] {
        Loaded result;
        void* library = openOnUse(Functions::kLibrary, result.why);
        if (!library) return result;
        Functions functions{};
        FunctionBinder bind(library);
        functions.bindEach(bind);
        if (bind.missing().empty())
            result.functions = functions;
        else
            result.why = std::string(Functions::kLibrary) + " has no " + bind.missing();
        return result;
    }();
    if (why) *why = loaded.why;
    return loaded.functions ? &*loaded.functions : nullptr;
}

}  // namespace talvor
