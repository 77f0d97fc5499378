#pragma once

#include <QString>

namespace brantle {

// Text for menus, buttons and check boxes that shows every "&" as typed: Qt reads a single "&"
// as a keyboard mnemonic and hides it ("AT&T" would show as "ATT").
QString literalMnemonics(const QString& text);

}  // namespace brantle
