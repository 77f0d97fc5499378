#pragma once

#include <string>
#include <string_view>

// Building blocks of the Markdown texts, appending to a string that is being built so that a
// whole file is assembled without temporary strings.
namespace brantle::MarkdownText {

// See RecordExport::inlineText.
void appendInline(std::string& out, std::string_view text);

// See RecordExport::codeBlock.
void appendCodeBlock(std::string& out, std::string_view text);

// See RecordExport::referenceSecondsText.
void appendReferenceSeconds(std::string& out, double seconds);

}  // namespace brantle::MarkdownText
