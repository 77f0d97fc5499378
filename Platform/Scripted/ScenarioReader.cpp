#include "Platform/Scripted/ScenarioReader.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Core/TimeZones.h"
#include "Core/UnicodeText.h"
#include "Platform/Scripted/ScriptedKeys.h"

namespace brantle {
namespace {

using Json = nlohmann::json;

// Thrown inside the reader only; turned into a ScenarioError at the top.
struct Invalid {
    std::string where;
    std::string problem;
};

constexpr std::array<std::string_view, 17> kEventKinds{
    "front",      "focus", "text",        "set",     "destroy",       "clipboard",       "key",
    "click",      "menu",  "secureInput", "session", "accessibility", "inputMonitoring", "command",
    "failWrites", "quit",  "sleep"};

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string joined(const std::vector<std::string_view>& names) {
    std::string out;
    for (const std::string_view name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

std::string member(const std::string& where, std::string_view name) {
    return where.empty() ? std::string(name) : where + "." + std::string(name);
}

void allowOnly(const Json& object, const std::string& where,
               std::initializer_list<std::string_view> names) {
    for (const auto& item : object.items()) {
        if (std::find(names.begin(), names.end(), item.key()) == names.end()) {
            throw Invalid{where.empty() ? "top level" : where,
                          "unknown member " + inQuotes(item.key()) + " (expected " +
                              joined(std::vector<std::string_view>(names)) + ")"};
        }
    }
}

const Json& object(const Json& value, const std::string& where) {
    if (!value.is_object()) throw Invalid{where, "expected an object"};
    return value;
}

const Json& array(const Json& value, const std::string& where) {
    if (!value.is_array()) throw Invalid{where, "expected an array"};
    return value;
}

bool boolean(const Json& value, const std::string& where) {
    if (!value.is_boolean()) throw Invalid{where, "expected true or false"};
    return value.get<bool>();
}

std::string string(const Json& value, const std::string& where) {
    if (!value.is_string()) throw Invalid{where, "expected a string"};
    return value.get<std::string>();
}

std::optional<std::string> optionalString(const Json& value, const std::string& where) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw Invalid{where, "expected a string or null"};
    return value.get<std::string>();
}

double number(const Json& value, const std::string& where) {
    if (!value.is_number()) throw Invalid{where, "expected a number"};
    return value.get<double>();
}

std::int64_t integer(const Json& value, const std::string& where, std::int64_t minimum,
                     std::int64_t maximum) {
    if (!value.is_number_integer()) throw Invalid{where, "expected a whole number"};
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(maximum)) {
        throw Invalid{where, "out of range"};
    }
    const auto result = value.get<std::int64_t>();
    if (result < minimum || result > maximum) throw Invalid{where, "out of range"};
    return result;
}

ProcessID pid(const Json& value, const std::string& where) {
    return static_cast<ProcessID>(integer(value, where, 0, std::numeric_limits<ProcessID>::max()));
}

std::vector<double> numbers(const Json& value, const std::string& where, size_t count,
                            std::string_view shape) {
    if (!value.is_array() || value.size() != count) {
        throw Invalid{where, "expected " + std::string(shape)};
    }
    std::vector<double> result;
    for (size_t index = 0; index < count; ++index) {
        result.push_back(number(value[index], where + "[" + std::to_string(index) + "]"));
    }
    return result;
}

UTF16Range range(const Json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 2) {
        throw Invalid{where, "expected [location, length] in UTF-16 units"};
    }
    const auto maximum = std::numeric_limits<std::int32_t>::max();
    return UTF16Range{integer(value[0], where + "[0]", 0, maximum),
                      integer(value[1], where + "[1]", 0, maximum)};
}

Frame frame(const Json& value, const std::string& where) {
    const auto parts = numbers(value, where, 4, "[x, y, width, height]");
    return Frame{Point{parts[0], parts[1]}, Size{parts[2], parts[3]}};
}

Role role(const Json& value, const std::string& where) {
    const std::string name = string(value, where);
    const std::optional<Role> known = roleNamed(name);
    if (!known) throw Invalid{where, "unknown role " + inQuotes(name)};
    return *known;
}

Subrole subrole(const Json& value, const std::string& where) {
    const std::string name = string(value, where);
    const std::optional<Subrole> known = subroleNamed(name);
    if (!known) throw Invalid{where, "unknown subrole " + inQuotes(name)};
    return *known;
}

// ISO 8601 date-time with an offset ("2024-05-01T08:30:00+08:00", "...T00:00:00.25Z").
std::optional<Instant> parseDateTime(const std::string& text) {
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ssXXX", "yyyy-MM-dd'T'HH:mm:ss.SXXX"}) {
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat format(icu::UnicodeString(pattern, -1, US_INV),
                                     icu::Locale("en_US_POSIX"), status);
        auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status);
        if (U_FAILURE(status)) return std::nullopt;
        calendar->setLenient(false);
        format.adoptCalendar(calendar.release());
        format.setLenient(false);
        icu::ParsePosition position(0);
        const UDate date = format.parse(input, position);
        if (position.getErrorIndex() < 0 && position.getIndex() == input.length()) {
            return instantFromICUDate(date);
        }
    }
    return std::nullopt;
}

