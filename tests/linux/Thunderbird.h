#pragma once

// Thunderbird from Debian as the end-to-end tests start it: straight into a compose window.
#include <fstream>
#include <string>
#include <vector>

#include "tests/linux/Browsers.h"
#include "tests/linux/DesktopSession.h"

namespace brantle::desktop_session {

// Thunderbird with a profile of its own in `folder`, opening a compose window (HTML) whose
// subject is `subject`; its window is named "Write: <subject> - Thunderbird".
//
// Thunderbird composes only with a default account, and a local-folders account cannot be one:
// without an account `-compose` opens just the main window. The profile holds one POP3 account
// that is never asked for mail (no server is needed to write a message), no account wizard, no
// update checks, no telemetry upload and no look-up of the region (measured: without the last
// two Thunderbird looks up the hosts they send to), and Mozilla's first-run and telemetry
// settings the browsers' profile has.
inline std::vector<std::string> thunderbirdComposeCommand(const fs::path& folder,
                                                          const std::string& subject) {
    const fs::path profile = makeBrowserProfile(folder);
    std::ofstream(profile / "user.js", std::ios::app)
        << "user_pref(\"mail.provider.suppress_dialog_on_startup\", true);\n"
           "user_pref(\"mail.provider.enabled\", false);\n"
           "user_pref(\"mail.shell.checkDefaultClient\", false);\n"
           "user_pref(\"mailnews.start_page.enabled\", false);\n"
           "user_pref(\"mail.rights.version\", 1);\n"
           "user_pref(\"mail.spotlight.firstRunDone\", true);\n"
           "user_pref(\"app.update.enabled\", false);\n"
           "user_pref(\"extensions.update.enabled\", false);\n"
           "user_pref(\"datareporting.healthreport.uploadEnabled\", false);\n"
           "user_pref(\"browser.region.update.enabled\", false);\n"
           "user_pref(\"browser.region.network.url\", \"\");\n"
           "user_pref(\"mail.accountmanager.accounts\", \"account1,account2\");\n"
           "user_pref(\"mail.accountmanager.defaultaccount\", \"account1\");\n"
           "user_pref(\"mail.accountmanager.localfoldersserver\", \"server2\");\n"
           "user_pref(\"mail.account.account1.server\", \"server1\");\n"
           "user_pref(\"mail.account.account1.identities\", \"id1\");\n"
           "user_pref(\"mail.account.account2.server\", \"server2\");\n"
           "user_pref(\"mail.server.server1.type\", \"pop3\");\n"
           "user_pref(\"mail.server.server1.hostname\", \"127.0.0.1\");\n"
           "user_pref(\"mail.server.server1.userName\", \"nobody\");\n"
           "user_pref(\"mail.server.server1.name\", \"Offline\");\n"
           "user_pref(\"mail.server.server1.login_at_startup\", false);\n"
           "user_pref(\"mail.server.server1.check_new_mail\", false);\n"
           "user_pref(\"mail.server.server1.download_on_biff\", false);\n"
           "user_pref(\"mail.server.server2.type\", \"none\");\n"
           "user_pref(\"mail.server.server2.hostname\", \"Local Folders\");\n"
           "user_pref(\"mail.server.server2.userName\", \"nobody\");\n"
           "user_pref(\"mail.server.server2.name\", \"Local Folders\");\n"
           "user_pref(\"mail.identity.id1.fullName\", \"Brantle Test\");\n"
           "user_pref(\"mail.identity.id1.useremail\", \"test@example.org\");\n"
           "user_pref(\"mail.identity.id1.valid\", true);\n"
           "user_pref(\"mail.identity.id1.compose_html\", true);\n";
    return {"/usr/bin/thunderbird", "-profile", profile.string(), "-compose",
            "to=a@example.org,subject='" + subject + "'"};
}

}  // namespace brantle::desktop_session
