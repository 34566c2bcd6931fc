// Qt's own texts (standard buttons, file dialogs) in German: Qt's translation
// "qtbase_de" from Qt's translations folder (Debian: qt6-translations-l10n).
#pragma once

class QCoreApplication;

// Installs the translation on app; false when it is not installed on this machine
// (Qt's texts then stay English).
bool InstallQtTranslations(QCoreApplication& app);
