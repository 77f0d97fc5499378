#pragma once

#include <string>
#include <vector>

#include "Core/InputRecord.h"
#include "Platform/Controller/DesktopServices.h"

namespace brantle {

// Whether the application keeps passwords or keys: a known password manager or key store by
// its desktop-entry id, an entry in the "PasswordManager" category, or a "Security" entry whose
// name or keywords speak of passwords, keys or vaults.
bool isSensitiveApplication(const InstalledApplication& app);

// The sensitive applications among the installed ones that are not excluded yet, by name.
std::vector<AppIdentity> suggestedExclusions(const std::vector<InstalledApplication>& installed,
                                             const std::vector<AppIdentity>& excluded);

}  // namespace brantle
