#include "TextOrigin.h"

namespace brantle {

std::string_view rawValue(TextOrigin origin) {
    switch (origin) {
        case TextOrigin::input: return "input";
        case TextOrigin::paste: return "paste";
        case TextOrigin::unconfirmed: return "unconfirmed";
    }
    return "input";
}

std::optional<TextOrigin> textOriginFromRaw(std::string_view raw) {
    for (TextOrigin origin : {TextOrigin::input, TextOrigin::paste, TextOrigin::unconfirmed}) {
        if (rawValue(origin) == raw) return origin;
    }
    return std::nullopt;
}

}  // namespace brantle
