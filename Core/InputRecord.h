#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Instant.h"
#include "TextOrigin.h"
#include "Uuid.h"

namespace brantle {

// A maximal piece of a record's text with one origin. Text is UTF-8.
struct TextRun {
    std::string text;
    TextOrigin origin = TextOrigin::input;

    // Texts compare by Unicode canonical equivalence.
    friend bool operator==(const TextRun& a, const TextRun& b);
};

// The application a record was typed into; `bundleID` is the key for filtering and exclusion.
struct AppIdentity {
    std::string name;
    std::string bundleID;

    friend bool operator==(const AppIdentity& a, const AppIdentity& b);
};

// One captured stretch of writing in one field of one application.
struct InputRecord {
    Uuid id;
    Instant startedAt = 0;
    Instant updatedAt = 0;
    std::string day;         // "YYYY-MM-DD" of startedAt in the record's zone; names its daily file
    std::string timeZoneID;  // IANA identifier in effect when the record started
    AppIdentity app;
    std::vector<TextRun> runs;
    bool isFinal = false;

    // Builds a record; an absent `updatedAt` is `startedAt`, an absent `day` is the day key of
    // `startedAt` in the zone named by `timeZoneID` (the current zone when it names none).
    static InputRecord make(Uuid id, Instant startedAt, std::optional<Instant> updatedAt,
                            std::optional<std::string> day, std::string timeZoneID,
                            AppIdentity app, std::vector<TextRun> runs, bool isFinal);

    // All runs' texts concatenated.
    std::string text() const;
    // The same without a copy where it can: the one run's own text, or the runs joined in
    // `buffer`, whose room callers reuse from record to record.
    std::string_view text(std::string& buffer) const;
    // True when any run was a confirmed paste.
    bool containsPaste() const;

    // The filter of the records browser and the export view: the application identifier must
    // match exactly when given; the query is searched, ignoring case and diacritics, in the
    // text and then in the application's name. The query is used as given (not trimmed).
    bool matches(std::string_view appID, std::string_view query) const;
    InputRecord redactingCredentials() const;  // keys, tokens, private keys masked

    // Instants compare exactly; texts by canonical equivalence.
    friend bool operator==(const InputRecord& a, const InputRecord& b);
};

// A change to the set of stored records: a whole record to insert or replace, or an
// identifier to remove.
class RecordMutation {
public:
    static RecordMutation upsert(InputRecord record) { return RecordMutation(std::move(record)); }
    static RecordMutation remove(Uuid id) { return RecordMutation(id); }

    bool isUpsert() const { return std::holds_alternative<InputRecord>(payload_); }
    bool isDelete() const { return !isUpsert(); }
    // The record of an upsert; only valid when isUpsert().
    const InputRecord& record() const { return std::get<InputRecord>(payload_); }
    // The identifier the mutation is about, for both cases.
    Uuid id() const { return isUpsert() ? record().id : std::get<Uuid>(payload_); }

    friend bool operator==(const RecordMutation&, const RecordMutation&) = default;

private:
    explicit RecordMutation(InputRecord record) : payload_(std::move(record)) {}
    explicit RecordMutation(Uuid id) : payload_(id) {}

    std::variant<InputRecord, Uuid> payload_;
};

}  // namespace brantle