class Reader {
  public:
    Scenario read(const Json& root) {
        object(root, "top level");
        allowOnly(root, "",
                  {"timeZone", "start", "arguments", "settings", "permissions", "clipboard", "self",
                   "apps", "elements", "events"});
        Scenario scenario;
        if (root.contains("timeZone")) {
            scenario.timeZone = string(root["timeZone"], "timeZone");
            if (!timeZoneNamed(scenario.timeZone)) {
                throw Invalid{"timeZone", "unknown time zone " + inQuotes(scenario.timeZone)};
            }
        }
        if (root.contains("start")) {
            const std::string text = string(root["start"], "start");
            const std::optional<Instant> start = parseDateTime(text);
            if (!start) {
                throw Invalid{"start",
                              inQuotes(text) + " is not an ISO 8601 date-time with an offset"};
            }
            scenario.start = *start;
        }
        if (root.contains("arguments")) {
            const Json& arguments = array(root["arguments"], "arguments");
            for (size_t index = 0; index < arguments.size(); ++index) {
                scenario.arguments.push_back(
                    string(arguments[index], "arguments[" + std::to_string(index) + "]"));
            }
        }
        if (root.contains("settings")) scenario.settings = settings(root["settings"]);
        if (root.contains("permissions")) scenario.permissions = permissions(root["permissions"]);
        if (root.contains("clipboard")) {
            if (const auto text = optionalString(root["clipboard"], "clipboard")) {
                scenario.clipboard = toUTF16(*text);
            }
        }
        if (root.contains("self")) scenario.self = self(root["self"]);
        if (root.contains("apps")) scenario.apps = apps(root["apps"]);
        if (root.contains("elements")) scenario.elements = elements(root["elements"]);
        if (!root.contains("events"))
            throw Invalid{"events", "missing (every scenario has events)"};
        scenario.events = events(root["events"]);
        return scenario;
    }

