#include "Kelvora/Views/SelectExcludedApp.h"

namespace brantle {

void selectExcludedApp(RecorderController& controller, DesktopServices& desktop) {
    OpenApplicationPanelRequest request;
    request.title = "选择不记录的应用";
    request.prompt = "添加";
    request.initialFolder = "/usr/share/applications";
    desktop.runOpenApplicationPanel(request, [&controller](std::optional<std::filesystem::path> location) {
        if (location) controller.excludeApp(*location);
    });
}

}  // namespace brantle
