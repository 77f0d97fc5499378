#pragma once

#include <string_view>

// Credential masking works on InputRecord (InputRecord::redactingCredentials); these are the
// parts that tests and the fuzzer look at directly.
namespace brantle::CredentialRedaction {

// The text that stands in for each masked credential.
inline constexpr std::string_view kPlaceholder = "[已隐藏密钥]";

// The regular expression, in ICU's syntax.
std::string_view pattern();

// False only when the text cannot hold a match of the pattern, because none of the literal
// texts every match begins with occurs in it. Skips the regular expression for ordinary text.
bool mightContainCredential(std::string_view utf8);

}  // namespace brantle::CredentialRedaction