  private:
    ScenarioSettings settings(const Json& value) {
        const std::string where = "settings";
        object(value, where);
        allowOnly(
            value, where,
            {"setupCompleted", "recordingConsentConfirmed", "recordingPaused", "recordingPausedUntil",
             "excludedApps"});
        ScenarioSettings result;
        if (value.contains("setupCompleted")) {
            result.setupCompleted =
                boolean(value["setupCompleted"], member(where, "setupCompleted"));
        }
        if (value.contains("recordingConsentConfirmed")) {
            result.recordingConsentConfirmed = boolean(value["recordingConsentConfirmed"],
                                                       member(where, "recordingConsentConfirmed"));
        }
        if (value.contains("recordingPaused")) {
            result.recordingPaused =
                boolean(value["recordingPaused"], member(where, "recordingPaused"));
        }
        if (value.contains("recordingPausedUntil")) {
            const std::string text =
                string(value["recordingPausedUntil"], member(where, "recordingPausedUntil"));
            result.recordingPausedUntil = parseDateTime(text);
            if (!result.recordingPausedUntil) {
                throw Invalid{member(where, "recordingPausedUntil"),
                              inQuotes(text) + " is not an ISO 8601 date-time with an offset"};
            }
        }
        if (value.contains("excludedApps")) {
            const std::string listWhere = member(where, "excludedApps");
            const Json& list = array(value["excludedApps"], listWhere);
            for (size_t index = 0; index < list.size(); ++index) {
                const std::string itemWhere = listWhere + "[" + std::to_string(index) + "]";
                const Json& item = object(list[index], itemWhere);
                allowOnly(item, itemWhere, {"name", "bundleID"});
                if (!item.contains("name") || !item.contains("bundleID")) {
                    throw Invalid{itemWhere, "expected both \"name\" and \"bundleID\""};
                }
                result.excludedApps.push_back(
                    AppIdentity{string(item["name"], member(itemWhere, "name")),
                                string(item["bundleID"], member(itemWhere, "bundleID"))});
            }
        }
        return result;
    }

    ScenarioPermissions permissions(const Json& value) {
        object(value, "permissions");
        allowOnly(value, "permissions", {"accessibility", "inputMonitoring"});
        ScenarioPermissions result;
        if (value.contains("accessibility")) {
            result.accessibility = boolean(value["accessibility"], "permissions.accessibility");
        }
        if (value.contains("inputMonitoring")) {
            result.inputMonitoring =
                boolean(value["inputMonitoring"], "permissions.inputMonitoring");
        }
        return result;
    }

    ScenarioSelf self(const Json& value) {
        object(value, "self");
        allowOnly(value, "self", {"pid", "bundleID"});
        ScenarioSelf result;
        if (value.contains("pid")) result.pid = pid(value["pid"], "self.pid");
        if (value.contains("bundleID"))
            result.bundleID = string(value["bundleID"], "self.bundleID");
        return result;
    }

    std::vector<Application> apps(const Json& value) {
        array(value, "apps");
        std::vector<Application> result;
        for (size_t index = 0; index < value.size(); ++index) {
            const std::string where = "apps[" + std::to_string(index) + "]";
            const Json& item = object(value[index], where);
            allowOnly(item, where, {"pid", "bundleID", "name", "regular", "bundlePath", "aliases"});
            if (!item.contains("pid")) throw Invalid{where, "missing \"pid\""};
            Application app;
            app.pid = pid(item["pid"], member(where, "pid"));
            if (!appPIDs_.insert(app.pid).second) {
                throw Invalid{member(where, "pid"),
                              "another application has pid " + std::to_string(app.pid)};
            }
            if (item.contains("bundleID"))
                app.bundleID = optionalString(item["bundleID"], member(where, "bundleID"));
            if (item.contains("name"))
                app.localizedName = optionalString(item["name"], member(where, "name"));
            if (item.contains("regular"))
                app.isRegular = boolean(item["regular"], member(where, "regular"));
            if (item.contains("bundlePath")) {
                app.bundlePath = optionalString(item["bundlePath"], member(where, "bundlePath"));
            }
            if (item.contains("aliases")) {
                const std::string listWhere = member(where, "aliases");
                const Json& list = array(item["aliases"], listWhere);
                for (size_t alias = 0; alias < list.size(); ++alias) {
                    app.aliases.push_back(
                        string(list[alias], listWhere + "[" + std::to_string(alias) + "]"));
                }
            }
            result.push_back(std::move(app));
        }
        return result;
    }

