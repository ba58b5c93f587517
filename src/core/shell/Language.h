#pragma once

#include <QString>
#include <memory>

class QTranslator;

// Interface language: chosen at start-up from the settings file, switched by the
// language commands (which take effect at the next start).
namespace Language {

// Start-up steps 2 and 3: reads LanguageId, offers English on an English system.
void resolveAtStartup();

// Start-up step 4: the English resource set when LanguageId is not Chinese.
// Returns the installed translator, or nullptr (Chinese texts) after telling the user
// when the file cannot be loaded.
std::unique_ptr<QTranslator> loadResources();

QString englishResourcePath();

// The "简体中文" and "English" commands.
void switchToChinese();
void switchToEnglish();

} // namespace Language
