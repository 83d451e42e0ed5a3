#pragma once

class QCoreApplication;
class QTranslator;

namespace ui {

// Makes Qt's own texts speak Chinese, as the rest of the program does: the buttons and labels of
// the standard dialogs (input boxes, file dialogs, message boxes) and the context menus of edit
// boxes, from Qt's Chinese translation installed with the system's Qt. The file dialogs are
// Qt's own rather than the desktop's, whose language is the desktop's and not the program's.
// Returns the installed translator (owned by the application); nullptr when the translation is
// not installed, and the texts then stay Qt's English ones.
QTranslator* InstallChineseTranslation(QCoreApplication& application);

}  // namespace ui