    std::vector<std::pair<std::string, ScriptedElement>> elements(const Json& value) {
        object(value, "elements");
        for (const auto& item : value.items()) elementIDs_.insert(item.key());
        std::vector<std::pair<std::string, ScriptedElement>> result;
        for (const auto& item : value.items()) {
            result.emplace_back(item.key(),
                                element(item.value(), "elements[" + inQuotes(item.key()) + "]"));
        }
        return result;
    }

    ScriptedElement element(const Json& value, const std::string& where) {
        object(value, where);
        allowOnly(value, where,
                  {"pid", "role", "subrole", "parent", "text", "readable", "marked", "enabled",
                   "editable", "title", "frame", "children"});
        if (!value.contains("pid")) throw Invalid{where, "missing \"pid\""};
        if (!value.contains("role")) throw Invalid{where, "missing \"role\""};
        ScriptedElement result;
        result.pid = pid(value["pid"], member(where, "pid"));
        result.role = role(value["role"], member(where, "role"));
        if (value.contains("subrole"))
            result.subrole = subrole(value["subrole"], member(where, "subrole"));
        if (value.contains("parent"))
            result.parent = knownElement(value["parent"], member(where, "parent"));
        if (value.contains("text"))
            result.text = toUTF16(string(value["text"], member(where, "text")));
        if (value.contains("readable"))
            result.readable = boolean(value["readable"], member(where, "readable"));
        if (value.contains("marked"))
            result.marked = range(value["marked"], member(where, "marked"));
        if (value.contains("enabled"))
            result.enabled = boolean(value["enabled"], member(where, "enabled"));
        if (value.contains("editable"))
            result.editable = boolean(value["editable"], member(where, "editable"));
        if (value.contains("title")) result.title = string(value["title"], member(where, "title"));
        if (value.contains("frame")) result.frame = frame(value["frame"], member(where, "frame"));
        if (value.contains("children")) {
            const std::string listWhere = member(where, "children");
            const Json& list = array(value["children"], listWhere);
            for (size_t index = 0; index < list.size(); ++index) {
                result.children.push_back(
                    knownElement(list[index], listWhere + "[" + std::to_string(index) + "]"));
            }
        }
        return result;
    }

    std::string knownElement(const Json& value, const std::string& where) const {
        const std::string id = string(value, where);
        if (!elementIDs_.contains(id))
            throw Invalid{where, "no element " + inQuotes(id) + " in elements"};
        return id;
    }

    // An element an event may still use: defined, and not destroyed by an earlier event.
    std::string liveElement(const Json& value, const std::string& where) const {
        const std::string id = knownElement(value, where);
        if (const auto destroyed = destroyedBy_.find(id); destroyed != destroyedBy_.end()) {
            throw Invalid{where, "element " + inQuotes(id) + " was destroyed by events[" +
                                     std::to_string(destroyed->second) + "]"};
        }
        return id;
    }

    std::vector<ScenarioEvent> events(const Json& value) {
        array(value, "events");
        std::vector<ScenarioEvent> result;
        double previous = 0;
        // The machine can see no event while it sleeps.
        std::optional<size_t> sleepingFrom;
        double sleepEnd = 0;
        for (size_t index = 0; index < value.size(); ++index) {
            const std::string where = "events[" + std::to_string(index) + "]";
            const Json& item = object(value[index], where);
            if (!item.contains("at")) throw Invalid{where, "missing \"at\""};
            const double at = number(item["at"], member(where, "at"));
            if (!std::isfinite(at) || at < 0)
                throw Invalid{member(where, "at"), "must not be negative"};
            if (at < previous) {
                std::ostringstream problem;
                problem << at << " is earlier than the event before it (" << previous << ")";
                throw Invalid{member(where, "at"), problem.str()};
            }
            previous = at;
            if (sleepingFrom && at < sleepEnd) {
                std::ostringstream problem;
                problem << at << " falls in the sleep of events[" << *sleepingFrom << "] (until " << sleepEnd << ")";
                throw Invalid{member(where, "at"), problem.str()};
            }

            std::vector<std::string_view> kinds;
            for (const auto& entry : item.items()) {
                if (entry.key() == "at") continue;
                const auto kind = std::find(kEventKinds.begin(), kEventKinds.end(), entry.key());
                if (kind == kEventKinds.end()) {
                    throw Invalid{where, "unknown member " + inQuotes(entry.key()) +
                                             " (expected \"at\" and one of " +
                                             joined({kEventKinds.begin(), kEventKinds.end()}) +
                                             ")"};
                }
                kinds.push_back(*kind);
            }
            if (kinds.empty()) {
                throw Invalid{where, "no event (expected one of " +
                                         joined({kEventKinds.begin(), kEventKinds.end()}) + ")"};
            }
            if (kinds.size() > 1) throw Invalid{where, "more than one event: " + joined(kinds)};
            result.push_back(
                ScenarioEvent{at, action(kinds.front(), item.at(std::string(kinds.front())),
                                         member(where, kinds.front()), index)});
            if (const auto* sleep = std::get_if<scenario::Sleep>(&result.back().action)) {
                sleepingFrom = index;
                sleepEnd = at + sleep->seconds;
            }
        }
        return result;
    }

