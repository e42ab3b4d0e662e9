#pragma once
// Qt's own texts (the standard buttons of message boxes and dialogs) in the desktop's language,
// from the translations the distribution installs with Qt.

// Loads the one file of Qt's base texts for the current locale, when there is one, into the
// running application. Call once, after the application object exists.
void InstallQtTranslations();
