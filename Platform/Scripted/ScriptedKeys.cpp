#include "Platform/Scripted/ScriptedKeys.h"

#include <vector>

namespace brantle {
namespace {

Key keyOf(std::string_view name) {
    if (name == "v") return Key::v;
    if (name == "return") return Key::returnKey;
    if (name == "enter") return Key::keypadEnter;
    if (name == "insert") return Key::insert;
    return Key::other;
}

bool addModifier(Modifiers& modifiers, std::string_view name) {
    if (name == "cmd")
        modifiers.control = true;
    else if (name == "shift")
        modifiers.shift = true;
    else if (name == "alt")
        modifiers.alt = true;
    else
        return false;
    return true;
}

}  // namespace

KeyDown keyNamed(std::string_view name) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t plus = name.find('+', start);
        parts.push_back(name.substr(start, plus == std::string_view::npos ? plus : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    Modifiers modifiers;
    for (size_t index = 0; index + 1 < parts.size(); ++index) {
        // Not a combination this format knows: some other key.
        if (!addModifier(modifiers, parts[index])) return KeyDown{Key::other, {}};
    }
    return KeyDown{keyOf(parts.back()), modifiers};
}

}  // namespace brantle