    scenario::Action action(std::string_view kind, const Json& value, const std::string& where,
                            size_t index) {
        using namespace scenario;
        if (kind == "front") {
            if (value.is_null()) return Front{};
            const ProcessID front = pid(value, where);
            if (!appPIDs_.contains(front)) {
                throw Invalid{where,
                              "no application with pid " + std::to_string(front) + " in apps"};
            }
            return Front{front};
        }
        if (kind == "focus") {
            if (value.is_null()) return Focus{};
            return Focus{liveElement(value, where)};
        }
        if (kind == "text") {
            object(value, where);
            allowOnly(value, where, {"element", "value", "marked"});
            if (!value.contains("element") || !value.contains("value")) {
                throw Invalid{where, "expected \"element\" and \"value\""};
            }
            Text text{liveElement(value["element"], member(where, "element")),
                      toUTF16(string(value["value"], member(where, "value"))), std::nullopt};
            if (value.contains("marked"))
                text.marked = range(value["marked"], member(where, "marked"));
            return text;
        }
        if (kind == "set") return set(value, where);
        if (kind == "destroy") {
            const std::string id = liveElement(value, where);
            destroyedBy_.emplace(id, index);
            return Destroy{id};
        }
        if (kind == "clipboard") {
            const auto text = optionalString(value, where);
            return Clipboard{text ? std::optional(toUTF16(*text)) : std::nullopt};
        }
        if (kind == "key") {
            const std::string name = string(value, where);
            if (name.empty()) throw Invalid{where, "expected a key name"};
            return KeyPress{name, keyNamed(name)};
        }
        if (kind == "click") {
            const auto point = numbers(value, where, 2, "[x, y]");
            return Click{Point{point[0], point[1]}};
        }
        if (kind == "menu") return menu(value, where);
        if (kind == "secureInput") return SecureInput{boolean(value, where)};
        if (kind == "session") return Session{boolean(value, where)};
        if (kind == "accessibility") return Accessibility{boolean(value, where)};
        if (kind == "inputMonitoring") return InputMonitoring{boolean(value, where)};
        if (kind == "command") return Command{command(value, where)};
        if (kind == "failWrites") return FailWrites{boolean(value, where)};
        if (kind == "sleep") {
            if (!value.is_number() || value.get<double>() <= 0 || !std::isfinite(value.get<double>())) {
                throw Invalid{where, "expected a positive number of seconds"};
            }
            return Sleep{value.get<double>()};
        }
        // quit
        if (!value.is_boolean() || !value.get<bool>()) throw Invalid{where, "expected true"};
        return Quit{};
    }

