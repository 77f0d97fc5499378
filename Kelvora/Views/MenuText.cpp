#include "Kelvora/Views/MenuText.h"

namespace brantle {

QString literalMnemonics(const QString& text) {
    QString literal = text;
    literal.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return literal;
}

}  // namespace brantle
