#pragma once

// LibreOffice Writer from Debian as the end-to-end tests start it.
#include <fstream>
#include <string>
#include <vector>

#include "tests/linux/DesktopSession.h"

namespace brantle::desktop_session {

// Writer with a new document and a profile of its own in `folder`, which shows no tip of the
// day and completes no words.
inline std::vector<std::string> writerCommand(const fs::path& folder) {
    const fs::path user = folder / "libreoffice" / "user";
    fs::create_directories(user);
    std::ofstream(user / "registrymodifications.xcu")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
           "oor:op=\"fuse\"><value>false</value></prop></item>\n"
           "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
           "oor:op=\"fuse\"><value>false</value></prop></item>\n"
           "<item oor:path=\"/org.openoffice.Office.Writer/AutoFunction/Completion\"><prop "
           "oor:name=\"Enable\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
           "</oor:items>\n";
    return {"/usr/bin/soffice", "--writer", "--norestore", "--nologo",
            "-env:UserInstallation=file://" + (folder / "libreoffice").string()};
}

}  // namespace brantle::desktop_session