    scenario::Set set(const Json& value, const std::string& where) {
        object(value, where);
        allowOnly(
            value, where,
            {"element", "role", "subrole", "enabled", "editable", "title", "readable", "frame"});
        if (!value.contains("element")) throw Invalid{where, "missing \"element\""};
        if (value.size() < 2) throw Invalid{where, "no attribute to change"};
        scenario::Set result{liveElement(value["element"], member(where, "element")), {}};
        ElementChange& change = result.change;
        if (value.contains("role")) change.role = role(value["role"], member(where, "role"));
        if (value.contains("subrole"))
            change.subrole = subrole(value["subrole"], member(where, "subrole"));
        if (value.contains("enabled"))
            change.enabled = boolean(value["enabled"], member(where, "enabled"));
        if (value.contains("editable"))
            change.editable = boolean(value["editable"], member(where, "editable"));
        if (value.contains("title")) change.title = string(value["title"], member(where, "title"));
        if (value.contains("readable"))
            change.readable = boolean(value["readable"], member(where, "readable"));
        if (value.contains("frame")) change.frame = frame(value["frame"], member(where, "frame"));
        return result;
    }

    scenario::Menu menu(const Json& value, const std::string& where) {
        object(value, where);
        allowOnly(value, where, {"opened", "selected", "closed"});
        if (value.size() != 1)
            throw Invalid{where, "expected exactly one of opened, selected, closed"};
        const auto entry = value.items().begin();
        const std::string key = entry.key();
        const Json& id = entry.value();
        const Notification notification = key == "opened"     ? Notification::menuOpened
                                          : key == "selected" ? Notification::menuItemSelected
                                                              : Notification::menuClosed;
        return scenario::Menu{notification, liveElement(id, member(where, key))};
    }

    ScenarioCommand command(const Json& value, const std::string& where) {
        if (value.is_string()) {
            const std::string name = value.get<std::string>();
            if (name == "togglePause") return {ScenarioCommand::Kind::togglePause, {}};
            if (name == "excludeCurrentApp") return {ScenarioCommand::Kind::excludeCurrentApp, {}};
            if (name == "retrySave") return {ScenarioCommand::Kind::retrySave, {}};
            if (name == "pauseQuarterHour") return {ScenarioCommand::Kind::pauseQuarterHour, {}};
            if (name == "pauseHour") return {ScenarioCommand::Kind::pauseHour, {}};
            if (name == "pauseUntilTomorrow") return {ScenarioCommand::Kind::pauseUntilTomorrow, {}};
            throw Invalid{where, "unknown command " + inQuotes(name) +
                                     " (expected togglePause, pauseQuarterHour, pauseHour, "
                                     "pauseUntilTomorrow, excludeCurrentApp, retrySave or "
                                     "{\"removeExclusion\": bundle id})"};
        }
        object(value, where);
        allowOnly(value, where, {"removeExclusion"});
        if (!value.contains("removeExclusion")) throw Invalid{where, "missing \"removeExclusion\""};
        return {ScenarioCommand::Kind::removeExclusion,
                string(value["removeExclusion"], member(where, "removeExclusion"))};
    }

    std::set<ProcessID> appPIDs_;
    std::set<std::string> elementIDs_;
    std::map<std::string, size_t> destroyedBy_;
};

}  // namespace

Expected<Scenario, ScenarioError> parseScenario(std::string_view text, std::string_view fileName) {
    const std::string file(fileName);
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        std::string reason = error.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " tag.
        if (const size_t tag = reason.find("] ");
            reason.starts_with("[json.") && tag != std::string::npos) {
            reason.erase(0, tag + 2);
        }
        return Unexpected(ScenarioError{file + ": not valid JSON: " + reason});
    }
    try {
        return Reader().read(root);
    } catch (const Invalid& invalid) {
        return Unexpected(ScenarioError{file + ": " + invalid.where + ": " + invalid.problem});
    }
}

Expected<Scenario, ScenarioError> readScenarioFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Unexpected(ScenarioError{path + ": cannot be opened"});
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) return Unexpected(ScenarioError{path + ": cannot be read"});
    return parseScenario(contents.str(), path);
}

}  // namespace brantle
