#include "DailyMarkdownFormat.h"
#include "MarkdownHeadingTime.h"
#include "MarkdownText.h"
#include "MetadataJSON.h"
#include "RecordExport.h"
#include "RecordExportOrder.h"

namespace brantle::RecordExport {

namespace {

using namespace DailyMarkdownFormat;

size_t estimatedSize(const std::vector<InputRecord>& records) {
    size_t size = 64;
    for (const InputRecord& record : records) {
        size += 512 + 2 * record.app.name.size();
        for (const TextRun& run : record.runs) size += 96 + run.text.size();
    }
    return size;
}

void appendRecordPart(std::string& out, const InputRecord& record, MarkdownHeadingTime& time,
                      std::string& appName) {
    appName.clear();
    MarkdownText::appendInline(appName, record.app.name);

    out += kRecordMarker;
    MetadataJSON::appendRecordMetadata(out, record);
    out += kMarkerEnd;
    out += '\n';

    out += kHeadingPrefix;
    time.append(out, record.startedAt, record.timeZoneID);
    out += kHeadingSeparator;
    out += appName;
    out += "\n\n";

    out += kAppPrefix;
    out += appName;
    out += "（";
    MarkdownText::appendInline(out, record.app.bundleID);
    out += "）  \n";
    out += kTimeZonePrefix;
    MarkdownText::appendInline(out, record.timeZoneID);
    out += "  \n";
    out += kDayPrefix;
    MarkdownText::appendInline(out, record.day);
    out += "\n\n";

    for (const TextRun& run : record.runs) {
        out += kRunMarker;
        MetadataJSON::appendRunMetadata(out, run);
        out += kMarkerEnd;
        out += '\n';
        out += runLabel(run.origin);
        out += "\n\n";
        MarkdownText::appendCodeBlock(out, run.text);
    }

    out += kEndMarkerLine;
    out += "\n\n";
}

}  // namespace

struct DailyMarkdownWriter::State {
    MarkdownHeadingTime time;
    std::string appName;
};

DailyMarkdownWriter::DailyMarkdownWriter() : state_(std::make_unique<State>()) {}
DailyMarkdownWriter::~DailyMarkdownWriter() = default;

void DailyMarkdownWriter::appendTitle(std::string& out, const std::optional<std::string>& title) {
    out += kTitlePrefix;
    MarkdownText::appendInline(out, title ? std::string_view(*title) : kDefaultTitle);
    out += "\n\n";
}

void DailyMarkdownWriter::appendEmptyDay(std::string& out) {
    out += kEmptyDayLine;
    out += '\n';
}

void DailyMarkdownWriter::appendRecord(std::string& out, const InputRecord& record) {
    appendRecordPart(out, record, state_->time, state_->appName);
}

std::string markdown(const std::vector<InputRecord>& records,
                     const std::optional<std::string>& title) {
    std::string out;
    out.reserve(estimatedSize(records));
    DailyMarkdownWriter::appendTitle(out, title);
    if (records.empty()) {
        DailyMarkdownWriter::appendEmptyDay(out);
        return out;
    }
    DailyMarkdownWriter writer;
    for (const InputRecord* record : byStartTime(records)) writer.appendRecord(out, *record);
    return out;
}

}  // namespace brantle::RecordExport
