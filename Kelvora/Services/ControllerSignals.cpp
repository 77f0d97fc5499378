#include "Kelvora/Services/ControllerSignals.h"

namespace brantle {

ControllerSignals::ControllerSignals(RecorderController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    controller_.onChange = [this](ControllerProperty property) { Q_EMIT changed(property); };
}

ControllerSignals::~ControllerSignals() { controller_.onChange = nullptr; }

}  // namespace brantle
