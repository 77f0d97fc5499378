#pragma once

#include <string>
#include <string_view>

#include "Platform/Store/RecordStore.h"

namespace brantle::cli {

// Names every day the journal could not read on standard error; true when there was any, so
// the command can end with a problem found even though it printed the rest.
bool reportUnreadableDays(const DailyFolderScan& journal);

// Whether standard output is a terminal, where text from the journal is shown with its control
// characters made visible (an escape sequence pasted into a field must not drive the terminal).
bool outputIsTerminal();

// Control characters written as \xHH (C0, DEL) or \uHHHH (C1); line feeds and tabs are kept
// when `keepLineBreaks`, escaped otherwise (a line break in a name would forge a new line).
std::string withVisibleControls(std::string_view text, bool keepLineBreaks);

// Writes the bytes exactly (NUL included) to standard output.
void writeOutput(std::string_view bytes);
// Flushes standard output and turns a failed write into exit status 1 with a message.
int finishOutput(int status);

}  // namespace brantle::cli
