#pragma once

#include <string_view>

#include "InputRecord.h"

// Credential masking works on InputRecord (InputRecord::redactingCredentials); these are the
// parts that tests and the fuzzer look at directly.
namespace brantle::CredentialRedaction {

// The text that stands in for each masked credential.
inline constexpr std::string_view kPlaceholder = "[已隐藏密钥]";

// The regular expression, in ICU's syntax.
std::string_view pattern();

// False only when the text cannot hold a match of the pattern: none of the literal texts every
// match contains occurs where the pattern could match around it (a token's prefix glued to a
// longer word, a sized key's prefix without its length, "://" without a password and "@").
// Skips the regular expression for ordinary text.
bool mightContainCredential(std::string_view utf8);

// False only when masking cannot change the record: for a finished record as above; for one
// still being typed, none of the literals occurs at all (a credential may be growing at its end).
bool mightNeedMasking(const InputRecord& record);

}  // namespace brantle::CredentialRedaction
