#pragma once

#include <string>
#include <string_view>

#include "Core/Expected.h"
#include "Platform/Scripted/Scenario.h"

namespace brantle {

// Why a scenario could not be read: "<file>: <member or event at fault>: <problem>".
struct ScenarioError {
    std::string message;
};

// Reads a scenario file (see docs/scenarios.md). Anything the format does not define is refused.
Expected<Scenario, ScenarioError> readScenarioFile(const std::string& path);
// The same for a text already in memory; `fileName` names it in messages.
Expected<Scenario, ScenarioError> parseScenario(std::string_view text, std::string_view fileName);

}  // namespace brantle
