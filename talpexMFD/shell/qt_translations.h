// Qt's own texts (the file dialog, the standard buttons) in Brazilian
// Portuguese, as the rest of the console.
#pragma once

class QCoreApplication;
class QTranslator;

namespace talpex::shell {

// Installs Qt's Brazilian Portuguese catalogue ("qtbase_pt_BR.qm") in the
// application: from the folder "translations" beside the program where the
// program carries it (the Windows package), else from Qt's own translations
// folder (Debian's qt6-translations-l10n). Gives the installed translator,
// owned by the application; none when neither folder has the catalogue, and
// Qt's texts then stay in English.
QTranslator* LoadQtTranslations(QCoreApplication& app);

}  // namespace talpex::shell
