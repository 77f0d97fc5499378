#pragma once

class QCoreApplication;
class QTranslator;

namespace brantle {

// Loads Qt's own Chinese texts (standard buttons, context menus, the file dialog) so they speak
// the program's language. Returns the installed translator, owned by `application`, or nothing
// when the translation files are not installed.
QTranslator* installQtTranslations(QCoreApplication& application);

}  // namespace brantle
