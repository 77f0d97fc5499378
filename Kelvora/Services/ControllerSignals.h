#pragma once

#include <QObject>

#include "Platform/Controller/RecorderController.h"

namespace brantle {

// Turns the controller's one change callback into a Qt signal, so every window and the menu
// can follow the properties they show. Takes the callback over for as long as it lives.
class ControllerSignals final : public QObject {
    Q_OBJECT
public:
    explicit ControllerSignals(RecorderController& controller, QObject* parent = nullptr);
    ~ControllerSignals() override;

    RecorderController& controller() const { return controller_; }

Q_SIGNALS:
    void changed(brantle::ControllerProperty property);

private:
    RecorderController& controller_;
};

}  // namespace brantle
